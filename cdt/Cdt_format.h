#ifndef SINUVANE_CDT_CDT_FORMAT_H
#define SINUVANE_CDT_CDT_FORMAT_H

// What a CDT file, an Amstrad CPC tape, adds to the TZX layout of
// tzx/Tzx_format.h: a CDT file is a TZX file (the same header, blocks and
// T-states of 3.5 MHz) told apart by its name alone, the extension .cdt
// in any case. Below: the CPC machines of a hardware type block (0x33),
// and the CPC firmware's own block as the data of a turbo block (0x11).
//
// The firmware's block, in the data of one 0x11 block (most significant
// bit first, as every TZX data byte), after a pilot of 4096 one-bit pulses
// and the syncs of two zero-bit pulses:
//
//   size   field
//   1      sync byte: 0x2C a header block, 0x16 a data block
//   256    segment of data, the last padded with 0x00
//   2      CRC-16 of the segment, inverted, high byte first
//   ...    one segment and CRC per 256 bytes of data
//   4      trailer, 0xFF 0xFF 0xFF 0xFF
//
// A header block is one segment whose first 64 bytes are the file's
// header: its name (16 bytes padded with 0x00), the block number, the
// last-block flag, the file type, lengths and addresses.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cdt_format {

// The extension that marks a CDT file, compared without regard to case.
inline constexpr std::string_view extension = ".cdt";

// The machines of a 0x33 entry of the computers' type that are CPCs.
namespace machine {
inline constexpr std::uint8_t cpc464 = 0x15;
inline constexpr std::uint8_t cpc664 = 0x16;
inline constexpr std::uint8_t cpc6128 = 0x17;
inline constexpr std::uint8_t cpc464Plus = 0x18;
inline constexpr std::uint8_t cpc6128Plus = 0x19;
} // namespace machine

// The firmware's block in the data of a 0x11 block.
namespace firmware {
inline constexpr std::size_t syncSize = 1;      // the sync byte
inline constexpr std::size_t segmentSize = 256; // bytes of one segment
inline constexpr std::size_t crcSize = 2;       // its CRC, high byte first
inline constexpr std::size_t trailerSize = 4;   // the trailer's bytes
inline constexpr std::uint8_t trailerByte = 0xFF;
inline constexpr std::uint8_t headerSync = 0x2C; // a header block
inline constexpr std::uint8_t dataSync = 0x16;   // a data block
inline constexpr std::uint16_t crcPolynomial = 0x1021;
inline constexpr std::uint16_t crcStart = 0xFFFF;    // the CRC's value before the first byte
inline constexpr std::uint16_t crcInverted = 0xFFFF; // the CRC is stored XORed with this
// A header segment.
inline constexpr std::size_t nameSize = 16;    // the file name, padded with 0x00
inline constexpr std::size_t blockNumber = 16; // u8 the block's number in its file, from 1
} // namespace firmware

} // namespace cdt_format

#endif
