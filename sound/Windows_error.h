#ifndef SINUVANE_SOUND_WINDOWS_ERROR_H
#define SINUVANE_SOUND_WINDOWS_ERROR_H

// The reason of a failed Windows call, for the Windows files of the output's
// file handling only.

#include <system_error>

#include <windows.h>

// The error of the last failed Windows call, as the generic error it stands
// for where there is one, so that its text reads as on other systems ("No
// such file or directory", not "Path not found").
inline std::error_code lastWindowsError() {
  const std::error_condition generic =
      std::system_category().default_error_condition(static_cast<int>(GetLastError()));
  return std::error_code(generic.value(), generic.category());
}

#endif
