#ifndef SINUVANE_TZX_TZX_ERRORS_H
#define SINUVANE_TZX_TZX_ERRORS_H

// The error table of the TZX reader (TzxTape, readTzx). Its file's errors (a file
// that cannot be opened or read) are in sound/Sound_file_errors.h.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

namespace Tape_ns {

// Every refusal of the TZX reader. A refusal of one block is thrown with the
// block named in front of its text: "TZX block 7 (0x13) at offset 0x1F4 is
// cut short" (blocks counted from 1, offsets of the ID byte in the file).
enum class TzxError : std::uint8_t {
  notTzx,                // no TZX signature
  unsupportedVersion,    // a file header of a major version other than 1
  unsupportedGlue,       // a glue block of a major version other than 1
  cutShort,              // a block runs past the end of the file or of its own length
  c64Data,               // a Commodore 64 block (0x16, 0x17), which is not played
  noData,                // 0x10 with no data bytes: no flag byte to choose its pilot
  usedBitsOutOfRange,    // used bits of the last byte not 1 to 8
  sampleRateZero,        // 0x18 with a sample rate of 0
  unknownCompression,    // 0x18 with a compression other than RLE or Z-RLE
  brokenCompressedData,  // 0x18 Z-RLE data that does not inflate to its field's end
  pulseDataCutShort,     // 0x18 data ending inside a long pulse
  wrongPulseCount,       // 0x18 data holding another number of pulses than stated
  partsDoNotFit,         // 0x19 whose length differs from what its parts need
  symbolOutsideAlphabet, // 0x19 stream naming a symbol its alphabet lacks
  reservedBitSet,        // 0x4B whose byte configuration sets its reserved bit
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

// Every error of the TZX reader with its text, in the order of the enum.
inline constexpr std::array tzxErrors{
    ErrorEntry<TzxError>{TzxError::notTzx, "Doesn't appear to be a valid TZX file"},
    ErrorEntry<TzxError>{TzxError::unsupportedVersion,
                         "Not a supported version of TZX file format"},
    ErrorEntry<TzxError>{TzxError::unsupportedGlue,
                         "joins on a file of a TZX version that is not supported"},
    ErrorEntry<TzxError>{TzxError::cutShort, "is cut short"},
    ErrorEntry<TzxError>{TzxError::c64Data, "holds Commodore 64 data, which is not played"},
    ErrorEntry<TzxError>{TzxError::noData, "holds no data bytes"},
    ErrorEntry<TzxError>{TzxError::usedBitsOutOfRange,
                         "plays a number of bits of its last byte outside 1 to 8"},
    ErrorEntry<TzxError>{TzxError::sampleRateZero, "has a sample rate of 0"},
    ErrorEntry<TzxError>{TzxError::unknownCompression,
                         "has a compression type other than RLE or Z-RLE"},
    ErrorEntry<TzxError>{TzxError::brokenCompressedData,
                         "holds compressed data that do not inflate to the end of the block"},
    ErrorEntry<TzxError>{TzxError::pulseDataCutShort, "ends inside a long pulse"},
    ErrorEntry<TzxError>{TzxError::wrongPulseCount,
                         "holds another number of pulses than it states"},
    ErrorEntry<TzxError>{TzxError::partsDoNotFit,
                         "has a length that differs from what its tables and streams need"},
    ErrorEntry<TzxError>{TzxError::symbolOutsideAlphabet, "uses a symbol outside its alphabet"},
    ErrorEntry<TzxError>{TzxError::reservedBitSet,
                         "sets the reserved bit of its byte configuration"},
    ErrorEntry<TzxError>{TzxError::targetOutsideTape, "points to a block outside the tape"},
    ErrorEntry<TzxError>{TzxError::jumpToItself, "jumps to itself"},
    ErrorEntry<TzxError>{TzxError::loopCountZero, "repeats its loop 0 times"},
    ErrorEntry<TzxError>{TzxError::loopInsideLoop, "starts a loop inside a loop"},
    ErrorEntry<TzxError>{TzxError::loopEndWithoutStart, "ends a loop that was never started"},
    ErrorEntry<TzxError>{TzxError::loopNeverEnds, "starts a loop that never ends"},
    ErrorEntry<TzxError>{TzxError::callInsideCall,
                         "calls a sequence from inside a called sequence"},
    ErrorEntry<TzxError>{TzxError::returnWithoutCall, "returns without a call"},
    ErrorEntry<TzxError>{TzxError::callNeverReturns, "calls a sequence that never returns"},
    ErrorEntry<TzxError>{TzxError::jumpNeverEnds, "jumps round in a circle that never ends"},
    ErrorEntry<TzxError>{TzxError::tooManyBlocks, "makes the tape play more than 1000000 blocks"},
};
static_assert(inCodeOrder(tzxErrors));

// The text of a TZX reader's error, without the block in front of it.
constexpr const char* errorText(TzxError code) { return textInTable(tzxErrors, code); }

// A refusal of the TZX reader.
using TzxException = CodedError<TzxError>;

} // namespace Tape_ns

#endif
