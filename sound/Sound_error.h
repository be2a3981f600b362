#ifndef SINUVANE_SOUND_SOUND_ERROR_H
#define SINUVANE_SOUND_SOUND_ERROR_H

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

// The program's error family. Its common base also covers std::bad_alloc, so
// code that has to clean up catches `const ErrorFamily&` and rethrows.
using ErrorFamily = std::exception;

// The one error of the system: every device and driver failure is thrown as
// a SoundError carrying a fixed message text. An error may also carry the
// reason the system gave (for example "No such file or directory"); what()
// is then the text followed by the reason in parentheses.
class SoundError : public std::runtime_error {
public:
  explicit SoundError(const std::string& message) : std::runtime_error(message), text(message) {}
  explicit SoundError(const char* message) : SoundError(std::string(message)) {}
  SoundError(const std::string& message, const std::string& reason)
      : std::runtime_error(reason.empty() ? message : message + " (" + reason + ")"),
        text(message), why(reason) {}

  // The system's own text, without the reason.
  const std::string& message() const noexcept { return text; }
  // The reason the system gave, or empty.
  const std::string& reason() const noexcept { return why; }

private:
  std::string text; // the system's own text
  std::string why;  // the system's reason, or empty
};

// An error of one device, reader or the driver: its code in that unit's own
// table of errors (an enum class) and the text the table gives it, with any
// detail (a name, a number) appended.
template <class Code> class CodedError : public SoundError {
public:
  CodedError(Code code, const std::string& message) : SoundError(message), errorCode(code) {}
  CodedError(Code code, const std::string& message, const std::string& reason)
      : SoundError(message, reason), errorCode(code) {}

  // Which error of the unit's table this is.
  Code code() const noexcept { return errorCode; }

private:
  Code errorCode; // the entry of the unit's error table
};

#endif
