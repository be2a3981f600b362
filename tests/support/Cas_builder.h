#ifndef SINUVANE_TESTS_SUPPORT_CAS_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_CAS_BUILDER_H

// Builds MSX CAS files byte by byte for tests, benchmarks and fuzz seeds,
// from the layout alone and independent of the reader: blocks after their
// markers, the descriptors and data of the BIOS's three kinds of file.

#include <cstdint>
#include <string_view>

#include "tests/support/Bytes.h"

namespace test_support {

// The block marker.
Bytes casMarker();

// A block: the marker, then data.
Bytes casBlock(const Bytes& data);

// A block padded with 0x00 bytes to a multiple of 8, as the tools that
// write CAS files pad it (the padding is part of the block).
Bytes casPaddedBlock(const Bytes& data);

// The type bytes of the three kinds of file.
inline constexpr std::uint8_t casBasic = 0xD3;
inline constexpr std::uint8_t casBinary = 0xD0;
inline constexpr std::uint8_t casAscii = 0xEA;

// A file descriptor: ten type bytes and name, cut or padded with spaces to
// six characters.
Bytes casDescriptor(std::uint8_t type, std::string_view name);

// A binary file's data: start, end (start + size of bytes - 1), execution
// address, then bytes.
Bytes casBinaryData(std::uint16_t start, std::uint16_t execution, const Bytes& bytes);

// An MSX tape of about seconds at 1200 baud: BASIC, binary and ASCII files
// of pseudo-random bytes in turn, each block padded as tools pad them.
Bytes longCasFile(std::uint64_t seconds);

} // namespace test_support

#endif
