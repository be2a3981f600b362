#include "tests/support/Castool.h"

#include <cstdlib>
#include <string>

#include "tests/support/Test_plumbing.h"
#include "tests/support/Test_support.h"

namespace test_support {

namespace {

// The WAV header's fields and its chunks.
constexpr std::size_t riffHeader = 12;
constexpr std::size_t chunkHeader = 8;
constexpr std::size_t rateOffset = 4;
constexpr std::size_t bitsOffset = 14;
constexpr std::uint32_t sixteenBits = 16;
constexpr unsigned byteShift = 8;

// The sign of a 16-bit sample stored at bytes[at], low byte first.
int signAt(const Bytes& bytes, std::size_t at) {
  const auto value = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << byteShift)));
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

} // namespace

bool castoolInstalled() { return std::system("command -v castool >/dev/null 2>&1") == 0; }

CastoolWave castoolConvert(std::string_view format, const Bytes& tape, std::string_view extension) {
  TempDir dir;
  const std::string in = dir.write("tape" + std::string(extension), tape);
  const std::string out = dir.file("tape.wav");
  const std::string command =
      "castool convert " + std::string(format) + " '" + in + "' '" + out + "' >/dev/null 2>&1";
  CastoolWave wave;
  if (std::system(command.c_str()) != 0) {
    return wave;
  }
  const Bytes wav = readBytes(out);
  // The chunks after the RIFF header: the format's rate and sample size,
  // then the samples.
  std::uint32_t bits = 0;
  for (std::size_t at = riffHeader; at + chunkHeader <= wav.size();) {
    const std::string tag(wav.begin() + static_cast<std::ptrdiff_t>(at),
                          wav.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::uint32_t size = le32At(wav, at + 4);
    const std::size_t body = at + chunkHeader;
    if (tag == "fmt ") {
      wave.rate = le32At(wav, body + rateOffset);
      bits = wav[body + bitsOffset];
    } else if (tag == "data" && bits == sixteenBits) {
      const std::size_t end = std::min<std::size_t>(wav.size(), body + size);
      for (std::size_t sample = body; sample + 1 < end; sample += 2) {
        const int sign = signAt(wav, sample);
        if (wave.runs.empty() || wave.runs.back().sign != sign) {
          wave.runs.push_back(SignRun{sign, 0});
        }
        ++wave.runs.back().samples;
        ++wave.samples;
      }
      wave.converted = true;
    }
    at = body + size + (size % 2);
  }
  return wave;
}

} // namespace test_support
