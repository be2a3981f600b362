#ifndef SINUVANE_TESTS_SUPPORT_UEF_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_UEF_BUILDER_H

// Builds UEF files (tapes of the Acorn Electron, BBC Micro and Atom) byte by
// byte for tests, benchmarks and fuzz seeds, from the format's layout alone
// and independent of the reader; every field can be given a value the
// reader must refuse. Also gzip streams of them, and a long tape of the
// Acorn cassette filing system's blocks.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// The 12-byte header: "UEF File!", 0x00, the minor and the major version.
Bytes uefHeader(std::uint8_t minor = 10, std::uint8_t major = 0);

// A chunk: its ID, the length of body, body.
Bytes uefChunk(std::uint16_t id, const Bytes& body);
// A chunk whose length field says length, whatever body holds.
Bytes uefChunkClaiming(std::uint16_t id, std::uint32_t length, const Bytes& body);

// A whole file: the header of version 0.10, then the chunks in order.
Bytes uefFile(const std::vector<Bytes>& chunks);

// 0x0100: the bytes, each sent 8N1.
Bytes uefData(const Bytes& bytes);
// 0x0102: the unused-bit count, then the bytes of the bits.
Bytes uefRawBits(std::uint8_t unusedBits, const Bytes& bytes);
// 0x0104: data bits per byte, the parity letter, the stop bits, the bytes.
Bytes uefDefinedFormat(std::uint8_t dataBits, char parity, std::int8_t stopBits,
                       const Bytes& bytes);
// 0x0110: cycles of the carrier.
Bytes uefCarrier(std::uint16_t cycles);
// 0x0111: cycles before and after the dummy byte.
Bytes uefCarrierWithByte(std::uint16_t before, std::uint16_t after);
// 0x0112: a gap of n / (2F) s.
Bytes uefGap(std::uint16_t n);
// 0x0113: the base frequency as a float.
Bytes uefBaseFrequency(float hertz);
// 0x0114: the count of cycles, the first and last letters, the bytes of the
// cycles.
Bytes uefSecurityCycles(std::uint32_t cycles, char first, char last, const Bytes& bytes);
// 0x0115: a phase in degrees.
Bytes uefPhaseChange(std::uint16_t degrees);
// 0x0116: a gap of seconds, as a float.
Bytes uefFloatGap(float seconds);
// 0x0117: the baud rate.
Bytes uefBaud(std::uint16_t baud);
// A chunk of text, ended by a 0x00.
Bytes uefText(std::uint16_t id, std::string_view text);

// data as one gzip stream, with fileName in its header when there is one.
Bytes gzipped(const Bytes& data, std::string_view fileName = {});
// data and then zeros bytes of 0x00, as one gzip stream: a few kilobytes
// for many megabytes.
Bytes gzippedWithZeros(const Bytes& data, std::uint64_t zeros);

// A block of the Acorn cassette filing system as a 0x0100 chunk's bytes:
// the sync byte 0x2A, the file name and its 0x00, load and execution
// addresses, the block number, the data's length, the flag (0x80 on the
// last block), four spare bytes, the header's CRC, the data and their CRC.
Bytes acornBlock(std::string_view fileName, std::uint16_t number, const Bytes& data, bool last);

// A tape of files of 32 blocks of 256 random bytes (a lead tone of 5 s
// before each file, a tone of 0.625 s between blocks, a gap of 1 s between
// files), lasting at least seconds and at most one file more: for
// benchmarks.
Bytes longUefTape(std::uint32_t seconds);

} // namespace test_support

#endif
