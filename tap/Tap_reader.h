#ifndef SINUVANE_TAP_TAP_READER_H
#define SINUVANE_TAP_TAP_READER_H

// The TAP reader: checks that the blocks frame the file exactly, then plays
// every block with the ROM's timings into a sink.

#include <cstdint>
#include <span>

#include "sound/Sound_error.h"
#include "tape/Tape_events.h"

namespace Tap_ns {

// The TAP reader's errors.
enum class TapError : std::uint8_t {
  empty,         // the file holds no byte
  lengthCut,     // a block's length field is cut off by the end of the file
  pastEnd,       // a block runs past the end of the file
  blockTooShort, // a block of fewer than two bytes: no flag byte or no checksum
};

// The text of each error. A block's error is told after its place:
// "TAP block 3 at offset 0x1F4 runs past the end of the file".
const char* tapErrorText(TapError error);

// What the TAP reader throws.
using TapReadError = CodedError<TapError>;

// Plays the TAP file's bytes into sink: every block announced, then its
// pulses and pause, and the tape's end. Throws TapReadError before the
// first event when the blocks do not frame the file exactly.
void readTap(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Tap_ns

#endif
