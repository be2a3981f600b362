#ifndef SINUVANE_C64_C64_ERRORS_H
#define SINUVANE_C64_C64_ERRORS_H

// The error table of the Commodore TAP reader. An error of a header field
// or of a value is told after its place: "Commodore TAP header at offset 0xC has
// the unsupported version 3", "Commodore TAP value at offset 0x1F has a length of
// 0 cycles".

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

namespace C64_ns {

// The errors of the Commodore TAP reader.
enum class C64TapError : std::uint8_t {
  tooShort,           // the file is shorter than its header
  noSignature,        // the file does not begin with the signature
  unsupportedVersion, // a version above 2; the version follows
  unknownMachine,     // a machine byte of no machine known; the byte follows
  unknownVideo,       // a video byte that is neither PAL nor NTSC; the byte follows
  noData,             // a data size of 0
  dataPastEnd,        // a data size larger than the bytes after the header
  longValueCut,       // a 0 byte of version 1 or 2 without its three length bytes
  zeroLongValue,      // a 0 byte of version 1 or 2 whose length is 0 cycles
};

// Every error of the Commodore TAP reader with its text, in the order of
// the enum.
inline constexpr std::array c64TapErrors{
    ErrorEntry<C64TapError>{C64TapError::tooShort,
                            "The Commodore TAP file is shorter than its header of 20 bytes"},
    ErrorEntry<C64TapError>{C64TapError::noSignature,
                            "The file does not begin with the signature C64-TAPE-RAW"},
    ErrorEntry<C64TapError>{C64TapError::unsupportedVersion, "has the unsupported version "},
    ErrorEntry<C64TapError>{C64TapError::unknownMachine, "has the unknown machine "},
    ErrorEntry<C64TapError>{C64TapError::unknownVideo, "has the unknown video standard "},
    ErrorEntry<C64TapError>{C64TapError::noData, "declares no pulse data"},
    ErrorEntry<C64TapError>{C64TapError::dataPastEnd,
                            "declares more pulse data than the file holds"},
    ErrorEntry<C64TapError>{C64TapError::longValueCut, "is cut short in its three length bytes"},
    ErrorEntry<C64TapError>{C64TapError::zeroLongValue, "has a length of 0 cycles"},
};
static_assert(inCodeOrder(c64TapErrors));

// The text of a Commodore TAP reader's error.
constexpr const char* errorText(C64TapError code) { return textInTable(c64TapErrors, code); }

// What the Commodore TAP reader throws.
using C64TapReadError = CodedError<C64TapError>;

} // namespace C64_ns

#endif
