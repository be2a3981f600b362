#ifndef SINUVANE_TAP_TAP_ERRORS_H
#define SINUVANE_TAP_TAP_ERRORS_H

// The error table of the TAP reader. A block's error is told after its
// place: "TAP block 3 at offset 0x1F4 runs past the end of the file".

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

namespace Tap_ns {

// The errors of the TAP reader.
enum class TapError : std::uint8_t {
  empty,         // the file holds no byte
  lengthCut,     // a block's length field is cut off by the end of the file
  pastEnd,       // a block runs past the end of the file
  blockTooShort, // a block of fewer than two bytes: no flag byte or no checksum
};

// Every error of the TAP reader with its text, in the order of the enum.
inline constexpr std::array tapErrors{
    ErrorEntry<TapError>{TapError::empty, "The TAP file is empty"},
    ErrorEntry<TapError>{TapError::lengthCut, "is cut short in its length"},
    ErrorEntry<TapError>{TapError::pastEnd, "runs past the end of the file"},
    ErrorEntry<TapError>{TapError::blockTooShort, "is too short for a flag byte and a checksum"},
};
static_assert(inCodeOrder(tapErrors));

// The text of a TAP reader's error.
constexpr const char* errorText(TapError code) { return textInTable(tapErrors, code); }

// What the TAP reader throws.
using TapReadError = CodedError<TapError>;

} // namespace Tap_ns

#endif
