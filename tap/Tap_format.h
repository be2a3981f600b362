#ifndef SINUVANE_TAP_TAP_FORMAT_H
#define SINUVANE_TAP_TAP_FORMAT_H

// Layout of a TAP file (ZX Spectrum tape blocks). There is no signature and
// no file header: the file is a chain of blocks that ends exactly at the
// end of the file. Numbers are unsigned little-endian.
//
//   offset in block  size   field
//   0x00             2      N: the bytes that follow (flag, payload, checksum)
//   0x02             1      flag byte: below 0x80 a ROM header, else data
//   0x03             N - 2  payload
//   0x02 + N - 1     1      checksum: the XOR of the flag and every payload byte
//
// The next block starts at offset 2 + N. Every block plays with the ROM's
// timings and 1000 ms of pause after it.

#include <cstddef>
#include <string_view>

namespace tap_format {

// The format's name in messages.
inline constexpr std::string_view name = "TAP";
// The extension that marks a TAP file, compared without regard to case.
inline constexpr std::string_view extension = ".tap";
// Bytes of a block's length field.
inline constexpr std::size_t lengthSize = 2;
// The smallest N: a flag byte and a checksum.
inline constexpr std::size_t smallestBlock = 2;
// What every block is.
inline constexpr std::string_view blockKind = "Standard speed data";

} // namespace tap_format

#endif
