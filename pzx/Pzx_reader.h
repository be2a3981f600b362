#ifndef SINUVANE_PZX_PZX_READER_H
#define SINUVANE_PZX_PZX_READER_H

// The PZX reader: plays PULS, DATA, PAUS and STOP blocks into a sink, tells
// PZXT and BRWS blocks for the report, and skips every other tag.

#include <cstdint>
#include <span>

#include "sound/Sound_error.h"
#include "tape/Tape_events.h"

namespace Pzx_ns {

// The PZX reader's errors.
enum class PzxError : std::uint8_t {
  noHeader,           // the file does not begin with a PZXT block
  cutShort,           // a block's header or data runs past the end of the file
  tooSmall,           // a block is smaller than its fields need
  unsupportedVersion, // a PZXT of a major version other than 1; the version follows
  entryCut,           // a PULS block ends inside a pulse entry
};

// The text of each error. A block's error is told after its place:
// "PZX block 2 (PULS) at offset 0x10 is cut short".
const char* pzxErrorText(PzxError error);

// What the PZX reader throws.
using PzxReadError = CodedError<PzxError>;

// Plays the PZX file's bytes into sink. Throws PzxReadError before the
// first event when any block is broken.
void readPzx(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Pzx_ns

#endif
