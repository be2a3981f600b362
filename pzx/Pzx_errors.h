#ifndef SINUVANE_PZX_PZX_ERRORS_H
#define SINUVANE_PZX_PZX_ERRORS_H

// The error table of the PZX reader. A block's error is told after its
// place: "PZX block 2 (PULS) at offset 0xA is cut short".

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

namespace Pzx_ns {

// The errors of the PZX reader.
enum class PzxError : std::uint8_t {
  noHeader,           // the file does not begin with a PZXT block
  cutShort,           // a block's header or data runs past the end of the file
  tooSmall,           // a block is smaller than its fields need
  unsupportedVersion, // a PZXT of a major version other than 1; the version follows
  entryCut,           // a PULS block ends inside a pulse entry
};

// Every error of the PZX reader with its text, in the order of the enum.
inline constexpr std::array pzxErrors{
    ErrorEntry<PzxError>{PzxError::noHeader, "The PZX file does not begin with a PZXT block"},
    ErrorEntry<PzxError>{PzxError::cutShort, "is cut short"},
    ErrorEntry<PzxError>{PzxError::tooSmall, "is too small for its fields"},
    ErrorEntry<PzxError>{PzxError::unsupportedVersion, "has the unsupported major version "},
    ErrorEntry<PzxError>{PzxError::entryCut, "ends inside a pulse entry"},
};
static_assert(inCodeOrder(pzxErrors));

// The text of a PZX reader's error.
constexpr const char* errorText(PzxError code) { return textInTable(pzxErrors, code); }

// What the PZX reader throws.
using PzxReadError = CodedError<PzxError>;

} // namespace Pzx_ns

#endif
