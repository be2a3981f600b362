/*
 * Writes CSW files of versions 1 and 2 from header structs and pulse lengths. For version 2,
 * buildCsw encodes the pulses as RLE, compresses them if the header asks for Z-RLE, and passes
 * them to buildCswWithData, which puts the header bytes in front. Header values are written
 * without being checked, so a test can declare a total, length or type that contradicts the data.
 * Only the zlib helpers throw, when the library reports an error.
 */
#include "tests/support/Csw_builder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <zlib.h>

#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

// Length of the signature field.
constexpr std::size_t signatureSize = 22;
// Length of the encoding application field.
constexpr std::size_t applicationSize = 16;
// Largest pulse held by a single RLE byte.
constexpr std::uint32_t largestShortPulse = 255;
// Bytes handed to deflate, and taken from it, at a time.
constexpr std::size_t deflatePieceSize = 64 * 1024;

// Appends value as four little-endian bytes.
void appendUInt32(Bytes& out, std::uint32_t value) {
  const Bytes number = le32(value);
  out.insert(out.end(), number.begin(), number.end());
}

// Appends text cut or padded with zeros to size bytes.
void appendField(Bytes& out, const std::string& text, std::size_t size) {
  // Runs over size, not text, so the field's width is fixed: the 14 characters of "Sinuvane tests"
  // get two zeros in a 16-byte field.
  for (std::size_t index = 0; index < size; ++index) {
    out.push_back(index < text.size() ? static_cast<std::uint8_t>(text[index]) : std::uint8_t{0});
  }
}

// header with change made to it.
template <class Change> CswHeader changed(CswHeader header, Change change) {
  // header came in by value, so the change touches a copy; the variants can be const and chained,
  // as in header.zrle().declaring(5).
  change(header);
  return header;
}

} // namespace

CswHeader CswHeader::zrle() const { return withCompression(cswZrle); }

CswHeader CswHeader::declaring(std::uint32_t total) const {
  return changed(*this, [&](CswHeader& header) { header.totalPulses = total; });
}

CswHeader CswHeader::withVersion(std::uint8_t majorVersion, std::uint8_t minorVersion) const {
  return changed(*this, [&](CswHeader& header) {
    header.major = majorVersion;
    header.minor = minorVersion;
  });
}

CswHeader CswHeader::withRate(std::uint32_t rate) const {
  return changed(*this, [&](CswHeader& header) { header.sampleRate = rate; });
}

CswHeader CswHeader::withCompression(std::uint8_t type) const {
  return changed(*this, [&](CswHeader& header) { header.compression = type; });
}

CswHeader CswHeader::withFlags(std::uint8_t bits) const {
  return changed(*this, [&](CswHeader& header) { header.flags = bits; });
}

CswHeader CswHeader::withExtension(Bytes bytes) const {
  return changed(*this, [&](CswHeader& header) { header.extension = std::move(bytes); });
}

CswHeader CswHeader::withExtensionLength(std::uint8_t length) const {
  return changed(*this, [&](CswHeader& header) { header.extensionLength = length; });
}

Bytes encodeRle(const std::vector<std::uint32_t>& pulses) {
  Bytes out;
  out.reserve(pulses.size() + pulses.size() / 4);
  for (const std::uint32_t pulse : pulses) {
    // A 0 byte announces a long pulse, so a pulse of length 0 can't be a single byte and takes the
    // long form too. 255 becomes FF, 256 becomes 00 00 01 00 00.
    if (pulse >= 1 && pulse <= largestShortPulse) {
      out.push_back(static_cast<std::uint8_t>(pulse));
    } else {
      out.push_back(0);
      appendUInt32(out, pulse);
    }
  }
  return out;
}

Bytes zlibCompress(const Bytes& data, int level) {
  // size starts as zlib's upper bound for the output, which makes out large enough at any level;
  // compress2 then replaces it with the real length, to which out is cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  out.resize(size);
  return out;
}

Bytes zlibOfRepeatedByte(std::uint8_t byte, std::uint64_t count, int level) {
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  Bytes piece(deflatePieceSize, byte);
  Bytes room(deflatePieceSize);
  Bytes out;
  std::uint64_t left = count;
  int result = Z_OK;
  do {
    // The minimum is taken in 64 bits before narrowing, so a huge count isn't cut. A count of
    // 150,000 is fed as 65,536, 65,536 and 18,928 bytes, all from the same unchanged piece.
    const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    left -= now;
    stream.next_in = piece.data();
    stream.avail_in = static_cast<uInt>(now);
    // Z_FINISH goes with the last piece only, as it ends the stream. With a count of 0 the outer
    // loop still runs once, giving a complete stream of no bytes.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // Everything given is taken before more is given.
    do {
      stream.next_out = room.data();
      stream.avail_out = static_cast<uInt>(room.size());
      // A full room may mean that more output is waiting, so the call is repeated until some space
      // is left over. Such a repeat can find nothing to do and return Z_BUF_ERROR, which is
      // harmless; hence only the final result is judged, after the loops.
      result = deflate(&stream, flush);
      out.insert(out.end(), room.begin(),
                 room.begin() + static_cast<std::ptrdiff_t>(room.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  } while (left > 0);
  // Frees zlib's state before the result is checked, so the throw below doesn't leak it.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("zlib compression failed");
  }
  return out;
}

Bytes cswHeaderBytes(const CswHeader& header, std::uint32_t realPulseCount) {
  Bytes out;
  out.reserve(cswHeaderSize + header.extension.size());
  appendField(out, header.signature, signatureSize);
  out.push_back(header.terminator);
  out.push_back(header.major);
  out.push_back(header.minor);
  appendUInt32(out, header.sampleRate);
  // An unset total takes the caller's count, while a set one is written even if it disagrees with
  // the data.
  appendUInt32(out, header.totalPulses.value_or(realPulseCount));
  out.push_back(header.compression);
  out.push_back(header.flags);
  out.push_back(
      header.extensionLength.value_or(static_cast<std::uint8_t>(header.extension.size())));
  appendField(out, header.application, applicationSize);
  out.insert(out.end(), header.extension.begin(), header.extension.end());
  return out;
}

Bytes buildCswVersionOne(const CswVersionOneHeader& header, const Bytes& data) {
  constexpr std::uint8_t versionOne = 1;
  constexpr std::size_t reservedSize = 3;
  constexpr unsigned bitsPerByte = 8;
  Bytes out;
  // The signature and terminator are taken from the defaults of the version 2 header, since both
  // versions begin alike. The fields add up to 22 + 1 + 2 + 2 + 1 + 1 + 3 = 32 bytes.
  appendField(out, CswHeader{}.signature, signatureSize);
  out.push_back(CswHeader{}.terminator);
  out.push_back(versionOne);
  out.push_back(header.minor);
  // The rate has only two bytes here, low byte first: 44100 (0xAC44) is written as 44 AC.
  out.push_back(static_cast<std::uint8_t>(header.sampleRate));
  out.push_back(static_cast<std::uint8_t>(header.sampleRate >> bitsPerByte));
  out.push_back(header.compression);
  out.push_back(header.flags);
  out.insert(out.end(), reservedSize, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes buildCsw(const CswHeader& header, const std::vector<std::uint32_t>& pulses) {
  const Bytes rle = encodeRle(pulses);
  // The count passed on is that of pulses, not of encoded bytes: a pulse of 300 takes five bytes
  // but counts once.
  return buildCswWithData(header, header.compression == cswZrle ? zlibCompress(rle) : rle,
                          static_cast<std::uint32_t>(pulses.size()));
}

Bytes buildCswWithData(const CswHeader& header, const Bytes& pulseData, std::uint32_t pulseCount) {
  Bytes out = cswHeaderBytes(header, pulseCount);
  out.insert(out.end(), pulseData.begin(), pulseData.end());
  return out;
}

Bytes truncated(Bytes bytes, std::size_t count) {
  // Capping count at the size keeps the unsigned subtraction from wrapping round to a huge length.
  bytes.resize(bytes.size() - std::min(count, bytes.size()));
  return bytes;
}

} // namespace test_support
