/*
 * Builds the level caption, box and percent sign for a window and ties the box to the settings
 * store.
 */
#include "ui/Window_layout.h"

#include <utility>

#include "conversion/Pulse_drawing.h"

using namespace toolkit;

LevelControls makeLevelControls(TForm* form, TSettingsStore& settings, const char* setting,
                                const LevelPlaces& places, std::function<void()> changed) {
  LevelControls level{new TLabel(form, form), new TSpinEdit(form, form), new TLabel(form, form)};
  place(level.caption, "levelLabel", places.caption);
  level.caption->setCaption("Level of the signal");
  place(level.box, "levelSpinEdit", places.box);
  // The limits are set before the remembered value goes in.
  level.box->setMinValue(static_cast<int>(MainProgram_ns::lowestLevel));
  level.box->setMaxValue(static_cast<int>(MainProgram_ns::fullLevel));
  level.box->setValue(settings.ReadInteger(setting, static_cast<int>(MainProgram_ns::fullLevel)));
  TSpinEdit* box = level.box;
  // Set after the value, so restoring the level writes nothing back. The store is held by
  // reference and must outlive the box.
  box->OnChange = [&settings, setting, box, changed = std::move(changed)](TObject*) {
    settings.WriteInteger(setting, box->Value());
    if (changed) {
      changed();
    }
  };
  place(level.percent, "levelPercentLabel", places.percent);
  level.percent->setCaption("%");
  return level;
}
