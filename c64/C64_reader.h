#ifndef SINUVANE_C64_C64_READER_H
#define SINUVANE_C64_C64_READER_H

// The Commodore TAP reader (C64, VIC-20, C16 / Plus/4): checks the whole
// file, then plays its pulse data as one block into a sink, on a clock of
// twice the machine clock its header names.

#include <cstdint>
#include <span>

#include "c64/C64_errors.h"
#include "tape/Tape_events.h"

namespace C64_ns {

// Plays the file's bytes into sink: the clock, the header's facts, a
// warning when bytes follow the declared data (they are not played), then
// the data as one block, every full cycle low then high (versions 0 and 1)
// or every half-wave at the next level from low (version 2). The tape ends
// with its last pulse. Throws C64TapReadError before the first event when
// the file is bad.
void readC64Tap(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace C64_ns

#endif
