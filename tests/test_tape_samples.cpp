// The tape deck's samples: drawn from the pulse list in pieces of any size,
// and from any place sought, they are the samples of the WAV file the
// conversion writes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "playback/Tape_samples.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace {

namespace driver = MainProgram_ns;
using test_support::Bytes;

constexpr std::size_t wavHeaderSize = 44;
constexpr std::uint8_t silence = 0x80;

// The samples of the WAV file the driver writes of input, and the deck's
// samples of the same load.
struct Conversion {
  std::vector<std::int8_t> wav;                  // the WAV file's samples
  std::vector<std::uint32_t> pulses;             // the pulses loaded
  bool firstPositive = false;                    // the first pulse's side
  driver::Rendering rendering;                   // the rate and the rendering
};

Conversion convert(const std::string& input, bool negate, bool keepEdges) {
  driver::keepEdges(keepEdges);
  driver::loadPulses(input);
  driver::createOutput(input);
  driver::synthesiseSineWaves(negate);
  driver::closeOutput();
  driver::keepEdges(false);
  Conversion conversion;
  const Bytes bytes = test_support::readBytes(driver::outputFileName(input));
  for (std::size_t at = wavHeaderSize; at < bytes.size(); ++at) {
    conversion.wav.push_back(static_cast<std::int8_t>(bytes[at] - silence));
  }
  conversion.pulses = driver::loadedPulses();
  conversion.firstPositive = driver::lastLoad().startsHigh != negate;
  conversion.rendering = driver::Rendering{driver::loadedSampleRate(), keepEdges};
  return conversion;
}

// Every sample of samples from where it stands, in pieces of piece.
std::vector<std::int8_t> drawnInPieces(Playback_ns::TapeSamples& samples, std::size_t piece) {
  std::vector<std::int8_t> drawn;
  std::vector<std::int8_t> buffer(piece);
  for (std::size_t got = samples.draw(buffer); got > 0; got = samples.draw(buffer)) {
    drawn.insert(drawn.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return drawn;
}

TEST(TapeSamplesTest, TheDeckDrawsTheSamplesOfTheWavInPiecesOfAnySizeAndFromAnyPlace) {
  test_support::TempDir dir;
  const Bytes header = test_support::romHeaderBytes(0, "deck", 2, 10, 2);
  const Bytes data = test_support::romBlockBytes(0xFF, {0x12, 0x34});
  const std::string tzx = dir.write(
      "stop.tzx",
      test_support::TzxBuilder().standard(header, 100).pause(0).standard(data, 0).bytes());
  test_support::CswHeader cswHeader;
  cswHeader.sampleRate = 22050;
  const std::string csw = dir.write("pulses.csw", test_support::buildCsw(cswHeader, {3, 500, 7, 9}));
  for (const std::string& input : {tzx, csw}) {
    for (const bool negate : {false, true}) {
      for (const bool keepEdges : {false, true}) {
        SCOPED_TRACE(input + (negate ? ", negated" : "") + (keepEdges ? ", keeping edges" : ""));
        const Conversion conversion = convert(input, negate, keepEdges);
        Playback_ns::TapeSamples samples(conversion.pulses, conversion.firstPositive,
                                         conversion.rendering);
        ASSERT_EQ(samples.length(), conversion.wav.size());
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
          SCOPED_TRACE("pieces of " + std::to_string(piece));
          samples.seek(0);
          EXPECT_EQ(drawnInPieces(samples, piece), conversion.wav);
        }
        // From places inside pulses, forward and back, and the end.
        for (const std::uint64_t place : {conversion.wav.size() / 2, std::size_t{1},
                                          conversion.wav.size() - 1, conversion.wav.size()}) {
          SCOPED_TRACE("from sample " + std::to_string(place));
          samples.seek(place);
          EXPECT_EQ(samples.position(), place);
          const std::vector<std::int8_t> rest(conversion.wav.begin() +
                                                  static_cast<std::ptrdiff_t>(place),
                                              conversion.wav.end());
          EXPECT_EQ(drawnInPieces(samples, 1000), rest);
        }
      }
    }
  }
}

} // namespace
