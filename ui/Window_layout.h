#ifndef SINUVANE_UI_WINDOW_LAYOUT_H
#define SINUVANE_UI_WINDOW_LAYOUT_H

// What the program's two windows, the converter and the deck, share of
// their look and their settings.

#include <functional>

#include "toolkit/Settings_store.h"
#include "toolkit/Toolkit.h"

// Where the windows' settings are kept: the program's, one section a window.
inline constexpr const char* settingsProgram = "Sinuvane";

// The windows' font.
inline constexpr const char* formFontName = "MS Sans Serif";
inline constexpr int formFontHeight = -11;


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

// Where a window's level controls go: its caption, the box and "%".
struct LevelPlaces {
  Bounds caption; // "Level of the signal"
  Bounds box;     // the level, in percent
  Bounds percent; // "%"
};

// A window's level controls.
struct LevelControls {
  toolkit::TLabel* caption;  // "Level of the signal"
  toolkit::TSpinEdit* box;   // the level, 1 to 100 percent
  toolkit::TLabel* percent;  // "%"
};

// Makes form's level controls at places: the box from 1 to 100 at the level
// remembered in settings under setting (100 at first). A change the user
// makes is remembered there, then changed runs, when set.
LevelControls makeLevelControls(toolkit::TForm* form, toolkit::TSettingsStore& settings,
                                const char* setting, const LevelPlaces& places,
                                std::function<void()> changed = {});

#endif
