#ifndef SINUVANE_UEF_UEF_FORMAT_H
#define SINUVANE_UEF_UEF_FORMAT_H

// Layout of a UEF file (tapes of the Acorn Electron, BBC Micro and Atom).
// The whole file may be one gzip stream; inflated, it is the same layout.
// Numbers are unsigned little-endian unless marked; a float is an IEEE 754
// single, little-endian.
//
//   offset  size  field
//   0x00    10    signature "UEF File!" and 0x00
//   0x0A     1    minor version (any; 10 for 0.10)
//   0x0B     1    major version (only 0 is read)
//   0x0C          chunks to the end of the data:
//     0      2    chunk ID
//     2      4    L, the bytes of the body
//     6      L    the body
//
// Acorn tape is frequency-shift keyed around a base frequency F (1200 Hz
// unless 0x0113 changes it). Every duration is a whole number of units of
// 1/(4F) s: a cycle of 2F (a "high" carrier cycle) is a low half of 1 unit
// and a high half of 1 unit, a cycle of F a low half of 2 and a high half
// of 2. A 1 bit at 1200 baud is two cycles of 2F, a 0 bit one cycle of F;
// at 300 baud a bit is four times as many cycles. The line starts low, every
// cycle plays its low half first, and gaps are low.
//
// The chunks that make sound (bodies, offsets from the body's start):
//   0x0100  data bytes, each sent 8N1 at the current baud:
//           a 0 start bit, 8 data bits least significant first, a 1 stop bit
//   0x0101  multiplexed data: refused (nothing plays it)
//   0x0102  0: the unused-bit count U (below 16); then the bits, least
//           significant first; 8 * (L - 1) - (U & 7) of them play at the
//           current baud, with no start or stop bits
//   0x0103  multiplexed data: refused
//   0x0104  0: data bits per byte (7 or 8); 1: parity 'N', 'E' or 'O';
//           2: stop bits, s8: 1 or 2, or -1 / -2 for that many and then one
//           extra cycle of 2F; 3: the data bytes, each: a 0 start bit, its
//           data bits least significant first, the parity bit ('E': the ones
//           among data and parity bits are even, 'O': odd), the stop bits
//   0x0110  0: u16 n, cycles of 2F
//   0x0111  0: u16 n1, 2: u16 n2: n1 cycles of 2F, the byte 0xAA 8N1 at
//           1200 baud whatever the current baud, n2 cycles of 2F
//   0x0112  0: u16 n, a gap of n / (2F) s (2n units)
//   0x0113  0: float F, the base frequency from here on, rounded to the
//           nearest integer, halves up (1 to 65535)
//   0x0114  0: u24 n, cycles; 3: 'P' or 'W' for the first, 4: for the last;
//           5: ceil(n / 8) bytes, most significant bit first: a 1 is a cycle
//           of 2F, a 0 a cycle of F. A first 'P' keeps only the high half
//           of the first cycle, a last 'P' only the low half of the last
//   0x0115  0: u16 phase in degrees (not applied)
//   0x0116  0: float g, a gap of floor(g * 4F + 1/2) units (0 to 36000 s)
//   0x0117  0: u16 baud, 300 or 1200, for the following 0x0100, 0x0102 and
//           0x0104
// The chunks that only inform: 0x0000 origin (text), 0x0001 instructions
// (text), 0x0003 inlay scan, 0x0005 target machine (one byte, high nibble),
// 0x0006 bit multiplexing, 0x0007 extra palette, 0x0008 ROM hint, 0x0009
// short title (text), 0x000A visible area, 0x0120 position marker (text),
// 0x0130 tape set info, 0x0131 start of tape side; 0x0200 to 0x04FF hold
// discs, ROMs and machine states, not tape. Texts end at a 0x00 or at the
// body's end. Any other chunk is skipped by its length.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace uef_format {

// The format's name in messages.
inline constexpr std::string_view name = "UEF";
// The extension of UEF files, compared without regard to case.
inline constexpr std::string_view extension = ".uef";

// The two bytes that open a gzip stream.
inline constexpr std::uint8_t gzipFirst = 0x1F;
inline constexpr std::uint8_t gzipSecond = 0x8B;
// zlib's window bits for a stream with a gzip header and trailer only.
inline constexpr int gzipWindowBits = 15 + 16;
// The most bytes a gzip stream may inflate to.
inline constexpr std::size_t largestInflation = std::size_t{64} * 1024 * 1024;

// The ten bytes that open the (inflated) data.
inline constexpr std::string_view signature{"UEF File!\0", 10};
// Offsets of the version bytes, and the bytes of the header.
inline constexpr std::size_t minorVersionOffset = 10;
inline constexpr std::size_t majorVersionOffset = 11;
inline constexpr std::size_t headerSize = 12;
// The only major version read.
inline constexpr std::uint8_t supportedMajorVersion = 0;

// A chunk's header: its ID, then the length of its body.
inline constexpr std::size_t idSize = 2;
inline constexpr std::size_t chunkHeaderSize = 6;
// The most chunks a file may hold: a gzip stream of a few kilobytes can
// inflate to millions of empty chunks, each of which the report keeps.
inline constexpr std::size_t mostChunks = 1000000;

// Chunk IDs.
namespace id {
inline constexpr std::uint16_t origin = 0x0000;          // text: the program that made it
inline constexpr std::uint16_t instructions = 0x0001;    // text: the game's instructions
inline constexpr std::uint16_t inlayScan = 0x0003;       // an image of the inlay
inline constexpr std::uint16_t targetMachine = 0x0005;   // one byte: the machine
inline constexpr std::uint16_t bitMultiplexing = 0x0006; // how multiplexed data are made
inline constexpr std::uint16_t extraPalette = 0x0007;    // colours
inline constexpr std::uint16_t romHint = 0x0008;         // which ROMs the tape wants
inline constexpr std::uint16_t shortTitle = 0x0009;      // text: the title
inline constexpr std::uint16_t visibleArea = 0x000A;     // the screen area to show
inline constexpr std::uint16_t data = 0x0100;            // bytes, 8N1
inline constexpr std::uint16_t multiplexed = 0x0101;     // refused
inline constexpr std::uint16_t rawBits = 0x0102;         // bits without framing
inline constexpr std::uint16_t multiplexedBits = 0x0103; // refused
inline constexpr std::uint16_t definedFormat = 0x0104;   // bytes of a stated framing
inline constexpr std::uint16_t carrier = 0x0110;         // cycles of 2F
inline constexpr std::uint16_t carrierWithByte = 0x0111; // cycles, 0xAA, cycles
inline constexpr std::uint16_t integerGap = 0x0112;      // n / (2F) s of silence
inline constexpr std::uint16_t baseFrequency = 0x0113;   // float: F from here on
inline constexpr std::uint16_t securityCycles = 0x0114;  // cycles of F and 2F by bits
inline constexpr std::uint16_t phaseChange = 0x0115;     // degrees (not applied)
inline constexpr std::uint16_t floatGap = 0x0116;        // float seconds of silence
inline constexpr std::uint16_t dataEncoding = 0x0117;    // the baud rate
inline constexpr std::uint16_t positionMarker = 0x0120;  // text: a place on the tape
inline constexpr std::uint16_t tapeSetInfo = 0x0130;     // which tape of a set
inline constexpr std::uint16_t tapeSide = 0x0131;        // a side of the tape starts
} // namespace id

// The high byte of IDs of the disc (2), ROM (3) and machine state (4)
// chunks, which are not tape.
inline constexpr std::uint16_t discGroup = 0x02;
inline constexpr std::uint16_t romGroup = 0x03;
inline constexpr std::uint16_t stateGroup = 0x04;
inline constexpr unsigned groupShift = 8;

// The fixed body lengths.
inline constexpr std::size_t u16BodySize = 2;         // 0x0110, 0x0112, 0x0115, 0x0117
inline constexpr std::size_t carrierWithByteSize = 4; // 0x0111
inline constexpr std::size_t floatBodySize = 4;       // 0x0113, 0x0116
// The shortest bodies of 0x0100 and 0x0102 (one byte) and of 0x0104 (its
// three fields).
inline constexpr std::size_t shortestDataBody = 1;
inline constexpr std::size_t definedFormatFields = 3;

// 0x0102: the unused-bit count must be below this; only its low bits count.
inline constexpr std::uint8_t unusedBitsLimit = 16;
inline constexpr std::uint8_t unusedBitsMask = 7;

// 0x0104: offsets of its fields, the data bits allowed, the parity letters.
inline constexpr std::size_t dataBitsOffset = 0;
inline constexpr std::size_t parityOffset = 1;
inline constexpr std::size_t stopBitsOffset = 2;
inline constexpr std::uint8_t sevenBits = 7;
inline constexpr std::uint8_t eightBits = 8;
inline constexpr char noParity = 'N';
inline constexpr char evenParity = 'E';
inline constexpr char oddParity = 'O';
// The most stop bits, either sign.
inline constexpr int mostStopBits = 2;

// 0x0111: offset of n2, and the byte between the two tones.
inline constexpr std::size_t secondCountOffset = 2;
inline constexpr std::uint8_t dummyByte = 0xAA;

// 0x0114: offsets of the letters and of the cycle bytes, and the letters.
inline constexpr std::size_t firstLetterOffset = 3;
inline constexpr std::size_t lastLetterOffset = 4;
inline constexpr std::size_t securityFields = 5;
inline constexpr char partCycle = 'P';
inline constexpr char wholeCycle = 'W';

// Timing.
inline constexpr std::uint32_t defaultBaseFrequency = 1200;  // Hz
inline constexpr std::uint32_t highestBaseFrequency = 65535; // Hz, as 0x0113 rounds it
inline constexpr std::uint64_t unitsPerCycleOfF = 4;         // a unit is 1/(4F) s
inline constexpr std::uint64_t halfOfHighCycle = 1;          // units of half a cycle of 2F
inline constexpr std::uint64_t halfOfLowCycle = 2;           // units of half a cycle of F
inline constexpr std::uint64_t unitsPerGapStep = 2;          // 0x0112: n / (2F) s
inline constexpr std::uint32_t fastBaud = 1200;              // the default
inline constexpr std::uint32_t slowBaud = 300;
inline constexpr double longestGapSeconds = 36000.0; // 0x0116: ten hours
// Bits of an 8N1 byte: start, eight data bits, stop.
inline constexpr unsigned dataBitsPerByte = 8;
inline constexpr std::uint64_t bitsPer8N1Byte = 10;

// The fastest clock a file's base frequencies may need (4 * their least
// common multiple): the pulse rule multiplies ticks within a second by the
// output rate in 64 bits, which holds for clocks to 2^40 at any rate below
// 2^23, and ten hours of ticks of it fit as well.
inline constexpr std::uint64_t fastestClock = std::uint64_t{1} << 40;

} // namespace uef_format

#endif
