/*
 * Turns the refusals of the tape reader into English. One function maps each code to a fixed text;
 * the other puts the block's place in front of that text and returns an exception, leaving the
 * throw to its caller.
 */
#include "tzx/Tzx_error.h"

#include <cstdio>

namespace Tape_ns {

// The result points to a string literal, so it is never null, stays valid for the whole run and
// must not be freed.
const char* tzxErrorText(TzxError error) {
  switch (error) {
  // The text ends in a space so that the file name can be joined straight on.
  case TzxError::couldNotOpen:
    return "Could not open ";
  case TzxError::readingError:
    return "TZX file reading error";
  case TzxError::notTzx:
    return "Doesn't appear to be a valid TZX file";
  case TzxError::unsupportedVersion:
    return "Not a supported version of TZX file format";
  // From here on the texts start with a verb and have no subject: the block's prefix supplies it.
  case TzxError::unsupportedGlue:
    return "joins on a file of a TZX version that is not supported";
  case TzxError::cutShort:
    return "is cut short";
  case TzxError::c64Data:
    return "holds Commodore 64 data, which is not played";
  case TzxError::noData:
    return "holds no data bytes";
  case TzxError::usedBitsOutOfRange:
    return "plays a number of bits of its last byte outside 1 to 8";
  case TzxError::sampleRateZero:
    return "has a sample rate of 0";
  case TzxError::unknownCompression:
    return "has a compression type other than RLE or Z-RLE";
  case TzxError::brokenCompressedData:
    return "holds compressed data that do not inflate to the end of the block";
  case TzxError::pulseDataCutShort:
    return "ends inside a long pulse";
  case TzxError::wrongPulseCount:
    return "holds another number of pulses than it states";
  case TzxError::partsDoNotFit:
    return "has a length that differs from what its tables and streams need";
  case TzxError::symbolOutsideAlphabet:
    return "uses a symbol outside its alphabet";
  case TzxError::targetOutsideTape:
    return "points to a block outside the tape";
  case TzxError::jumpToItself:
    return "jumps to itself";
  case TzxError::loopCountZero:
    return "repeats its loop 0 times";
  case TzxError::loopInsideLoop:
    return "starts a loop inside a loop";
  case TzxError::loopEndWithoutStart:
    return "ends a loop that was never started";
  case TzxError::loopNeverEnds:
    return "starts a loop that never ends";
  case TzxError::callInsideCall:
    return "calls a sequence from inside a called sequence";
  case TzxError::returnWithoutCall:
    return "returns without a call";
  case TzxError::callNeverReturns:
    return "calls a sequence that never returns";
  case TzxError::jumpNeverEnds:
    return "jumps round in a circle that never ends";
  case TzxError::tooManyBlocks:
    return "makes the tape play more than 1000000 blocks";
  }
  // Reached only by a value that matches no case. Without a default label, compilers can warn
  // about an enumerator left out above.
  return "TZX error";
}

TzxException tzxBlockError(TzxError error, std::size_t number, std::uint8_t id,
                           std::uint64_t offset) {
  // "TZX block ", the number, " (0x", two digits, ") at offset 0x", the offset.
  constexpr std::size_t prefixRoom = 80;
  // With 64-bit numbers the longest prefix takes 10 + 20 + 4 + 2 + 14 + 16 + 1 characters and the
  // ending zero, 68 in all.
  char prefix[prefixRoom];
  // The casts match the argument types to %X and %llX; an offset of 500 prints as 1F4.
  std::snprintf(prefix, sizeof prefix, "TZX block %zu (0x%02X) at offset 0x%llX ", number,
                static_cast<unsigned>(id), static_cast<unsigned long long>(offset));
  // The std::string makes + join texts, as two char pointers cannot be added.
  return TzxException(error, prefix + std::string(tzxErrorText(error)));
}

} // namespace Tape_ns
