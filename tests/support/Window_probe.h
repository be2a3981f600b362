#ifndef SINUVANE_TESTS_SUPPORT_WINDOW_PROBE_H
#define SINUVANE_TESTS_SUPPORT_WINDOW_PROBE_H

// What the window tests ask of a control, answered by the backend's own
// means rather than by the window layer: Qt's widgets (Window_probe_qt.cpp)
// or messages to the Win32 windows (Window_probe_win32.cpp). The same tests
// run on both.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/Toolkit.h"

namespace probe {

// A place or a size, in pixels.
struct Pair {
  int first;  // left, or width
  int second; // top, or height
  bool operator==(const Pair&) const = default;
};

// A font as the backend draws it.
struct Font {
  std::string face; // the face drawn
  int pixels;       // the height of its characters, in pixels
  bool bold;        // a bold face
  bool operator==(const Font&) const = default;
};

// A colour, 0 to 255 a channel.
struct Colour {
  int red;
  int green;
  int blue;
  bool operator==(const Colour&) const = default;
};

// What a window's frame offers.
struct Frame {
  bool systemMenu; // the window menu and the close button
  bool minimize;   // the minimize button
  bool maximize;   // the maximize button
  bool sizable;    // the user can change the window's size
  bool operator==(const Frame&) const = default;
};

// Clicks the control as a user does with the mouse: nothing happens when it
// does not take input.
void click(const toolkit::TControl* control);
// Whether a check box is ticked.
bool checked(const toolkit::TControl* control);
// Whether the control shows: itself and every window it sits in are shown.
bool visible(const toolkit::TControl* control);
// Whether the control takes input: itself and every window it sits in.
bool enabled(const toolkit::TControl* control);
// The control's place in its parent; a window's is on the screen.
Pair position(const toolkit::TControl* control);
// The control's size; a window's is that of the area inside its frame.
Pair size(const toolkit::TControl* control);
// The control's text: a window's caption, a button's or a label's text.
std::string text(const toolkit::TControl* control);
// The font the control draws its text in.
Font font(const toolkit::TControl* control);
// The colour the control draws its text in.
Colour colour(const toolkit::TControl* control);

// Puts a click on the control among the input that waits to be read, as a
// click made while the program is busy and reads none.
void queueClick(const toolkit::TControl* control);
// Puts a press of the space bar, which presses a focused button, among the
// input that waits to be read.
void queueSpaceBar(const toolkit::TControl* control);
// Handles the events that wait, as the event loop would.
void processEvents();
// Waits until a shown window is on the screen and in front.
void waitUntilShown(const toolkit::TControl* window);

// What the window's frame offers.
Frame frame(const toolkit::TControl* window);
// Closes the window as its close button does, and handles the events the
// close brings.
void closeWindow(const toolkit::TControl* window);

// The headings of a list view's columns, left to right.
std::vector<std::string> columns(const toolkit::TControl* list);
// The texts a list view shows, a row at a time, one a column.
std::vector<std::vector<std::string>> rows(const toolkit::TControl* list);
// The row a list view shows selected, or -1.
int selectedRow(const toolkit::TControl* list);
// Double-clicks row (from 0) of a list view as a user does with the mouse.
void doubleClickRow(const toolkit::TControl* list, int row);

// The number a spin edit shows.
int spinValue(const toolkit::TControl* box);
// Puts value into a spin edit's box as the user's typing does, once it is
// complete, and handles the events that brings.
void enterValue(const toolkit::TControl* box, int value);

// Presses and releases key in the window as a user does: it goes to the
// control with the focus (the window when none of its controls has it),
// and the events it brings are handled.
void pressKey(const toolkit::TControl* window, toolkit::TKey key);
// Puts the focus on the control as a click on it does.
void focus(const toolkit::TControl* control);

// Whether the timer runs.
bool running(const toolkit::TTimer* timer);
// Runs the timer once, as the end of its interval does, when it runs.
void tick(const toolkit::TTimer* timer);
// Handles the events as they come, as the event loop does, until condition
// holds, at most a minute; returns whether it held.
bool waitUntil(const std::function<bool()>& condition);

// Drops files on the window as a file manager does, and handles the events
// the drop brings.
void dropFiles(const toolkit::TControl* window, const std::vector<std::string>& files);

// Gives the settings stores of the process a place of their own while it
// lives (a folder; a registry key under HKEY_CURRENT_USER), emptied and
// given back afterwards, so that no test reads what another left.
class PrivateSettings {
public:
  PrivateSettings();
  ~PrivateSettings();
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;

private:
  std::string place; // the folder or the key
};

// The face this backend draws for a font of the window's description.
std::string faceFor(const toolkit::TFont& font);

} // namespace probe

#endif
