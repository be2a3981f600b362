#ifndef SINUVANE_TAP_TAP_READER_H
#define SINUVANE_TAP_TAP_READER_H

// The TAP reader: checks that the blocks frame the file exactly, then plays
// every block with the ROM's timings into a sink.

#include <cstdint>
#include <span>

#include "tap/Tap_errors.h"
#include "tape/Tape_events.h"

namespace Tap_ns {

// Plays the TAP file's bytes into sink: every block announced, then its
// pulses and pause, and the tape's end. Throws TapReadError before the
// first event when the blocks do not frame the file exactly.
void readTap(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Tap_ns

#endif
