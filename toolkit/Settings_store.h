#ifndef SINUVANE_TOOLKIT_SETTINGS_STORE_H
#define SINUVANE_TOOLKIT_SETTINGS_STORE_H

// What a window remembers for its user between runs: named bools and
// strings and whole numbers, kept where each system's programs keep theirs. The Qt backend
// uses QSettings (on Linux the file PROGRAM/PROGRAM.conf in the user's
// configuration folder, $XDG_CONFIG_HOME or ~/.config), the Win32 backend
// the registry (HKEY_CURRENT_USER\Software\PROGRAM\SECTION). Each value is
// written at once; a value that cannot be read or written is taken as not
// stored: remembering is a convenience and never stops the program.

#include <string>

namespace toolkit {

// The values of one section of one program's settings.
class TSettingsStore {
public:
  // The section ("Converter") of the settings of program ("Sinuvane").
  TSettingsStore(std::string program, std::string section);

  // The bool stored under name; fallback when none is.
  bool ReadBool(const std::string& name, bool fallback) const;
  // The string stored under name; fallback when none is.
  std::string ReadString(const std::string& name, const std::string& fallback) const;
  // The whole number stored under name; fallback when none is.
  int ReadInteger(const std::string& name, int fallback) const;
  // Stores value under name.
  void WriteBool(const std::string& name, bool value);
  // Stores value under name.
  void WriteString(const std::string& name, const std::string& value);
  // Stores value under name.
  void WriteInteger(const std::string& name, int value);

private:
  std::string program; // the program whose settings these are
  std::string section; // the section of them
};

// Puts every store of this process under root instead of the user's own
// place: a folder for the Qt backend, a key under HKEY_CURRENT_USER for the
// Win32 backend ("Software" by default). Empty puts the user's own place
// back. Tests keep their settings apart with it.
void setSettingsRoot(const std::string& root);

} // namespace toolkit

#endif
