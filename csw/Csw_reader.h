#ifndef SINUVANE_CSW_CSW_READER_H
#define SINUVANE_CSW_CSW_READER_H

// A CSW file on the readers' one face: its bytes, read whole, played into a
// tape sink as one block of pulses on the clock of its own sample rate.

#include <cstdint>
#include <span>

#include "tape/Tape_events.h"

namespace Csw_ns {

// Plays the CSW file's bytes into sink: the header's facts, its clock, one
// block and a stretch per pulse, levels alternating from the initial
// polarity. A total that disagrees with the data and a version 1 header are
// read past and told as passed-over faults; every other fault is thrown, as
// the CSW device throws it, after the facts read before it; a cut zlib
// stream among them (the device's refuseCutFiles).
void readCsw(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Csw_ns

#endif
