#ifndef SINUVANE_PZX_PZX_READER_H
#define SINUVANE_PZX_PZX_READER_H

// The PZX reader: plays PULS, DATA, PAUS and STOP blocks into a sink, tells
// PZXT and BRWS blocks for the report, and skips every other tag.

#include <cstdint>
#include <span>

#include "pzx/Pzx_errors.h"
#include "tape/Tape_events.h"

namespace Pzx_ns {

// Plays the PZX file's bytes into sink. Throws PzxReadError before the
// first event when any block is broken.
void readPzx(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Pzx_ns

#endif
