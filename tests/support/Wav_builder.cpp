#include "tests/support/Wav_builder.h"

namespace test_support {

namespace {

// Bits per byte.
constexpr unsigned bitsPerByte = 8;
// Format tag of PCM samples.
constexpr std::uint16_t pcmFormat = 1;
// The form type's 4 bytes, counted in the RIFF length.
constexpr std::uint32_t formTypeSize = 4;

} // namespace

Bytes claimingChunk(std::string_view tag, std::uint32_t length, const Bytes& body) {
  return Bytes(tag.begin(), tag.end()) + le32(length) + body;
}

Bytes chunk(std::string_view tag, const Bytes& body) {
  return claimingChunk(tag, static_cast<std::uint32_t>(body.size()), body);
}

Bytes fmtBody(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
              std::uint16_t bits) {
  const std::uint32_t frameBytes = std::uint32_t{channels} * std::uint32_t{bits} / bitsPerByte;
  return le16(format) + le16(channels) + le32(rate) + le32(rate * frameBytes) +
         le16(static_cast<std::uint16_t>(frameBytes)) + le16(bits);
}

Bytes fmtChunk(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  return chunk("fmt ", fmtBody(pcmFormat, channels, rate, bits));
}

Bytes riffFile(const Bytes& chunks) {
  constexpr std::string_view riff = "RIFF";
  constexpr std::string_view wave = "WAVE";
  return Bytes(riff.begin(), riff.end()) +
         le32(static_cast<std::uint32_t>(chunks.size()) + formTypeSize) +
         Bytes(wave.begin(), wave.end()) + chunks;
}

Bytes writtenHeader(std::uint32_t rate, std::uint32_t count, std::uint16_t channels) {
  // The RIFF length counts the form type, the "fmt " chunk and the data
  // chunk's own header on top of the samples, in 32 bits.
  constexpr std::uint32_t headerBytesCounted = 36;
  constexpr std::string_view riff = "RIFF";
  constexpr std::string_view wave = "WAVE";
  const std::uint32_t bytes = count * channels;
  return Bytes(riff.begin(), riff.end()) + le32(bytes + headerBytesCounted) +
         Bytes(wave.begin(), wave.end()) + fmtChunk(rate, channels) +
         claimingChunk("data", bytes);
}

} // namespace test_support
