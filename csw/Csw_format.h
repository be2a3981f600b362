#ifndef SINUVANE_CSW_CSW_FORMAT_H
#define SINUVANE_CSW_CSW_FORMAT_H

// Magic values and layout of a CSW file ("Compressed Square Wave"), major
// version 2. Every multi-byte number is unsigned little-endian and is read
// one byte at a time.
//
//   offset  size  field
//   0x00    22    signature "Compressed Square Wave", no terminating zero
//   0x16     1    terminator 0x1A
//   0x17     1    major version (only 2 is read)
//   0x18     1    minor version (any)
//   0x19     4    sample rate in samples per second, not 0
//   0x1D     4    total number of pulses in the data
//   0x21     1    compression type: 1 RLE, 2 Z-RLE
//   0x22     1    flags: bit 0 initial polarity; bits 1-7 0 in version 2.00
//   0x23     1    header-extension length HDR
//   0x24    16    encoding application text
//   0x34   HDR    header extension: entry count, then entries of
//                 type (1 byte), data length L (1 byte), L data bytes
//   0x34+HDR      pulse data to the end of the file
//
// Major version 1 (minor 0 or 1), read only when asked for, has a shorter
// header and no pulse total: the total is the pulses found.
//
//   offset  size  field
//   0x00    22    signature, as above
//   0x16     1    terminator 0x1A
//   0x17     1    major version 1
//   0x18     1    minor version 0 or 1
//   0x19     2    sample rate in samples per second, not 0
//   0x1B     1    compression type: 1 RLE only
//   0x1C     1    flags: bit 0 initial polarity; bits 1-7 0
//   0x1D     3    reserved
//   0x20          RLE pulse data to the end of the file

#include <cstddef>
#include <cstdint>
#include <string_view>

// The 22 signature bytes that open every CSW file.
inline constexpr std::string_view cswSignature{"Compressed Square Wave"};
// The byte that follows the signature.
inline constexpr std::uint8_t cswSignatureEnd = 0x1A;
// Size of each of the two work buffers of Z-RLE reading.
inline constexpr std::size_t cswBufferSize = 2048;
// Size of the fixed part of a version 2 header; the extension follows it.
inline constexpr std::int32_t headerSizeV2 = 52;

namespace csw_format {

// Number of bytes in the signature.
inline constexpr std::int32_t signatureSize = 22;
static_assert(cswSignature.size() == signatureSize);
// The only major version read by default.
inline constexpr std::uint8_t supportedMajorVersion = 2;
// The older major version, read when asked for.
inline constexpr std::uint8_t versionOneMajor = 1;
// The highest minor version of major version 1.
inline constexpr std::uint8_t versionOneLastMinor = 1;
// Bytes of a version 1 header's reserved field.
inline constexpr std::int32_t versionOneReservedSize = 3;
// Compression type of run-length pulse data.
inline constexpr std::uint8_t compressionRle = 1;
// Compression type of zlib-compressed run-length pulse data.
inline constexpr std::uint8_t compressionZrle = 2;
// Flags bit 0: the initial polarity.
inline constexpr std::uint8_t flagInitialPolarity = 0x01;
// Flags bit 2: admits one header-extension entry of type 2 (minor version > 0).
inline constexpr std::uint8_t flagBit2 = 0x04;
// Flags bits 1 to 7, which must be 0 in a version 2.00 file.
inline constexpr std::uint8_t flagsReservedInV200 = 0xFE;
// initialPolarity when flags bit 0 is clear.
inline constexpr std::uint8_t polarityBitClear = 1;
// initialPolarity when flags bit 0 is set.
inline constexpr std::uint8_t polarityBitSet = 2;
// Size of the encoding application field.
inline constexpr std::int32_t encodingApplicationSize = 16;
// Smallest header extension: entry count, one type and one length byte.
inline constexpr std::uint8_t minimumExtensionLength = 3;
// Bytes of an extension entry's own header (type and length).
inline constexpr std::uint8_t extensionEntryHeaderSize = 2;
// Extension entry type that is skipped and remembered.
inline constexpr std::uint8_t extensionEntryType1 = 1;
// Extension entry type whose data is kept.
inline constexpr std::uint8_t extensionEntryType2 = 2;
// Pulse byte that introduces a long pulse of four length bytes.
inline constexpr std::uint8_t longPulseMarker = 0;
// Number of length bytes of a long pulse.
inline constexpr int longPulseLengthBytes = 4;

} // namespace csw_format

#endif
