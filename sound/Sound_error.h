#ifndef SINUVANE_SOUND_SOUND_ERROR_H
#define SINUVANE_SOUND_SOUND_ERROR_H

#include <exception>
#include <stdexcept>
#include <string>

// The program's error family. Its common base also covers std::bad_alloc, so
// code that has to clean up catches `const ErrorFamily&` and rethrows.
using ErrorFamily = std::exception;

// The one error of the system: every device and driver failure is thrown as
// a SoundError carrying a fixed message text, which what() returns unchanged.
class SoundError : public std::runtime_error {
public:
  explicit SoundError(const std::string& message) : std::runtime_error(message) {}
  explicit SoundError(const char* message) : std::runtime_error(message) {}
};

#endif
