#include "tests/support/Wav_builder.h"

#include "tests/support/Test_support.h"

namespace test_support {

namespace {

// Bits per byte.
constexpr unsigned bitsPerByte = 8;
// Mask of the low byte.
constexpr std::uint32_t lowByte = 0xFF;
// Bytes of a 32-bit number.
constexpr int longWordBytes = 4;
// RIFF length of a written header without samples: "WAVE" and two chunks.
constexpr std::uint32_t headerRiffLength = 36;
// Bytes of the RIFF body before the chunks: the form type "WAVE".
constexpr std::uint32_t formTypeSize = 4;

} // namespace

Bytes le16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value & lowByte),
          static_cast<std::uint8_t>(value >> bitsPerByte)};
}

Bytes le32(std::uint32_t value) {
  Bytes bytes;
  for (int i = 0; i < longWordBytes; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value & lowByte));
    value >>= bitsPerByte;
  }
  return bytes;
}

Bytes operator+(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes claimingChunk(std::string_view tag, std::uint32_t length, const Bytes& body) {
  return bytesOf(tag) + le32(length) + body;
}

Bytes chunk(std::string_view tag, const Bytes& body) {
  return claimingChunk(tag, static_cast<std::uint32_t>(body.size()), body);
}

Bytes fmtBody(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
              std::uint16_t bits) {
  return le16(format) + le16(channels) + le32(rate) +
         le32(rate * std::uint32_t{channels} * std::uint32_t{bits} / bitsPerByte) +
         le16(static_cast<std::uint16_t>(channels * bits / bitsPerByte)) + le16(bits);
}

Bytes fmtChunk(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  return chunk("fmt ", fmtBody(1, channels, rate, bits));
}

Bytes riffFile(const Bytes& chunks) {
  return bytesOf("RIFF") + le32(static_cast<std::uint32_t>(chunks.size()) + formTypeSize) +
         bytesOf("WAVE") + chunks;
}

Bytes writtenHeader(std::uint32_t rate, std::uint32_t count) {
  return bytesOf("RIFF") + le32(count + headerRiffLength) + bytesOf("WAVE") + fmtChunk(rate) +
         claimingChunk("data", count);
}

} // namespace test_support
