#ifndef SINUVANE_TESTS_SUPPORT_C64_TAP_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_C64_TAP_BUILDER_H

// Builds Commodore TAP files (C64, VIC-20, C16) byte by byte for tests,
// benchmarks and fuzz seeds, from the file layout alone and independent of
// the reader; every header field can be given a value the reader must
// refuse. Also the pulse data of the Commodore ROM's own tape encoding, for
// tapes that look like real ones.

#include <cstddef>
#include <cstdint>

#include "tests/support/Bytes.h"

namespace test_support {

// Header values of the machines and video standards.
inline constexpr std::uint8_t c64Machine = 0;
inline constexpr std::uint8_t vic20Machine = 1;
inline constexpr std::uint8_t c16Machine = 2;
inline constexpr std::uint8_t palVideo = 0;
inline constexpr std::uint8_t ntscVideo = 1;

// A Commodore TAP file: the signature, the version, the machine, the video
// standard, a reserved 0, the size of data, then data.
Bytes c64Tap(std::uint8_t version, std::uint8_t machine, std::uint8_t video, const Bytes& data);
// The same with a size field that says size, whatever data holds.
Bytes c64TapClaiming(std::uint8_t version, std::uint8_t machine, std::uint8_t video,
                     std::uint32_t size, const Bytes& data);

// A value of versions 1 and 2 of exactly cycles machine cycles: a 0 byte
// and the cycles in three bytes (only their low 24 bits).
Bytes c64LongValue(std::uint32_t cycles);

// The pulse data (full cycles, versions 0 and 1) of one file as the ROM
// saves it: a leader of leaderPulses short cycles, then payload twice, each
// copy after its countdown of sync bytes, with a new-data marker before
// every byte, its bits least significant first, an odd parity bit, the XOR
// checksum, an end-of-data marker and a short run of short cycles.
Bytes c64RomBlock(std::size_t leaderPulses, const Bytes& payload);

// A version 1 C64 PAL tape of files in the ROM's encoding (a 192-byte
// header and 4096 bytes of random data, each after its leader and followed
// by a silence of 0.3 s), cut after the first value that makes it last
// seconds: a long tape for benchmarks.
Bytes longC64Tap(std::uint64_t seconds);

} // namespace test_support

#endif
