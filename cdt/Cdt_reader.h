#ifndef SINUVANE_CDT_CDT_READER_H
#define SINUVANE_CDT_CDT_READER_H

// The reader of CDT files, the Amstrad CPC's tapes: the TZX reader
// (tzx/Tzx_reader.h) under the CPC's rules, as a dialect of four rows.
// Durations stay T-states of 3.5 MHz, real time as in any TZX file. A
// pause of 0 ms (0x20) and the stop of a 48K machine (0x2A), which stop a
// Spectrum's tape, are no pause and no stop on a CPC: the blocks are
// announced and play nothing, the level stays as it was, and a tape ending
// on them still gets its 1 ms of pause. The report names the CPC machines
// of a hardware type block (0x33) and tells of a turbo block (0x11) that
// holds a block of the CPC firmware its sync byte, its segments and
// whether their CRCs are right.

#include <cstdint>
#include <span>

#include "tape/Tape_events.h"
#include "tzx/Tzx_blocks.h"

namespace Tape_ns {

// The CPC's rows over TZX's, named "CDT".
const TzxDialect& cdtDialect();

// Plays the bytes of a CDT file into sink. Throws a TzxException naming
// the first fault before the first event when the file is broken.
void readCdt(std::span<const std::uint8_t> file, TapeEventSink& sink);

} // namespace Tape_ns

#endif
