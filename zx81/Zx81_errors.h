#ifndef SINUVANE_ZX81_ZX81_ERRORS_H
#define SINUVANE_ZX81_ZX81_ERRORS_H

// The error table of the ZX81 and ZX80 reader. An error is told after the
// file it is of and is followed by its numbers: "The ZX81 P file is cut
// short: E_LINE 0x4100 at offset 0xB asks for 247 bytes, the file holds 13".

#include <array>
#include <cstdint>

#include "sound/Sound_error.h"

namespace Zx81_ns {

// The errors of the ZX81 and ZX80 reader.
enum class Zx81Error : std::uint8_t {
  tooShort,      // the file ends before E_LINE does
  eLineTooSmall, // E_LINE ends the saved memory before E_LINE itself
  cut,           // the file holds fewer bytes than E_LINE asks for
};

// Every error of the ZX81 and ZX80 reader with its text, in the order of
// the enum.
inline constexpr std::array zx81Errors{
    ErrorEntry<Zx81Error>{Zx81Error::tooShort, "is too short to hold E_LINE"},
    ErrorEntry<Zx81Error>{Zx81Error::eLineTooSmall,
                          "has an E_LINE that ends it inside its system variables"},
    ErrorEntry<Zx81Error>{Zx81Error::cut, "is cut short"},
};
static_assert(inCodeOrder(zx81Errors));

// The text of a ZX81 and ZX80 reader's error.
constexpr const char* errorText(Zx81Error code) { return textInTable(zx81Errors, code); }

// What the ZX81 and ZX80 reader throws.
using Zx81ReadError = CodedError<Zx81Error>;

} // namespace Zx81_ns

#endif
