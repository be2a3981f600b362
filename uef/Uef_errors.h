#ifndef SINUVANE_UEF_UEF_ERRORS_H
#define SINUVANE_UEF_UEF_ERRORS_H

// The error table of the UEF reader. A chunk's error is told after its
// place: "UEF chunk 3 (0x0110) at offset 0x1A has a body of 3 bytes, not
// 2" (chunks counted from 1, offsets of the chunk's ID in the data, which
// are those of the inflated data for a gzip-compressed file).

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

namespace Uef_ns {

// The errors of the UEF reader, in the order it meets them.
enum class UefError : std::uint8_t {
  notUef,             // neither the UEF signature nor a gzip stream
  gzipCut,            // the gzip stream ends before its end
  gzipCorrupt,        // zlib refuses the gzip stream; the offset follows
  gzipFollowed,       // other bytes follow the gzip stream; their offset follows
  inflatesTooFar,     // the gzip stream inflates to more than 64 MiB
  headerCut,          // fewer than the 12 bytes of the header
  unsupportedVersion, // a major version other than 0; the version follows
  chunkHeaderCut,     // a chunk's 6-byte header runs past the end of the data
  chunkBodyCut,       // a chunk's body runs past the end of the data
  tooManyChunks,      // more than 1000000 chunks
  wrongLength,        // a body length other than its fields need; the lengths follow
  multiplexed,        // 0x0101 or 0x0103, which nothing plays
  unusedBitsTooMany,  // 0x0102 whose unused-bit count is 16 or more; the count follows
  unusedBitsPastData, // 0x0102 that counts more unused bits than it holds
  dataBits,           // 0x0104 of other than 7 or 8 data bits; the number follows
  parity,             // 0x0104 whose parity is not N, E or O; the byte follows
  stopBits,           // 0x0104 whose stop bits are not 1, 2, -1 or -2; the number follows
  badFrequency,       // 0x0113 that is not a number or does not round to 1..65535
  securityLetters,    // 0x0114 whose first or last letter is not P or W
  securityHalves,     // 0x0114 of one cycle marked P at both ends
  badGap,             // 0x0116 that is negative, not a number or over 36000 s
  badBaud,            // 0x0117 other than 300 or 1200; the baud follows
  clockTooFast,       // base frequencies whose clock passes 2^40 ticks per second
  tooLong,            // a tape whose ticks pass 64 bits
  noSound,            // no chunk makes a sound
};

// Every error of the UEF reader with its text, in the order of the enum.
inline constexpr std::array uefErrors{
    ErrorEntry<UefError>{UefError::notUef, "Doesn't appear to be a valid UEF file"},
    ErrorEntry<UefError>{UefError::gzipCut, "The UEF file's gzip stream is cut short"},
    ErrorEntry<UefError>{UefError::gzipCorrupt, "The UEF file's gzip stream is corrupt at offset "},
    ErrorEntry<UefError>{UefError::gzipFollowed,
                         "The UEF file's gzip stream is followed by other bytes at offset "},
    ErrorEntry<UefError>{UefError::inflatesTooFar,
                         "The UEF file's gzip stream inflates to more than 64 MiB"},
    ErrorEntry<UefError>{UefError::headerCut, "The UEF file is too short for its 12-byte header"},
    ErrorEntry<UefError>{UefError::unsupportedVersion,
                         "Not a supported version of UEF file format: "},
    ErrorEntry<UefError>{UefError::chunkHeaderCut, "is cut short in its header"},
    ErrorEntry<UefError>{UefError::chunkBodyCut, "runs past the end of the data"},
    ErrorEntry<UefError>{UefError::tooManyChunks, "makes the file hold more than 1000000 chunks"},
    ErrorEntry<UefError>{UefError::wrongLength, "has a body of "},
    ErrorEntry<UefError>{UefError::multiplexed, "holds multiplexed data, which is not played"},
    ErrorEntry<UefError>{UefError::unusedBitsTooMany, "counts 16 or more unused bits: "},
    ErrorEntry<UefError>{UefError::unusedBitsPastData,
                         "counts more unused bits than it holds bits"},
    ErrorEntry<UefError>{UefError::dataBits, "has a number of data bits other than 7 or 8: "},
    ErrorEntry<UefError>{UefError::parity, "has a parity other than N, E or O: "},
    ErrorEntry<UefError>{UefError::stopBits,
                         "has a number of stop bits other than 1, 2, -1 or -2: "},
    ErrorEntry<UefError>{UefError::badFrequency,
                         "sets a base frequency that does not round to 1 to 65535 Hz: "},
    ErrorEntry<UefError>{UefError::securityLetters,
                         "marks its first or last cycle with a letter other than P or W"},
    ErrorEntry<UefError>{UefError::securityHalves, "has one cycle, marked P at both ends"},
    ErrorEntry<UefError>{UefError::badGap,
                         "has a gap that is negative, not a number or longer than 36000 s: "},
    ErrorEntry<UefError>{UefError::badBaud, "sets a baud rate other than 300 or 1200: "},
    ErrorEntry<UefError>{UefError::clockTooFast,
                         "sets a base frequency that, with those before it, needs a clock of "
                         "more than 1099511627776 ticks per second"},
    ErrorEntry<UefError>{UefError::tooLong,
                         "makes the tape too long to time in ticks of its clock"},
    ErrorEntry<UefError>{UefError::noSound, "The UEF file has no chunk that makes a sound"},
};
static_assert(inCodeOrder(uefErrors));

// The text of a UEF reader's error.
constexpr const char* errorText(UefError code) { return textInTable(uefErrors, code); }

// What the UEF reader throws.
using UefReadError = CodedError<UefError>;

} // namespace Uef_ns

#endif
