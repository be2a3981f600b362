#ifndef SINUVANE_TESTS_SUPPORT_CDT_TSX_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_CDT_TSX_BUILDER_H

// Builds the blocks of CDT (Amstrad CPC) and TSX (MSX) tapes, which are
// TZX files (Tzx_builder.h): the CPC firmware's blocks as turbo blocks and
// the MSX BIOS's blocks as 0x4B blocks, written from the machines' tape
// layouts alone, independent of the readers; and long realistic tapes of
// each, for benchmarks. Free of any test framework.

#include <cstdint>
#include <string>

#include "tests/support/Bytes.h"
#include "tests/support/Tzx_builder.h"

namespace test_support {

// The CPC firmware's zero-bit pulse at its two speeds, T-states of 3.5 MHz;
// a one bit is twice as long.
inline constexpr std::uint16_t cpc1000Baud = 1165;
inline constexpr std::uint16_t cpc2000Baud = 581;
// The sync bytes of the CPC firmware's header and data blocks.
inline constexpr std::uint8_t cpcHeaderSync = 0x2C;
inline constexpr std::uint8_t cpcDataSync = 0x16;

// The data of a turbo block that holds one block of the CPC firmware: the
// sync byte, the payload in segments of 256 bytes (the last padded with
// 0x00), each followed by its CRC (CRC-16 of polynomial 0x1021 from 0xFFFF,
// inverted, high byte first), then four 0xFF bytes.
Bytes cpcFirmwareData(std::uint8_t sync, const Bytes& payload);

// The 64 bytes of a CPC file header: the name (padded with 0x00 to 16),
// the block number, the last-block flag, the file type, the data length,
// the load address, the first-block flag, the logical length, the entry
// address, the rest 0.
Bytes cpcHeader(const std::string& name, std::uint8_t block, bool last, std::uint8_t type,
                std::uint16_t length, std::uint16_t load, std::uint16_t entry);

// The timings of the firmware's block as a turbo block at the zero-bit
// pulse given: a pilot of 4096 one-bit pulses, two zero-bit pulses of sync.
TzxTurbo cpcTurbo(std::uint16_t zeroPulse, std::uint16_t pauseMs);

// A 0x4B block of the MSX BIOS at 1200 baud: the pilot given, then bytes.
TzxKansasCity msxBlock(const Bytes& bytes, std::uint16_t pilotPulses, std::uint16_t pauseMs);

// A CDT tape of files as the CPC firmware saves them at 1000 baud (a header
// block and data blocks of 2048 random bytes each, 2.5 s of pause after
// every block) until it lasts at least seconds.
Bytes longCdtTape(std::uint32_t seconds);

// A TSX tape of files as the MSX BIOS saves them at 1200 baud (a
// descriptor after a long header, a data block of 1024 random bytes after a
// short one, 1 s of pause after every block) until it lasts at least
// seconds.
Bytes longTsxTape(std::uint32_t seconds);

} // namespace test_support

#endif
