#ifndef SINUVANE_CAS_CAS_ERRORS_H
#define SINUVANE_CAS_CAS_ERRORS_H

// The error table of the MSX CAS reader. Each refuses the whole file.

#include <array>
#include <cstdint>

#include "sound/Sound_error.h"

namespace Cas_ns {

// The errors of the CAS reader.
enum class CasError : std::uint8_t {
  empty,       // the file holds no byte
  noMarker,    // the file does not begin with the block marker
  markersOnly, // the file holds no byte but its block markers
};

// Every error of the CAS reader with its text, in the order of the enum.
inline constexpr std::array casErrors{
    ErrorEntry<CasError>{CasError::empty, "The MSX CAS file is empty"},
    ErrorEntry<CasError>{CasError::noMarker,
                         "The file is not an MSX CAS file: it does not begin at offset 0x0 with "
                         "the block marker 1F A6 DE BA CC 13 7D 74"},
    ErrorEntry<CasError>{CasError::markersOnly, "The MSX CAS file holds nothing but block markers"},
};
static_assert(inCodeOrder(casErrors));

// The text of a CAS reader's error.
constexpr const char* errorText(CasError code) { return textInTable(casErrors, code); }

// What the CAS reader throws.
using CasReadError = CodedError<CasError>;

} // namespace Cas_ns

#endif
