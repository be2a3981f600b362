// Whether the WAV files load: tapes of ROM-format blocks, as CSW files and
// as TAP, TZX and PZX files, are converted and read back by an independent
// decoder (audio2tape), with both its triggers, both polarities and after a
// band-limited, noisy audio chain, and every block's bytes are compared with
// the tape's. Each sample rate is a test of
// its own, so that ctest runs them side by side.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Decoder_round_trip.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::RomTape;
using test_support::Trigger;
using test_support::operator+;
namespace driver = MainProgram_ns;

constexpr std::uint8_t startsHighFlag = 0x01;

// Which blocks came back, as "1 2 -" for three blocks of which the last did not.
std::string blocksBack(const test_support::RoundTrip& trip) {
  std::string text;
  for (std::size_t i = 0; i < trip.cameBack.size(); ++i) {
    text += (i == 0 ? "" : " ") + (trip.cameBack[i] ? std::to_string(i + 1) : std::string("-"));
  }
  return text;
}

// One WAV file of a test tape at the rate of the test.
struct Converted {
  const RomTape* tape; // the tape it was made of
  bool high;           // whether its signal starts high
  fs::path wav;        // the WAV file
  fs::path csw;        // the CSW file it was made of (RLE)
};

// The edges the report on input counts as lost in the default rendering.
std::uint32_t reportedLostEdges(const fs::path& input) {
  const TapeReport report = describeTape(input.string(), false);
  return report.data ? report.data->lostEdges : 0;
}

class LoadingTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
  void SetUp() override {
    if (test_support::findProgram(test_support::decoderProgram).empty()) {
      GTEST_SKIP() << "audio2tape is not installed (Debian package fuse-emulator-utils): the "
                      "decoder round trip cannot run";
    }
    tapes = test_support::romTestTapes(GetParam());
  }
  void TearDown() override { driver::keepEdges(false); }

  // Every test tape in both polarities, as RLE and as Z-RLE, converted in
  // the rendering chosen; the two compressions must give the same WAV file.
  std::vector<Converted> convertAll(bool keepEdges) {
    std::vector<Converted> converted;
    for (std::size_t t = 0; t < tapes.size(); ++t) {
      for (const bool high : {true, false}) {
        const std::string name = "tape" + std::to_string(t) + (high ? "-high" : "-low");
        std::vector<Bytes> wavs;
        fs::path rle;
        for (const std::uint8_t compression : {test_support::cswRle, test_support::cswZrle}) {
          test_support::CswHeader header;
          header.sampleRate = GetParam();
          header.compression = compression;
          header.flags = high ? startsHighFlag : 0;
          const std::string input =
              dir.write(name + (compression == test_support::cswRle ? "-rle" : "-zrle") + ".csw",
                        test_support::buildCsw(header, tapes[t].pulses));
          driver::keepEdges(keepEdges);
          driver::loadPulses(input);
          driver::createOutput(input);
          driver::synthesiseSineWaves(false);
          driver::closeOutput();
          wavs.push_back(test_support::readBytes(driver::outputFileName(input)));
          if (compression == test_support::cswRle) {
            rle = input;
          }
        }
        EXPECT_EQ(wavs[0], wavs[1]) << tapes[t].name << ": RLE and Z-RLE give other WAV files";
        converted.push_back({&tapes[t], high, dir.write(name + ".wav", wavs[0]), rle});
      }
    }
    return converted;
  }

  // The trace naming one decoding.
  static std::string described(const Converted& wav, Trigger trigger) {
    return wav.tape->name + ", starting " + (wav.high ? "high" : "low") + ", " +
           std::string(test_support::triggerName(trigger)) + " trigger";
  }

  std::vector<RomTape> tapes;
  test_support::TempDir dir;
};

TEST_P(LoadingTest, EveryBlockComesBackWhenTheEdgesAreKept) {
  for (const Converted& wav : convertAll(true)) {
    for (const Trigger trigger : {Trigger::schmitt, Trigger::simple}) {
      SCOPED_TRACE(described(wav, trigger));
      const auto trip = test_support::decodeRoundTrip(wav.wav, wav.tape->blocks, trigger);
      ASSERT_EQ(trip.error, "");
      EXPECT_TRUE(trip.allBack()) << "blocks back: " << blocksBack(trip);
    }
  }
}

TEST_P(LoadingTest, EveryBlockComesBackThroughANoisyBandLimitedChain) {
  for (const Converted& wav : convertAll(true)) {
    SCOPED_TRACE(described(wav, Trigger::schmitt) + ", noisy chain");
    const fs::path noisy = fs::path(wav.wav).replace_extension(".noisy.wav");
    ASSERT_EQ(test_support::bandLimitedNoisyCopy(wav.wav, noisy), "");
    const auto trip = test_support::decodeRoundTrip(noisy, wav.tape->blocks, Trigger::schmitt);
    ASSERT_EQ(trip.error, "");
    EXPECT_TRUE(trip.allBack()) << "blocks back: " << blocksBack(trip);
  }
}

// The default rendering turns the edge before each pause, and the last
// edge of a tape, into a return to the rest level: the Schmitt trigger
// never sees it, and loses the last bit of every block; the report counts
// one lost edge for each block it loses. What the zero-level trigger reads
// depends on the polarity; it is recorded.
TEST_P(LoadingTest, TheDefaultRenderingLosesTheLastEdgeOfEveryBlock) {
  for (const Converted& wav : convertAll(false)) {
    for (const Trigger trigger : {Trigger::schmitt, Trigger::simple}) {
      SCOPED_TRACE(described(wav, trigger));
      const auto trip = test_support::decodeRoundTrip(wav.wav, wav.tape->blocks, trigger);
      ASSERT_EQ(trip.error, "");
      RecordProperty(described(wav, trigger), blocksBack(trip));
      if (trigger == Trigger::schmitt) {
        EXPECT_EQ(trip.blocksBack(), 0U) << "blocks back: " << blocksBack(trip);
        EXPECT_EQ(reportedLostEdges(wav.csw), trip.cameBack.size() - trip.blocksBack());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, LoadingTest, ::testing::Values(22050U, 44100U, 48000U, 96000U),
                         [](const ::testing::TestParamInfo<std::uint32_t>& rate) {
                           return "Hz" + std::to_string(rate.param);
                         });

// The blocks of the test tapes as TAP, TZX and PZX files, each block with
// the ROM's timings and 1000 ms of pause, converted at the rate of the test.
struct TapeImage {
  std::string name; // its format and tape
  std::string file; // the file
  const RomTape* tape;
};

class TapeImageLoadingTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
  void SetUp() override {
    if (test_support::findProgram(test_support::decoderProgram).empty()) {
      GTEST_SKIP() << "audio2tape is not installed (Debian package fuse-emulator-utils): the "
                      "decoder round trip cannot run";
    }
    driver::chooseRate(GetParam());
    tapes = test_support::romTestTapes(GetParam());
    for (std::size_t t = 0; t < tapes.size(); ++t) {
      for (const test_support::RomTapeImage& image : test_support::romTestImages(tapes[t])) {
        images.push_back({image.format + ", " + tapes[t].name,
                          dir.write("tape" + std::to_string(t) + image.extension, image.file),
                          &tapes[t]});
      }
    }
  }
  void TearDown() override {
    driver::keepEdges(false);
    driver::chooseRate(std::nullopt);
  }

  // The WAV file of image in the rendering chosen, negated or not.
  fs::path convert(const TapeImage& image, bool keepEdges, bool negate) {
    driver::keepEdges(keepEdges);
    driver::loadPulses(image.file);
    driver::createOutput(image.file);
    driver::synthesiseSineWaves(negate);
    driver::closeOutput();
    const fs::path wav = fs::path(image.file).replace_extension(
        std::string(negate ? ".negated" : "") + (keepEdges ? ".kept" : "") + ".wav");
    fs::rename(driver::outputFileName(image.file), wav);
    return wav;
  }

  std::vector<RomTape> tapes;
  std::vector<TapeImage> images;
  test_support::TempDir dir;
};

// With every edge kept, every block of every format comes back under both
// triggers, the signal as it is and negated.
TEST_P(TapeImageLoadingTest, EveryBlockOfEveryFormatComesBackWhenTheEdgesAreKept) {
  for (const TapeImage& image : images) {
    for (const bool negate : {false, true}) {
      const fs::path wav = convert(image, true, negate);
      for (const Trigger trigger : {Trigger::schmitt, Trigger::simple}) {
        SCOPED_TRACE(image.name + (negate ? ", negated, " : ", ") +
                     std::string(test_support::triggerName(trigger)) + " trigger");
        const auto trip = test_support::decodeRoundTrip(wav, image.tape->blocks, trigger);
        ASSERT_EQ(trip.error, "");
        EXPECT_TRUE(trip.allBack()) << "blocks back: " << blocksBack(trip);
      }
    }
  }
}

// The default rendering of the same files: the 1 ms before each pause is a
// half-wave that keeps the edge of the last bit, so every block comes back,
// and the report counts no edge lost. What comes back is recorded.
TEST_P(TapeImageLoadingTest, TheDefaultRenderingIsRecorded) {
  for (const TapeImage& image : images) {
    EXPECT_EQ(reportedLostEdges(image.file), 0U) << image.name;
    for (const bool negate : {false, true}) {
      const fs::path wav = convert(image, false, negate);
      for (const Trigger trigger : {Trigger::schmitt, Trigger::simple}) {
        const std::string name = image.name + (negate ? ", negated, " : ", ") +
                                 std::string(test_support::triggerName(trigger)) + " trigger";
        const auto trip = test_support::decodeRoundTrip(wav, image.tape->blocks, trigger);
        ASSERT_EQ(trip.error, "") << name;
        RecordProperty(name, blocksBack(trip));
        EXPECT_TRUE(trip.allBack()) << name << ": blocks back: " << blocksBack(trip);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, TapeImageLoadingTest,
                         ::testing::Values(22050U, 44100U, 48000U, 96000U),
                         [](const ::testing::TestParamInfo<std::uint32_t>& rate) {
                           return "Hz" + std::to_string(rate.param);
                         });

} // namespace
