#ifndef SINUVANE_CAS_CAS_FORMAT_H
#define SINUVANE_CAS_CAS_FORMAT_H

// Layout of an MSX CAS file, and how the MSX BIOS puts its blocks on tape.
// The file is the tape's blocks laid end to end, each after the same 8-byte
// block marker, which stands for a header tone; nothing else is stored (no
// lengths, timings, baud rate or silences). The file begins with a marker;
// a block runs from the end of its marker to the next marker or the end of
// the file. Padding (0x00 bytes that make markers start at multiples of 8)
// is stored data and plays as data.
//
//   offset  size  field
//   0        8    block marker 1F A6 DE BA CC 13 7D 74
//   8       n     the block's bytes, up to the next marker
//   ...           marker, block, marker, block ...
//
// A file descriptor, the first block of every MSX file:
//   0       10    ten equal type bytes: 0xD3 BASIC, 0xD0 binary, 0xEA ASCII
//   10       6    the file's name
// The data after a descriptor:
//   BASIC   one block: the tokenised program
//   binary  one block: u16 start, u16 end, u16 execution address, the bytes
//   ASCII   blocks of 256 bytes up to the first one holding 0x1A
//
// On tape, at 1200 baud (2400 doubles every rate): a 0 bit is one cycle of
// 1200 Hz, a 1 bit two cycles of 2400 Hz, each cycle low then high; a byte
// is a start bit 0, its eight bits least significant first and two stop
// bits 1. Each block is a silence, a header of 1 bits and its bytes: a
// descriptor and every block between files get 2 s and the long header of
// 20/3 s, data blocks 1 s and the short header of 5/3 s. In ticks of a
// quarter of a bit (4800 a second at 1200 baud) every length is whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cas_format {

// The format's name in messages.
inline constexpr std::string_view name = "MSX CAS";
// The extension of CAS files, compared without regard to case.
inline constexpr std::string_view extension = ".cas";
// The block marker.
inline constexpr std::array<std::uint8_t, 8> marker{0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};

// A file descriptor: its type bytes and its name.
inline constexpr std::size_t typeBytes = 10;
inline constexpr std::size_t nameBytes = 6;
// The type byte of each kind of file.
inline constexpr std::uint8_t basicType = 0xD3;
inline constexpr std::uint8_t binaryType = 0xD0;
inline constexpr std::uint8_t asciiType = 0xEA;
// The byte that ends an ASCII file.
inline constexpr std::uint8_t asciiEnd = 0x1A;
// A binary file's first data bytes: its start, end and execution address,
// each a u16 at these offsets.
inline constexpr std::size_t binaryAddressBytes = 6;
inline constexpr std::size_t binaryStartOffset = 0;
inline constexpr std::size_t binaryEndOffset = 2;
inline constexpr std::size_t binaryExecutionOffset = 4;

// The speeds the BIOS writes.
enum class Baud : std::uint16_t {
  b1200 = 1200, // the default
  b2400 = 2400,
};
// Ticks of one bit: the quarter of a bit is the tick.
inline constexpr std::uint64_t ticksPerBit = 4;
// Ticks of each half of a cycle of a 0 bit (one cycle) and a 1 bit (two).
inline constexpr std::uint64_t zeroHalf = 2;
inline constexpr std::uint64_t oneHalf = 1;
// Bits of a byte after the start bit, and stop bits after them.
inline constexpr unsigned dataBits = 8;
inline constexpr unsigned stopBits = 2;
// 1 bits of a long and of a short header at 1200 baud; at 2400 baud twice
// as many.
inline constexpr std::uint64_t longHeaderBits = 8000;
inline constexpr std::uint64_t shortHeaderBits = 2000;
// Seconds of silence before a long and before a short header.
inline constexpr std::uint64_t longSilenceSeconds = 2;
inline constexpr std::uint64_t shortSilenceSeconds = 1;

} // namespace cas_format

#endif
