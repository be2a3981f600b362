#ifndef SINUVANE_ZX81_ZX81_FORMAT_H
#define SINUVANE_ZX81_ZX81_FORMAT_H

// Layout of the ZX81's .P (also .81) and the ZX80's .O (also .80) files,
// and how the machines' SAVE puts them on tape. Neither file has a
// signature or a header of its own: each is the memory image the machine
// saves, from its first saved system variable up to E_LINE - 1, and is told
// by its extension. Numbers are unsigned little-endian.
//
// ZX81 .P, memory from 0x4009 (VERSN):
//   offset  size  field
//   0x00     11   system variables VERSN .. STKEND (0x4009 .. 0x4013)
//   0x0B      2   E_LINE (0x4014): the end of what is saved, an address
//   0x0D    rest  the rest of the variables, the program, the display
//                 file and the BASIC variables, up to E_LINE - 1
// ZX80 .O, memory from 0x4000:
//   0x00     10   system variables ERR_NR .. VARS (0x4000 .. 0x4009)
//   0x0A      2   E_LINE (0x400A)
//   0x0C    rest  the rest, up to E_LINE - 1 (no display file)
//
// A machine reads E_LINE - start bytes and stops; bytes after them are
// never read. The ZX81 writes a program name before the memory, in its own
// character set, the last character with bit 7 set; a .P file holds none,
// so a player adds one, made from the file's name. The ZX80 writes no name.
//
// On tape, each byte most significant bit first with no start or stop bits:
// a 0 bit is 4 pulses, a 1 bit 9, each pulse 150 us high then 150 us low,
// and after the last pulse of a bit 1300 us more of low. 5 s of low come
// before the first bit. All of these are whole T-states of 3.5 MHz.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tape/Tape_events.h"

namespace zx81_format {

// What one of the two kinds of file is.
struct Machine {
  std::string_view name;       // the format's name: "ZX81 P"
  std::uint16_t start;         // the address of the file's first byte
  std::size_t eLineOffset;     // the offset of E_LINE in the file
  bool addsName;               // whether a program name goes before the memory
  std::string_view nameEndings; // the extensions that mark the file, space-separated
};

// The ZX81's .P file, also named .81.
inline constexpr Machine zx81{"ZX81 P", 0x4009, 0x0B, true, ".p .81"};
// The ZX80's .O file, also named .80.
inline constexpr Machine zx80{"ZX80 O", 0x4000, 0x0A, false, ".o .80"};

// Bytes of E_LINE.
inline constexpr std::size_t eLineSize = 2;
// The fewest bytes a file holds: up to the end of E_LINE.
constexpr std::size_t leastBytes(const Machine& machine) { return machine.eLineOffset + eLineSize; }

// What the one block of either file is.
inline constexpr std::string_view blockKind = "Program";

// The name added before a .P file's memory.
// The most characters of a name.
inline constexpr std::size_t longestName = 127;
// Bit 7, set on the last character of a name (inverse video).
inline constexpr std::uint8_t lastCharacterBit = 0x80;
// The name when the file's name leaves no character: an inverse space.
inline constexpr std::uint8_t inverseSpace = 0x80;
// The ZX81 codes of space, '0' and 'A'; the digits and the letters follow
// each other in order.
inline constexpr std::uint8_t spaceCode = 0x00;
inline constexpr std::uint8_t zeroCode = 0x1C;
inline constexpr std::uint8_t letterACode = 0x26;

// The signal, in T-states of 3.5 MHz.
inline constexpr std::uint64_t clock = Tape_ns::tStatesPerSecond;
// Low before the first bit: 5 s.
inline constexpr std::uint64_t leadIn = 5 * clock;
// Each half of a pulse: 150 us high, then 150 us low.
inline constexpr std::uint64_t halfPulse = 525;
// Low after the last pulse of a bit: 1300 us.
inline constexpr std::uint64_t bitGap = 4550;
// Pulses of a 0 bit and of a 1 bit.
inline constexpr std::uint64_t zeroPulses = 4;
inline constexpr std::uint64_t onePulses = 9;
// Bits of a byte, sent most significant first.
inline constexpr unsigned bitsPerByte = 8;

} // namespace zx81_format

#endif
