#ifndef SINUVANE_UI_WINDOW_LAYOUT_H
#define SINUVANE_UI_WINDOW_LAYOUT_H

// What the program's two windows, the converter and the deck, share of
// their look and their settings.

#include "toolkit/Toolkit.h"

// Where the windows' settings are kept: the program's, one section a window.
inline constexpr const char* settingsProgram = "Sinuvane";

// The windows' font.
inline constexpr const char* formFontName = "MS Sans Serif";
inline constexpr int formFontHeight = -11;

// The caption beside both windows' level box.
inline constexpr const char* levelCaption = "Level of the signal";

// A control's place, in pixels at the design resolution.
struct Bounds {
  int left;
  int top;
  int width;
  int height;
};

// Names control and puts it at bounds.
template <class Control> void place(Control* control, const char* name, Bounds bounds) {
  control->setName(name);
  control->setBounds(bounds.left, bounds.top, bounds.width, bounds.height);
}

#endif
