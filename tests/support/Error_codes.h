#ifndef SINUVANE_TESTS_SUPPORT_ERROR_CODES_H
#define SINUVANE_TESTS_SUPPORT_ERROR_CODES_H

// Any error of the system's tables, for tests and fuzz harnesses that look
// at errors of more than one unit. Free of any test framework; it needs the
// core's headers only.

#include <exception>
#include <optional>
#include <variant>

#include "cas/Cas_errors.h"
#include "c64/C64_errors.h"
#include "conversion/Mainprogram_errors.h"
#include "csw/Csw_errors.h"
#include "pzx/Pzx_errors.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"
#include "tap/Tap_errors.h"
#include "tzx/Tzx_errors.h"
#include "uef/Uef_errors.h"
#include "wav/Wave_errors.h"
#include "zx81/Zx81_errors.h"

namespace test_support {

// The codes of a list of error tables, as one type.
template <class... Codes> struct ErrorTables {
  // An error of one of the tables.
  using Code = std::variant<Codes...>;
  // The code of error when it is an error of one of the tables; nothing for
  // any other exception.
  static std::optional<Code> codeOf(const std::exception& error) {
    return errorCodeOf<Codes...>(error);
  }
};

// Every error table of the system: the file holders', the devices', the
// driver's and the tape readers'.
using SystemErrorTables =
    ErrorTables<SoundFileError, CswError, WavError, MainProgram_ns::DriverError, Tap_ns::TapError,
                Tape_ns::TzxError, Pzx_ns::PzxError, C64_ns::C64TapError, Uef_ns::UefError,
                Cas_ns::CasError, Zx81_ns::Zx81Error>;

// An error of one of the system's tables.
using ErrorCode = SystemErrorTables::Code;

// The code of error when it is an error of one of the tables; nothing for
// any other exception.
inline std::optional<ErrorCode> codeOf(const std::exception& error) {
  return SystemErrorTables::codeOf(error);
}

// Whether error is the given error of its table.
inline bool hasCode(const std::exception& error, const ErrorCode& code) {
  return codeOf(error) == code;
}

// The text of code in its table.
inline const char* textOf(const ErrorCode& code) {
  return std::visit([](auto entry) { return errorText(entry); }, code);
}

} // namespace test_support

#endif
