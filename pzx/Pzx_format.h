#ifndef SINUVANE_PZX_PZX_FORMAT_H
#define SINUVANE_PZX_PZX_FORMAT_H

// Layout of a PZX file (a tape of pulses), version 1. The file is a chain of
// blocks to its end, the first a PZXT; numbers are unsigned little-endian,
// times in T-states of the 3.5 MHz clock.
//
// Every block:
//   offset  size  field
//   0        4    tag, four ASCII letters ("PULS")
//   4        4    size of the block's data, not counting these 8 bytes
//   8     size    the data
//
// PZXT, the header (first block; may come again where files were joined):
//   0        1    major version: only 1 is read
//   1        1    minor version: any
//   2     rest    strings ending in 0x00 or at the block's end: the title,
//                 then pairs of key and value
// PULS, pulses: entries to the block's end, each of 1 to 3 u16 words:
//   w > 0x8000    a count c = w & 0x7FFF; the next word is read as w
//   w >= 0x8000   a long duration ((w & 0x7FFF) << 16) | the next word
//   else          the duration w
//   The block starts low; the level inverts after every pulse, 0 T included.
// DATA, bits:
//   0        4    bits 0-30 the bit count B; bit 31 the initial level
//   4        2    tail pulse after the last bit, 0 for none
//   6        1    p0, pulses of a 0 bit
//   7        1    p1, pulses of a 1 bit
//   8     2*p0    the pulses of a 0 bit
//   8+2*p0 2*p1   the pulses of a 1 bit
//   then  ceil(B/8) data bytes, most significant bit first
// PAUS, a pause:
//   0        4    bits 0-30 the duration; bit 31 the level
// BRWS, a browse point: the block is one line of text. No sound.
// STOP, stop the tape:
//   0        2    flags: 1 only on a 48K machine, else always
// Any other tag is skipped by its size.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pzx_format {

// The format's name in messages.
inline constexpr std::string_view name = "PZX";
// Bytes of a block's tag and of its size field.
inline constexpr std::size_t tagSize = 4;
inline constexpr std::size_t blockHeaderSize = 8;
// The tags read.
inline constexpr std::string_view headerTag = "PZXT";
inline constexpr std::string_view pulsesTag = "PULS";
inline constexpr std::string_view dataTag = "DATA";
inline constexpr std::string_view pauseTag = "PAUS";
inline constexpr std::string_view browseTag = "BRWS";
inline constexpr std::string_view stopTag = "STOP";
// The only major version read.
inline constexpr std::uint8_t supportedMajor = 1;
// Bytes of the PZXT's version fields.
inline constexpr std::size_t headerVersionSize = 2;
// Bytes of a PULS word.
inline constexpr std::size_t wordSize = 2;
// A PULS word above this is a repeat count; from it on, a long duration.
inline constexpr std::uint16_t longOrCount = 0x8000;
// The count or high duration bits of such a word.
inline constexpr std::uint16_t wordLowBits = 0x7FFF;
// Bits of the low word of a long duration.
inline constexpr unsigned wordBits = 16;
// The level bit of DATA's bit count and of PAUS; the other bits are the
// count or the duration.
inline constexpr std::uint32_t levelBit = 0x80000000U;
// Bytes of DATA before its pulse tables.
inline constexpr std::size_t dataFixedSize = 8;
// Offsets in DATA: the tail, p0 and p1.
inline constexpr std::size_t dataTailOffset = 4;
inline constexpr std::size_t dataZeroCountOffset = 6;
inline constexpr std::size_t dataOneCountOffset = 7;
// Bytes of PAUS and of STOP.
inline constexpr std::size_t pauseSize = 4;
inline constexpr std::size_t stopSize = 2;

} // namespace pzx_format

#endif
