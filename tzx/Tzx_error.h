#ifndef SINUVANE_TZX_TZX_ERROR_H
#define SINUVANE_TZX_TZX_ERROR_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/Sound_error.h"

namespace Tape_ns {

// Every refusal of the TZX reader. A refusal of one block is thrown with the
// block named in front of its text: "TZX block 7 (0x13) at offset 0x1F4 is
// cut short" (blocks counted from 1, offsets of the ID byte).
enum class TzxError : std::uint8_t {
  couldNotOpen,          // the file cannot be opened; its name follows the text
  readingError,          // the file cannot be read to its end
  notTzx,                // no TZX signature
  unsupportedVersion,    // a file header of a major version other than 1
  unsupportedGlue,       // a glue block of a major version other than 1
  cutShort,              // a block runs past the end of the file or of its own length
  c64Data,               // a Commodore 64 block (0x16, 0x17), which is not played
  noData,                // 0x10, 0x11 or 0x14 with no data bytes
  usedBitsOutOfRange,    // used bits of the last byte not 1 to 8
  sampleRateZero,        // 0x18 with a sample rate of 0
  unknownCompression,    // 0x18 with a compression other than RLE or Z-RLE
  brokenCompressedData,  // 0x18 Z-RLE data that does not inflate to its field's end
  pulseDataCutShort,     // 0x18 data ending inside a long pulse
  wrongPulseCount,       // 0x18 data holding another number of pulses than stated
  partsDoNotFit,         // 0x19 whose length differs from what its parts need
  symbolOutsideAlphabet, // 0x19 stream naming a symbol its alphabet lacks
  targetOutsideTape,     // a jump, call or selection before block 1 or after the last
  jumpToItself,          // a jump of 0
  loopCountZero,         // a loop of 0 repetitions
  loopInsideLoop,        // a loop started while one is open
  loopEndWithoutStart,   // a loop end with no loop open
  loopNeverEnds,         // the tape ends inside a loop
  callInsideCall,        // a call from inside a called sequence
  returnWithoutCall,     // a return outside a called sequence
  callNeverReturns,      // the tape ends inside a called sequence
  jumpNeverEnds,         // jumps that come round to the same place for ever
  tooManyBlocks,         // more block visits than the reader plays
};

// The text of an error, without the block in front of it.
const char* tzxErrorText(TzxError error);

// A refusal of the TZX reader.
using TzxException = CodedError<TzxError>;

// The exception for error in the block of the given number (from 1), ID and
// file offset: "TZX block 7 (0x13) at offset 0x1F4 " and the error's text.
TzxException tzxBlockError(TzxError error, std::size_t number, std::uint8_t id,
                           std::uint64_t offset);

} // namespace Tape_ns

#endif
