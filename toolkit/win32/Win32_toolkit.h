#ifndef SINUVANE_TOOLKIT_WIN32_WIN32_TOOLKIT_H
#define SINUVANE_TOOLKIT_WIN32_WIN32_TOOLKIT_H

// What the Win32 backend of the window layer shows of itself, for its own
// files, its tests and the pictures of the window.

#include <string>
#include <vector>

#include <windows.h>

#include "toolkit/Dialogs.h"
#include "toolkit/Toolkit.h"

namespace toolkit {

// The window of a control (a spin edit's: the frame around its box and
// arrows).
HWND win32Window(const TControl* control);

// The window whose WM_TIMER messages run the timers, and the id of timer's
// messages while it runs (0 when it is stopped).
HWND win32TimerWindow();
UINT_PTR win32TimerId(const TTimer* timer);

// Handles one message of the thread's queue as the application's event
// loop does: a key for a form with key preview goes to the form first, a
// message for a form's window through the dialog manager (Tab, the arrows,
// the space bar), every other to its window.
void win32HandleMessage(MSG& message);

// The place of a control's window in its parent's client area (a form's:
// on the screen) and its size (a form's: that of its client area).
RECT win32Place(HWND window);

// UTF-8 text as UTF-16, for the wide calls of Windows.
std::wstring wideText(const std::string& text);

// UTF-16 text of Windows as UTF-8.
std::string utf8Text(const std::wstring& text);

// The face drawn for font: "MS Sans Serif" is a bitmap face of a few
// sizes, with no bold one at the big label's size; any other size or a bold
// one is drawn in its TrueType twin, "Microsoft Sans Serif".
std::wstring win32FaceName(const TFont& font);

// The filter string of GetOpenFileNameW for an open dialog's entries:
// "CSW Audio (*.csw)", NUL, "*.csw", NUL, ..., and a closing NUL.
std::wstring win32Filter(const std::vector<FileFilter>& filters);

} // namespace toolkit

#endif
