#include "tests/support/Csw_decoder.h"

#include <algorithm>
#include <array>

#include <zlib.h>

#include "tests/support/Csw_builder.h"
#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

// Bytes inflated at a time.
constexpr std::size_t inflateBlock = 16384;
// Length bytes after the 0 of a long pulse.
constexpr std::size_t longPulseLengthBytes = 4;

// The RLE bytes of the data: the bytes themselves, or for Z-RLE what they
// inflate to up to the end of the zlib stream or of the file, or to just
// past limit.
Bytes rleBytes(const std::uint8_t* data, std::size_t size, std::size_t limit,
               DecodedPulses& decoded) {
  const std::size_t start = std::min(size, cswHeaderSize + data[cswExtensionLengthOffset]);
  if (data[cswCompressionOffset] != cswZrle) {
    return Bytes(data + start, data + size);
  }
  Bytes inflated;
  if (start == size) {
    return inflated;
  }
  // zlib takes its input through a pointer to non-constant bytes.
  Bytes compressed(data + start, data + size);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    decoded.damaged = true;
    return inflated;
  }
  stream.next_in = compressed.data();
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::array<std::uint8_t, inflateBlock> block{};
  int result = Z_OK;
  // A call that filled the block may hold output back after taking all the
  // input: the loop asks again until a call leaves room.
  while (result == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0) &&
         inflated.size() <= limit) {
    stream.next_out = block.data();
    stream.avail_out = static_cast<uInt>(block.size());
    result = inflate(&stream, Z_NO_FLUSH);
    inflated.insert(inflated.end(), block.begin(),
                    block.begin() + static_cast<std::ptrdiff_t>(block.size() - stream.avail_out));
  }
  inflateEnd(&stream);
  decoded.tooLarge = inflated.size() > limit;
  // Z_BUF_ERROR, or Z_OK with the input taken: the input ended without the
  // stream's end, a cut stream.
  decoded.damaged = result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR;
  decoded.streamCut = !decoded.damaged && !decoded.tooLarge && result != Z_STREAM_END;
  return inflated;
}

} // namespace

DecodedPulses decodeCswPulses(const std::uint8_t* data, std::size_t size,
                              std::size_t inflateLimit) {
  DecodedPulses decoded;
  const Bytes rle = rleBytes(data, size, inflateLimit, decoded);
  if (decoded.tooLarge) {
    return decoded;
  }
  for (std::size_t at = 0; at < rle.size();) {
    if (rle[at] != 0) {
      decoded.pulses.push_back(rle[at++]);
      continue;
    }
    if (rle.size() - at <= longPulseLengthBytes) {
      decoded.cut = true;
      break;
    }
    const std::uint32_t pulse = le32At(rle, at + 1);
    at += 1 + longPulseLengthBytes;
    if (pulse == 0) {
      decoded.endedByZero = true;
      decoded.zeroEndsData = data[cswCompressionOffset] == cswZrle && at == rle.size();
      break;
    }
    decoded.pulses.push_back(pulse);
  }
  return decoded;
}

bool inflatesBeyond(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  if (size <= cswHeaderSize || data[cswCompressionOffset] != cswZrle) {
    return false;
  }
  DecodedPulses decoded;
  rleBytes(data, size, limit, decoded);
  return decoded.tooLarge;
}

} // namespace test_support
