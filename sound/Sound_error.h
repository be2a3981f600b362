#ifndef SINUVANE_SOUND_SOUND_ERROR_H
#define SINUVANE_SOUND_SOUND_ERROR_H

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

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
      : std::runtime_error(reason.empty() ? message : message + " (" + reason + ")"), text(message),
        why(reason) {}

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

// One row of a unit's error table: an error and its text.
template <class Code> struct ErrorEntry {
  Code code;        // the error
  const char* text; // its text, exactly as the user sees it
};

// Whether every row of a unit's error table stands at the index of its
// code, so that a code's text is found by indexing the table.
template <class Code, std::size_t N>
constexpr bool inCodeOrder(const std::array<ErrorEntry<Code>, N>& table) {
  for (std::size_t index = 0; index < N; ++index) {
    if (static_cast<std::size_t>(table[index].code) != index) {
      return false;
    }
  }
  return true;
}

// The text of code in its unit's error table, which is in code order.
template <class Code, std::size_t N>
constexpr const char* textInTable(const std::array<ErrorEntry<Code>, N>& table, Code code) {
  return table[static_cast<std::size_t>(code)].text;
}

// Throws code as an error of its unit: its text from the unit's errorText,
// followed by detail (a name, a number) when there is one.
template <class Code> [[noreturn]] void throwError(Code code, const std::string& detail = {}) {
  throw CodedError<Code>(code, errorText(code) + detail);
}

// throwError with the reason the system gave (none when it is empty).
template <class Code>
[[noreturn]] void throwError(Code code, const std::string& detail, const std::string& reason) {
  throw CodedError<Code>(code, errorText(code) + detail, reason);
}

// The code of error when it is an error of one of the units whose tables
// Codes are; nothing for any other error (a failed allocation, say).
template <class... Codes>
std::optional<std::variant<Codes...>> errorCodeOf(const std::exception& error) {
  std::optional<std::variant<Codes...>> found;
  const auto tryTable = [&]<class Code>(std::type_identity<Code>) {
    if (const auto* coded = dynamic_cast<const CodedError<Code>*>(&error);
        coded != nullptr && !found) {
      found = coded->code();
    }
  };
  (tryTable(std::type_identity<Codes>{}), ...);
  return found;
}

// error with reason in place of the reason it gave, when it is an error of
// one of the units whose tables Codes are; error itself otherwise.
template <class... Codes>
std::exception_ptr withReason(const std::exception_ptr& error, const std::string& reason) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    std::exception_ptr replaced = error;
    const auto tryTable = [&]<class Code>(std::type_identity<Code>) {
      if (const auto* coded = dynamic_cast<const CodedError<Code>*>(&thrown);
          coded != nullptr && replaced == error) {
        replaced =
            std::make_exception_ptr(CodedError<Code>(coded->code(), coded->message(), reason));
      }
    };
    (tryTable(std::type_identity<Codes>{}), ...);
    return replaced;
  } catch (...) {
    return error;
  }
}

#endif
