#ifndef SINUVANE_C64_C64_FORMAT_H
#define SINUVANE_C64_C64_FORMAT_H

// Layout of a Commodore TAP file (C64, VIC-20, C16 / Plus/4): a header of
// 20 bytes, then the pulse data. Numbers are unsigned little-endian.
//
//   offset  size  field
//   0x00    12    signature "C64-TAPE-RAW", which also tells it from the
//                 Spectrum's .tap, which has none
//   0x0C     1    version: 0, 1 or 2
//   0x0D     1    machine: 0 C64, 1 VIC-20, 2 C16 / Plus/4
//   0x0E     1    video standard: 0 PAL, 1 NTSC
//   0x0F     1    reserved (0); not read
//   0x10     4    data size: the bytes of pulse data after the header
//   0x14  size    the pulse data, one value after another
//
// A value is a byte v:
//   v != 0        8 * v machine cycles
//   v == 0        version 0: an overflow, longer than 255 * 8 cycles, played
//                 as 256 * 8 cycles; the next byte is the next value
//                 versions 1 and 2: followed by a u24, that many cycles
//                 exactly (not times 8); 0 is no length and is refused
// In versions 0 and 1 a value is a full cycle, from one falling edge the
// machine times to the next, played as two equal halves, low then high.
// In version 2 a value is one half-wave; levels alternate, the first low.
//
// Durations are in ticks of twice the machine clock, so that a half-cycle
// of an odd number of cycles is a whole number of ticks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace c64_format {

// The format's name in messages and in the report.
inline constexpr std::string_view name = "Commodore TAP";
// The first bytes of every file.
inline constexpr std::string_view signature = "C64-TAPE-RAW";
// Offsets of the header's fields.
inline constexpr std::size_t versionOffset = 0x0C;
inline constexpr std::size_t machineOffset = 0x0D;
inline constexpr std::size_t videoOffset = 0x0E;
inline constexpr std::size_t sizeOffset = 0x10;
// Bytes of the header: the pulse data begin here.
inline constexpr std::size_t headerSize = 0x14;

// The versions read.
inline constexpr std::uint8_t version0 = 0; // full cycles; 0 is an overflow
inline constexpr std::uint8_t version1 = 1; // full cycles; 0 is followed by a u24
inline constexpr std::uint8_t version2 = 2; // half-waves; 0 is followed by a u24
inline constexpr std::uint8_t lastVersion = version2;

// Machine cycles of one step of a value byte.
inline constexpr std::uint64_t cyclesPerStep = 8;
// Cycles of a version 0 overflow (a value byte of 0): 256 steps.
inline constexpr std::uint64_t overflowCycles = 256 * cyclesPerStep;
// Bytes of the exact length after a value byte of 0 in versions 1 and 2.
inline constexpr std::size_t longValueSize = 3;
// Ticks of the playing clock in one machine cycle.
inline constexpr std::uint64_t ticksPerCycle = 2;

// A machine of the header.
struct Machine {
  std::string_view name;   // as the report shows it
  std::uint64_t palClock;  // machine cycles per second on PAL
  std::uint64_t ntscClock; // on NTSC
};

// The machines, by the header's machine byte.
inline constexpr std::array machines{
    Machine{"C64", 985248, 1022727},
    Machine{"VIC-20", 1108405, 1022727},
    Machine{"C16, Plus/4", 886724, 894886},
};

// The video standards, by the header's video byte.
inline constexpr std::uint8_t pal = 0;
inline constexpr std::uint8_t ntsc = 1;
inline constexpr std::array<std::string_view, 2> videoStandards{"PAL", "NTSC"};

// What the report says of each version, by version.
inline constexpr std::array<std::string_view, 3> versionKinds{"full cycles", "full cycles",
                                                              "half-waves"};

} // namespace c64_format

#endif
