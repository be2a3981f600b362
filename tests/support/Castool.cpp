/*
 * Has castool convert a tape held in memory and boils its WAV output down to a sample rate and
 * runs of equal level. castoolSignal writes the tape to a temporary folder, runs the command
 * through the shell, then walks the chunks of the result in file order. The rate comes from "fmt "
 * and the stretches from "data", where the walk ends. Only the sign of a sample counts, so
 * amplitude is lost.
 */
#include "tests/support/Castool.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Test_support.h"

namespace test_support {

namespace {

// The layout of the WAV files castool writes: a RIFF header, a "fmt "
// chunk, then chunks up to "data".
constexpr std::size_t riffHeaderSize = 12;
constexpr std::size_t chunkHeaderSize = 8;
constexpr std::size_t rateOffset = 4;  // in the "fmt " body
constexpr std::size_t bitsOffset = 14; // in the "fmt " body
constexpr std::uint32_t sampleBits = 16;
constexpr std::size_t sampleBytes = 2;

// Whether the four bytes at offset of bytes are the tag.
bool tagAt(const Bytes& bytes, std::size_t offset, std::string_view tag) {
  // The size test comes first because std::equal would otherwise read past the end of bytes.
  return bytes.size() >= offset + tag.size() &&
         std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

bool castoolInstalled() { return std::system("command -v castool >/dev/null 2>&1") == 0; }

std::optional<CastoolSignal> castoolSignal(const Bytes& tape, std::string_view extension,
                                           std::string_view format) {
  TempDir dir;
  const std::string in = dir.write("tape" + std::string(extension), tape);
  const std::string out = dir.file("tape.wav");
  const std::string command =
      "castool convert " + std::string(format) + " '" + in + "' '" + out + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    return std::nullopt;
  }
  const Bytes wav = readBytes(out);
  CastoolSignal signal;
  for (std::size_t at = riffHeaderSize; at + chunkHeaderSize <= wav.size();) {
    const std::uint32_t size = le32At(wav, at + 4);
    const std::size_t body = at + chunkHeaderSize;
    if (tagAt(wav, at, "fmt ")) {
      signal.rate = le32At(wav, body + rateOffset);
      EXPECT_EQ(littleEndianAt(wav, body + bitsOffset, 2), sampleBits);
    } else if (tagAt(wav, at, "data")) {
      // The loop is bounded by the chunk's declared size and by the file's real end, so a size
      // larger than the file reads nothing beyond it.
      for (std::size_t i = body; i + sampleBytes <= body + size && i + sampleBytes <= wav.size();
           i += sampleBytes) {
        const auto sample = static_cast<std::int16_t>(littleEndianAt(wav, i, sampleBytes));
        const int level = sample < 0 ? -1 : sample > 0 ? 1 : 0;
        // A sample at the level of the last stretch lengthens it: 5, 9, -3, 0 become (2, 1), (1,
        // -1), (1, 0).
        if (!signal.stretches.empty() && signal.stretches.back().second == level) {
          ++signal.stretches.back().first;
        } else {
          signal.stretches.emplace_back(1, level);
        }
      }
      break;
    }
    at = body + size;
  }
  return signal;
}

} // namespace test_support
