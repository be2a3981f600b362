#ifndef SINUVANE_TESTS_SUPPORT_CSW_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_CSW_BUILDER_H

// Builds CSW files byte by byte for tests, benchmarks and tools. Written
// from the file layout alone, independent of the reader, and free of any
// test framework. Every field can be given a value the reader must refuse.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// Compression type byte of RLE pulse data.
inline constexpr std::uint8_t cswRle = 1;
// Compression type byte of Z-RLE (zlib-compressed RLE) pulse data.
inline constexpr std::uint8_t cswZrle = 2;
// zlib level meaning "the library's default".
inline constexpr int zlibDefaultLevel = -1;
// zlib level of the smallest output.
inline constexpr int zlibBestLevel = 9;
// zlib level that writes stored (uncompressed) blocks.
inline constexpr int zlibStoredLevel = 0;
// Size of the fixed part of a version 2 header; the extension follows it.
inline constexpr std::size_t cswHeaderSize = 52;
// Offsets of the header fields that the checks of built files look at.
inline constexpr std::size_t cswSampleRateOffset = 25;      // sample rate, 4 bytes
inline constexpr std::size_t cswPulseTotalOffset = 29;      // declared pulse total, 4 bytes
inline constexpr std::size_t cswCompressionOffset = 33;     // compression type
inline constexpr std::size_t cswFlagsOffset = 34;           // flags
inline constexpr std::size_t cswExtensionLengthOffset = 35; // header-extension length
inline constexpr std::size_t cswApplicationEnd = 52;        // one past the application text
// Flags bit 0: the signal starts high.
inline constexpr std::uint8_t cswFlagStartsHigh = 0x01;

// Every field of a CSW version 2 header as the builder writes it.
struct CswHeader {
  // The first 22 bytes; written as given, cut or padded with zeros to 22.
  std::string signature = "Compressed Square Wave";
  // Byte after the signature.
  std::uint8_t terminator = 0x1A;
  // Major version byte.
  std::uint8_t major = 2;
  // Minor version byte.
  std::uint8_t minor = 0;
  // Samples per second.
  std::uint32_t sampleRate = 44100;
  // Declared pulse total; unset means the number of pulses really written.
  std::optional<std::uint32_t> totalPulses;
  // Compression type byte: cswRle, cswZrle, or anything else.
  std::uint8_t compression = cswRle;
  // Flags byte.
  std::uint8_t flags = 0;
  // Header-extension length byte; unset means extension.size().
  std::optional<std::uint8_t> extensionLength;
  // The raw header-extension bytes (entry count, entries).
  Bytes extension;
  // Encoding application text, cut or padded with zeros to 16 bytes.
  std::string application = "Sinuvane tests";

  // Named variants: a copy of this header with the fields named changed.
  // Z-RLE pulse data.
  CswHeader zrle() const;
  // The pulse total declared.
  CswHeader declaring(std::uint32_t total) const;
  // The version bytes.
  CswHeader withVersion(std::uint8_t majorVersion, std::uint8_t minorVersion) const;
  // The sample rate.
  CswHeader withRate(std::uint32_t rate) const;
  // The compression type byte.
  CswHeader withCompression(std::uint8_t type) const;
  // The flags byte.
  CswHeader withFlags(std::uint8_t bits) const;
  // The header-extension bytes, its length byte counting them.
  CswHeader withExtension(Bytes bytes) const;
  // A header-extension length byte that need not fit the extension.
  CswHeader withExtensionLength(std::uint8_t length) const;
};

// RLE encoding: 1..255 as one byte, every other length (0 included) as 00
// followed by the four length bytes, little-endian.
Bytes encodeRle(const std::vector<std::uint32_t>& pulses);

// The zlib stream (header, deflate data, Adler-32) of data, at level 0..9
// or zlibDefaultLevel.
Bytes zlibCompress(const Bytes& data, int level = zlibDefaultLevel);

// The header bytes alone (52 + extension); an unset total becomes
// realPulseCount.
Bytes cswHeaderBytes(const CswHeader& header, std::uint32_t realPulseCount);

// Size of a version 1 header, after which its RLE data begin.
inline constexpr std::size_t cswVersionOneHeaderSize = 32;

// Every field of a version 1 header, each of which a test may set to a
// value a reader must refuse.
struct CswVersionOneHeader {
  std::uint8_t minor = 1;           // minor version: 0 or 1
  std::uint16_t sampleRate = 44100; // samples per second
  std::uint8_t compression = cswRle; // compression type: RLE only
  std::uint8_t flags = 0;           // bit 0 initial polarity, the others 0
};

// A version 1 file: its 32-byte header (reserved bytes 0), then data.
Bytes buildCswVersionOne(const CswVersionOneHeader& header, const Bytes& data);

// The zlib stream of count copies of byte, compressed piece by piece so that
// the inflated bytes are never held in memory: with a large count, a small
// stream that inflates to a huge one (a zip bomb).
Bytes zlibOfRepeatedByte(std::uint8_t byte, std::uint64_t count, int level = zlibBestLevel);

// A whole file of the pulses, RLE-encoded, and zlib-compressed when the
// header's compression type is cswZrle (any other type writes RLE).
Bytes buildCsw(const CswHeader& header, const std::vector<std::uint32_t>& pulses);

// A whole file whose pulse data are the given bytes, written as they stand
// (for broken data); an unset total becomes pulseCount.
Bytes buildCswWithData(const CswHeader& header, const Bytes& pulseData,
                       std::uint32_t pulseCount = 0);

// bytes without their last count bytes (all of them when count is larger).
Bytes truncated(Bytes bytes, std::size_t count);

} // namespace test_support

#endif
