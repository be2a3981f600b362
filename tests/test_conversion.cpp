// The conversion driver end to end: CSW files in, WAV files out, checked
// byte for byte, and every failure path with what it leaves behind.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "conversion/Mainprogram.h"
#include "sound/Sound_error.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Wav_builder.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::CswHeader;
using test_support::TempDir;
using test_support::operator+;
namespace driver = MainProgram_ns;

constexpr std::size_t wavHeaderSize = 44;
constexpr std::uint8_t silence = 0x80;
constexpr std::uint8_t polarityLow = 0x00;  // flags byte: the signal starts low
constexpr std::uint8_t polarityHigh = 0x01; // flags byte: the signal starts high

// A signed sample as the byte a WAV file stores.
std::uint8_t stored(int sample) { return static_cast<std::uint8_t>(sample + 128); }

std::vector<std::uint8_t> storedAll(const std::vector<int>& samples) {
  std::vector<std::uint8_t> bytes;
  for (const int sample : samples) {
    bytes.push_back(stored(sample));
  }
  return bytes;
}

// Runs the four steps of a conversion as the window does, and checks that
// the input is left exactly as it was, whatever happens.
class ConversionTest : public ::testing::Test {
protected:
  void SetUp() override {
    driver::registerProgressCallback([this] { ++progressCalls; });
    // A failed close leaves its stream flagged; closing again with nothing
    // open clears it, so every test starts from the program's first state.
    driver::closeOutput();
  }
  // Every conversion, failed or not, leaves its input as it was.
  void TearDown() override {
    driver::registerProgressCallback({});
    driver::keepEdges(false);
    driver::chooseStereoInverted(false);
    for (const auto& [path, bytes] : inputs) {
      EXPECT_EQ(test_support::readBytes(path), bytes) << path << " changed";
    }
  }

  // Writes a CSW file of the pulses and returns its path.
  std::string tape(const std::vector<std::uint32_t>& pulses, CswHeader header = {},
                   const std::string& name = "tape.csw") {
    Bytes bytes = test_support::buildCsw(header, pulses);
    const std::string path = dir.write(name, bytes);
    inputs[path] = std::move(bytes);
    return path;
  }

  void convert(const std::string& input, bool negate = false, bool keepEdges = false) {
    progressCalls = 0;
    driver::keepEdges(keepEdges);
    driver::loadPulses(input);
    driver::createOutput(input);
    driver::synthesiseSineWaves(negate);
    driver::closeOutput();
  }

  // The sample bytes of the WAV file beside input, after checking that its
  // header announces them.
  Bytes samplesOf(const std::string& input, std::uint32_t expectedRate = 44100) {
    const Bytes wav = test_support::readBytes(driver::outputFileName(input));
    EXPECT_GE(wav.size(), wavHeaderSize);
    if (wav.size() < wavHeaderSize) {
      return {};
    }
    EXPECT_EQ(test_support::le32At(wav, 24), expectedRate);
    EXPECT_EQ(test_support::le32At(wav, 40), wav.size() - wavHeaderSize) << "data length";
    EXPECT_EQ(test_support::le32At(wav, 4), wav.size() - 8) << "RIFF length";
    return Bytes(wav.begin() + wavHeaderSize, wav.end());
  }

  TempDir dir;
  int progressCalls = 0;
  std::map<std::string, Bytes> inputs; // every input written, as written
};

// ---------------------------------------------------------------- synthesis

TEST_F(ConversionTest, EveryLobeComesOutBitForBit) {
  struct Case {
    std::uint32_t n;
    std::vector<int> positive;
    std::vector<int> negative;
  };
  const std::vector<Case> cases{
      {1, {0}, {0}},
      {2, {0, 127}, {0, -128}},
      {4, {0, 90, 127, 90}, {0, -91, -128, -91}},
      {6, {0, 63, 110, 127, 110, 64}, {0, -64, -111, -128, -111, -65}},
      {10,
       {0, 39, 75, 103, 121, 127, 121, 103, 75, 39},
       {0, -40, -76, -104, -122, -128, -122, -104, -76, -40}},
      // Sample 15 is 64 while sample 3 is 63: only the pi of the synthesis
      // gives that; the double nearest to pi gives 63 for both.
      {18,
       {0, 22, 43, 63, 82, 97, 110, 119, 125, 127, 125, 119, 110, 97, 82, 64, 43, 22},
       {0, -23, -44, -64, -83, -98, -111, -120, -126, -128, -126, -120, -111, -98, -83, -65, -44,
        -23}},
  };
  for (const Case& c : cases) {
    for (const bool high : {true, false}) {
      SCOPED_TRACE("n = " + std::to_string(c.n) + (high ? ", positive" : ", negative"));
      CswHeader header;
      header.flags = high ? polarityHigh : polarityLow;
      const std::string input = tape({c.n}, header);
      convert(input);
      EXPECT_EQ(samplesOf(input), storedAll(high ? c.positive : c.negative));
    }
  }
}

TEST_F(ConversionTest, SidesAlternateAndNegateSwapsThem) {
  CswHeader header;
  header.flags = polarityHigh;
  const std::string input = tape({4, 4, 2}, header);
  convert(input);
  EXPECT_EQ(samplesOf(input), (Bytes{0x80, 0xDA, 0xFF, 0xDA, 0x80, 0x25, 0x00, 0x25, 0x80, 0xFF}));
  convert(input, true);
  EXPECT_EQ(samplesOf(input), (Bytes{0x80, 0x25, 0x00, 0x25, 0x80, 0xDA, 0xFF, 0xDA, 0x80, 0x00}));

  // A file starting low with negate on starts on the positive side.
  header.flags = polarityLow;
  const std::string low = tape({2, 2}, header, "low.csw");
  convert(low, true);
  EXPECT_EQ(samplesOf(low), (Bytes{0x80, 0xFF, 0x80, 0x00}));
}

TEST_F(ConversionTest, PulsesLongerThanRateOver220AreSilenceAndKeepTheirTurn) {
  CswHeader header;
  header.flags = polarityHigh;
  const std::string input = tape({200, 201, 2}, header);
  convert(input);
  const Bytes samples = samplesOf(input);
  ASSERT_EQ(samples.size(), 403U);
  EXPECT_EQ(samples[0], silence);
  EXPECT_EQ(samples[100], 0xFF) << "the middle of a 200-sample half-wave is its peak";
  EXPECT_EQ(Bytes(samples.begin() + 200, samples.begin() + 401), Bytes(201, silence));
  EXPECT_EQ(Bytes(samples.begin() + 401, samples.end()), (Bytes{0x80, 0xFF}))
      << "the pulse after the silence takes the positive side again";
}

TEST_F(ConversionTest, ARateBelow220WritesOnlySilence) {
  CswHeader header;
  header.sampleRate = 219;
  const std::string input = tape({4, 2, 3}, header);
  convert(input);
  EXPECT_EQ(samplesOf(input, 219), Bytes(9, silence));
}

TEST_F(ConversionTest, ATapeWithoutPulsesGivesAnEmptyWav) {
  for (const std::uint8_t compression : {test_support::cswRle, test_support::cswZrle}) {
    SCOPED_TRACE(compression);
    CswHeader header;
    header.compression = compression;
    const std::string input = tape({}, header);
    convert(input);
    EXPECT_TRUE(samplesOf(input).empty());
    EXPECT_EQ(progressCalls, 0);
  }
}

TEST_F(ConversionTest, ZrleAndRleGiveTheSameWav) {
  std::vector<std::uint32_t> pulses;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    pulses.push_back(1 + (i * 7919U) % 300U);
  }
  const std::string rle = tape(pulses, {}, "rle.csw");
  CswHeader zrleHeader;
  zrleHeader.compression = test_support::cswZrle;
  const std::string zrle = tape(pulses, zrleHeader, "zrle.csw");
  convert(rle);
  convert(zrle);
  EXPECT_EQ(samplesOf(rle), samplesOf(zrle));
}

// A long pulse of length 0 ends the pulses before the declared total is
// reached: every sample is written, then the count check refuses, and the
// output is removed; a WAV file of that name from before stays as it was.
TEST_F(ConversionTest, APulseTotalMismatchWritesAllSamplesThenFails) {
  CswHeader header;
  header.flags = polarityHigh;
  header.totalPulses = 3;
  const std::string input = tape({2, 0, 7}, header);
  const Bytes earlier{'o', 'l', 'd'};
  dir.write("tape.wav", earlier);
  driver::loadPulses(input);
  driver::createOutput(input);
  EXPECT_THROW_CODE(driver::synthesiseSineWaves(false), driver::DriverError::samplesIncorrect);
  EXPECT_FALSE(driver::fileCloseFailed());
  EXPECT_EQ(test_support::readBytes(dir.file("tape.wav")), earlier);
  EXPECT_EQ(dir.listing(), (test_support::Listing{"tape.csw", "tape.wav"}));
}

// ---------------------------------------------------------------- keeping edges

// One piece of an expected output: the samples a pulse of n samples gives
// on one side in the default rendering, or that many samples of silence.
struct Piece {
  std::uint32_t n;
  enum Kind { positive, negative, silent } kind;
};

// The samples of the pieces at rate, the lobes taken from the default
// rendering of one-pulse tapes (whose every sample the lobe test pins down).
class KeepEdgesTest : public ConversionTest {
protected:
  Bytes lobe(std::uint32_t n, bool positive, std::uint32_t rate) {
    CswHeader header;
    header.sampleRate = rate;
    header.flags = positive ? polarityHigh : polarityLow;
    const std::string input = tape({n}, header, "lobe.csw");
    convert(input);
    return samplesOf(input, rate);
  }
  Bytes expected(const std::vector<Piece>& pieces, std::uint32_t rate) {
    Bytes bytes;
    for (const Piece& piece : pieces) {
      const Bytes part = piece.kind == Piece::silent
                             ? Bytes(piece.n, silence)
                             : lobe(piece.n, piece.kind == Piece::positive, rate);
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
  }
};

TEST_F(KeepEdgesTest, APauseStartsWithAShortHalfWaveAndTheLastHalfWaveGetsAClosingOne) {
  using enum Piece::Kind;
  struct Case {
    const char* name;
    std::uint32_t rate;
    bool high;
    bool negate;
    std::vector<std::uint32_t> pulses;
    std::vector<Piece> samples;
  };
  // The edge's half-wave lasts rate / 1000 samples (at least 2); pulses
  // longer than rate / 220 are pauses.
  const std::vector<Case> cases{
      {"a pause after a positive half-wave, ending on a half-wave",
       44100,
       true,
       false,
       {10, 500, 10},
       {{10, positive}, {44, negative}, {456, silent}, {10, positive}, {44, negative}}},
      {"a pause after a negative half-wave, ending on the pause",
       44100,
       false,
       false,
       {10, 500},
       {{10, negative}, {44, positive}, {456, silent}}},
      {"negated",
       44100,
       true,
       true,
       {10, 500, 10},
       {{10, negative}, {44, positive}, {456, silent}, {10, negative}, {44, positive}}},
      {"a stored low start negated",
       44100,
       false,
       true,
       {20, 20},
       {{20, positive}, {20, negative}, {44, positive}}},
      {"11025 Hz", 11025, true, false, {50, 51}, {{50, positive}, {11, negative}, {40, silent}}},
      {"22050 Hz",
       22050,
       true,
       false,
       {100, 101, 3},
       {{100, positive}, {22, negative}, {79, silent}, {3, positive}, {22, negative}}},
      {"48000 Hz",
       48000,
       false,
       false,
       {218, 219, 218},
       {{218, negative}, {48, positive}, {171, silent}, {218, negative}, {48, positive}}},
      {"96000 Hz",
       96000,
       true,
       false,
       {436, 437, 437},
       {{436, positive}, {96, negative}, {341, silent}, {96, positive}, {341, silent}}},
      {"a tape of pauses only",
       44100,
       true,
       false,
       {300, 301},
       {{44, positive}, {256, silent}, {44, negative}, {257, silent}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CswHeader header;
    header.sampleRate = c.rate;
    header.flags = c.high ? polarityHigh : polarityLow;
    const std::string input = tape(c.pulses, header);
    const Bytes want = expected(c.samples, c.rate);
    convert(input, c.negate, true);
    EXPECT_EQ(samplesOf(input, c.rate), want);
  }
}

// Below 440 Hz the edge's 2 samples are as long as a pause can be short;
// below 220 Hz every pulse is a pause, and one of 1 sample is only its 0.
TEST_F(ConversionTest, KeptEdgesAtTheLowestRates) {
  struct Case {
    std::uint32_t rate;
    std::vector<std::uint32_t> pulses;
    Bytes samples;
  };
  const std::array cases{
      Case{219, {1, 3, 2}, {0x80, 0x80, 0x00, 0x80, 0x80, 0xFF}},
      Case{300, {5, 1}, {0x80, 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF}},
      Case{4000,
           {4, 30, 4},
           Bytes{0x80, 0xDA, 0xFF, 0xDA, 0x80, 0x25, 0x00, 0x25} + Bytes(26, silence) +
               Bytes{0x80, 0xDA, 0xFF, 0xDA, 0x80, 0x25, 0x00, 0x25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz");
    CswHeader header;
    header.sampleRate = c.rate;
    header.flags = polarityHigh;
    const std::string input = tape(c.pulses, header);
    convert(input, false, true);
    EXPECT_EQ(samplesOf(input, c.rate), c.samples);
  }
}

// The closing half-wave is no pulse: the progress steps, the count check
// and the tape without pulses are as in the default rendering.
TEST_F(ConversionTest, KeepingEdgesChangesNoProgressStepAndNoCountCheck) {
  for (const bool high : {true, false}) {
    SCOPED_TRACE(high ? "starting positive" : "starting negative");
    CswHeader header;
    header.flags = high ? polarityHigh : polarityLow;
    const std::string input = tape(std::vector<std::uint32_t>(1000, 3), header);
    convert(input);
    const int defaultCalls = progressCalls;
    convert(input, false, true);
    EXPECT_EQ(progressCalls, defaultCalls);
  }

  const std::string empty = tape({}, {}, "empty.csw");
  convert(empty, false, true);
  EXPECT_TRUE(samplesOf(empty).empty());

  CswHeader header;
  header.flags = polarityHigh;
  header.totalPulses = 3;
  const std::string cut = tape({2, 0, 7}, header, "cut.csw");
  driver::keepEdges(true);
  driver::loadPulses(cut);
  driver::createOutput(cut);
  EXPECT_THROW_CODE(driver::synthesiseSineWaves(false), driver::DriverError::samplesIncorrect);
  EXPECT_FALSE(fs::exists(dir.file("cut.wav"))) << "a failed conversion leaves no new file";
}

// The synthesis draws what the header counts, even when the setting
// changes between createOutput and the synthesis.
TEST_F(ConversionTest, TheSynthesisDrawsTheRenderingOfTheHeader) {
  CswHeader header;
  header.flags = polarityHigh;
  const std::string input = tape({2, 300}, header);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "header keeping edges" : "default header");
    driver::keepEdges(keep);
    driver::loadPulses(input);
    driver::createOutput(input);
    driver::keepEdges(!keep);
    driver::synthesiseSineWaves(false);
    driver::closeOutput();
    const Bytes samples = samplesOf(input);
    ASSERT_EQ(samples.size(), 302U);
    EXPECT_EQ(samples[2 + 22], keep ? 0x00 : silence) << "the peak of the edge's half-wave";
  }
}

// --stereo-inverted: each sample of the mono file, then its opposite, whose
// WAV byte is 256 - v, the lowest (0) becoming the highest (255); the
// header counts two bytes a frame.
TEST_F(ConversionTest, TheStereoFileHoldsEachSampleBesideItsOpposite) {
  // Half-waves that reach both extremes, silence, and a last sine pulse.
  const std::string input = tape({2, 4, 10, 300, 18, 7});
  for (const bool negate : {false, true}) {
    for (const bool keepEdges : {false, true}) {
      SCOPED_TRACE(std::string(negate ? "negated" : "as stored") +
                   (keepEdges ? ", keeping edges" : ""));
      convert(input, negate, keepEdges);
      const Bytes mono = test_support::readBytes(driver::outputFileName(input));
      const Bytes monoSamples(mono.begin() + wavHeaderSize, mono.end());
      driver::chooseStereoInverted(true);
      convert(input, negate, keepEdges);
      driver::chooseStereoInverted(false);
      EXPECT_EQ(driver::writtenSamples(), monoSamples.size()) << "the frames";
      const Bytes samples = samplesOf(input);
      const Bytes stereo = test_support::readBytes(driver::outputFileName(input));
      EXPECT_EQ(stereo[22], 2) << "channels";
      EXPECT_EQ(test_support::le32At(stereo, 28), 2U * 44100U) << "bytes per second";
      EXPECT_EQ(stereo[32], 2) << "block align";
      EXPECT_EQ(stereo[34], 8) << "bits per sample";
      ASSERT_EQ(samples.size(), 2 * monoSamples.size());
      bool lowestMet = false;
      for (std::size_t i = 0; i < monoSamples.size(); ++i) {
        const std::uint8_t v = monoSamples[i];
        lowestMet = lowestMet || v == 0;
        ASSERT_EQ(samples[2 * i], v) << "frame " << i;
        ASSERT_EQ(samples[2 * i + 1], v == 0 ? 255 : 256 - v) << "frame " << i;
      }
      EXPECT_TRUE(lowestMet);
    }
  }
}

TEST_F(ConversionTest, TheStereoFileCountsTwoBytesASampleInTheTooManySamplesCheck) {
  constexpr std::uint64_t largestByteCount = 4294967295U - 36U;
  constexpr std::uint64_t largestStereoCount = largestByteCount / 2;
  driver::TapeFacts facts;
  facts.channels = 2;
  facts.samples = largestStereoCount;
  EXPECT_FALSE(driver::refusalOf(facts));
  facts.samples = largestStereoCount + 1;
  ASSERT_TRUE(driver::refusalOf(facts));
  EXPECT_EQ(driver::refusalOf(facts)->code, driver::DriverError::tooManySamples);
  facts.channels = 1;
  EXPECT_FALSE(driver::refusalOf(facts)) << "a mono file holds it";

  const std::string input = tape({static_cast<std::uint32_t>(largestStereoCount), 1});
  driver::loadPulses(input);
  EXPECT_NO_THROW(driver::refuseWhatWouldNotConvert());
  driver::chooseStereoInverted(true);
  EXPECT_THROW_CODE(driver::refuseWhatWouldNotConvert(), driver::DriverError::tooManySamples);
  EXPECT_THROW_CODE(driver::createOutput(input), driver::DriverError::tooManySamples);
  EXPECT_FALSE(fs::exists(dir.file("tape.wav")));
}

TEST_F(ConversionTest, TheClosingHalfWaveCountsInTheTooManySamplesCheck) {
  constexpr std::uint32_t largestSampleCount = 4294967295U - 36U;
  // A last sine pulse of 1 sample: exactly the largest count by default.
  const std::string input = tape({largestSampleCount - 1, 1});
  driver::keepEdges(true);
  driver::loadPulses(input);
  EXPECT_THROW_CODE(driver::createOutput(input), driver::DriverError::tooManySamples);
  EXPECT_FALSE(fs::exists(dir.file("tape.wav")));
  EXPECT_EQ(driver::renderedSamples(driver::loadedPulses(), 44100, false), largestSampleCount);
  EXPECT_EQ(driver::renderedSamples(driver::loadedPulses(), 44100, true),
            largestSampleCount + 44ULL);
}

// ---------------------------------------------------------------- progress

TEST_F(ConversionTest, ProgressCallsFollowTheNegativePulsesAndTheLast) {
  struct Case {
    std::uint32_t pulses;
    bool high;
    int calls;
  };
  const std::array cases{Case{50, true, 25},     Case{50, false, 26},  Case{1000, true, 100},
                         Case{1000, false, 100}, Case{399, true, 133}, Case{1, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pulses) + (c.high ? " starting positive" : " starting negative"));
    CswHeader header;
    header.flags = c.high ? polarityHigh : polarityLow;
    convert(tape(std::vector<std::uint32_t>(c.pulses, 3), header));
    EXPECT_EQ(progressCalls, c.calls);
  }
}

TEST(ProgressScheduleTest, StepsFallAfterTheRightPulses) {
  struct Case {
    std::size_t count;
    bool startsPositive;
    std::vector<std::size_t> firstSteps;
    std::size_t lastStep;
    std::size_t steps;
  };
  const std::array cases{
      Case{50, true, {2, 4, 6}, 50, 25},
      Case{50, false, {1, 3, 5}, 50, 26},
      Case{1000, true, {10, 20, 30}, 1000, 100},
      Case{1000, false, {11, 21, 31}, 1000, 100},
      Case{9999, true, {100, 198, 298}, 9999, 101},
      Case{499, true, {4, 8, 12}, 496, 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.startsPositive ? " positive" : " negative"));
    MainProgram_ns::ProgressSchedule schedule(c.count);
    std::vector<std::size_t> after;
    bool positive = c.startsPositive;
    for (std::size_t done = 1; done <= c.count; ++done) {
      if (schedule.stepDue(done, !positive)) {
        after.push_back(done);
      }
      positive = !positive;
    }
    ASSERT_EQ(after.size(), c.steps);
    EXPECT_EQ(std::vector<std::size_t>(
                  after.begin(), after.begin() + static_cast<std::ptrdiff_t>(c.firstSteps.size())),
              c.firstSteps);
    EXPECT_EQ(after.back(), c.lastStep);
  }
}

// ---------------------------------------------------------------- naming

TEST(OutputNameTest, TheExtensionAfterTheLastDotBecomesWav) {
  struct Case {
    const char* input;
    const char* output;
  };
  const std::array cases{
      Case{"C:\\tapes\\game.csw", "C:\\tapes\\game.wav"},
      Case{"game.CSW", "game.wav"},
      Case{"game.tar.csw", "game.tar.wav"},
      Case{"game.", "game.wav"},
      Case{"/home/tapes/game.csw", "/home/tapes/game.wav"},
      // No dot in the file part: the whole name gets ".wav", beside it.
      Case{"game", "game.wav"},
      Case{"tapes/old.dir/game", "tapes/old.dir/game.wav"},
  // Where the folder part ends differs: on Windows at either slash and at a
  // drive's colon; elsewhere a backslash or a colon is part of a file name.
#ifdef _WIN32
      Case{"dir.v2\\tape", "dir.v2\\tape.wav"},
      Case{"tapes/old.dir\\game", "tapes/old.dir\\game.wav"},
      Case{"D:old.dir\\game", "D:old.dir\\game.wav"},
      Case{"D:game", "D:game.wav"},
#else
      Case{"dir.v2\\tape", "dir.wav"},
      Case{"tapes/old.dir\\game", "tapes/old.wav"},
      Case{"D:old.dir\\game", "D:old.wav"},
      Case{"D:game", "D:game.wav"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(driver::outputFileName(c.input), c.output);
  }
}

// ---------------------------------------------------------------- failures

TEST_F(ConversionTest, AMissingCswCreatesNoOutput) {
  const std::string input = dir.file("missing.csw");
  EXPECT_THROW_CODE(driver::loadPulses(input), SoundFileError::couldNotOpen,
                    input + " (No such file or directory)");
  EXPECT_FALSE(driver::fileCloseFailed());
  EXPECT_FALSE(fs::exists(dir.file("missing.wav")));
}

TEST_F(ConversionTest, ABadCswCreatesNoOutputAndTheNextConversionWorks) {
  CswHeader header;
  header.totalPulses = 4;
  const std::string bad = tape({5, 6, 7}, header, "bad.csw");
  EXPECT_THROW_CODE(driver::loadPulses(bad), CswError::wrongPulseTotal, "1");
  EXPECT_FALSE(driver::fileCloseFailed());
  EXPECT_FALSE(fs::exists(dir.file("bad.wav")));

  const std::string good = tape({2}, {}, "good.csw");
  convert(good);
  EXPECT_EQ(samplesOf(good).size(), 2U);
}

TEST_F(ConversionTest, AnOutputThatCannotBeCreatedIsReported) {
  const std::string input = tape({2});
  fs::create_directory(dir.file("tape.wav"));
  driver::loadPulses(input);
  EXPECT_THROW_CODE(driver::createOutput(input), WavError::outputNotOpened,
                    " (" + dir.file("tape.wav") + ": Is a directory)");
  EXPECT_FALSE(driver::fileCloseFailed());
}

// An output that is a link to a device that refuses every byte: a device
// cannot be replaced, so the output is written into it. A small output
// fails at the close, a large one at a write; both leave a failed close
// behind.
TEST_F(ConversionTest, AFullDiskFailsTheWriteOrTheClose) {
  SKIP_WITHOUT_POSIX("a symbolic link to /dev/full");
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const std::string small = tape({4, 4}, {}, "small.csw");
  fs::create_symlink("/dev/full", dir.file("small.wav"));
  driver::loadPulses(small);
  driver::createOutput(small);
  driver::synthesiseSineWaves(false);
  EXPECT_THROW_CODE(driver::closeOutput(), driver::DriverError::couldNotCloseWav,
                    " (" + dir.file("small.wav") + ": No space left on device)");
  EXPECT_TRUE(driver::fileCloseFailed());
  driver::closeOutput();

  const std::string large = tape(std::vector<std::uint32_t>(20000, 100), {}, "large.csw");
  fs::create_symlink("/dev/full", dir.file("large.wav"));
  driver::loadPulses(large);
  EXPECT_FALSE(driver::fileCloseFailed()) << "a successful load clears the earlier failure";
  driver::createOutput(large);
  EXPECT_THROW_CODE(driver::synthesiseSineWaves(false), SoundFileError::fileWritingError,
                    " (" + dir.file("large.wav") + ": No space left on device)");
  EXPECT_TRUE(driver::fileCloseFailed());
}

// ---------------------------------------------------------------- mends

TEST_F(ConversionTest, TheOutputNeverReplacesTheInput) {
  // A CSW file whose name ends in ".wav" would be its own output.
  const std::string named = tape({2, 2}, {}, "tape.wav");
  driver::loadPulses(named);
  EXPECT_THROW_CODE(driver::createOutput(named), driver::DriverError::outputWouldReplaceInput);

  // The output name is another name of the input: a hard link, and where
  // the system's library makes them, a symbolic link.
  const std::string hardLinked = tape({2, 2}, {}, "hard.csw");
  fs::create_hard_link(hardLinked, dir.file("hard.wav"));
  driver::loadPulses(hardLinked);
  EXPECT_THROW_CODE(driver::createOutput(hardLinked),
                    driver::DriverError::outputWouldReplaceInput);
#ifndef _WIN32
  const std::string linked = tape({2, 2}, {}, "linked.csw");
  fs::create_symlink(linked, dir.file("linked.wav"));
  driver::loadPulses(linked);
  EXPECT_THROW_CODE(driver::createOutput(linked), driver::DriverError::outputWouldReplaceInput);
#endif
}

TEST_F(ConversionTest, MoreSamplesThanAWavHeaderHoldsAreRefusedBeforeTheOutputExists) {
  constexpr std::uint32_t largestSampleCount = 4294967295U - 36U;
  const std::string input = tape({largestSampleCount, 1});
  driver::loadPulses(input);
  EXPECT_THROW_CODE(driver::createOutput(input), driver::DriverError::tooManySamples);
  EXPECT_FALSE(fs::exists(dir.file("tape.wav")));
}

// A few bytes declaring 4294967295 pulses, cut short by a long pulse of
// length 0: the list gets room for the pulse found, not for 16 GiB.
TEST_F(ConversionTest, ThePulseListNeverReservesMoreThanTheScanFound) {
  CswHeader header;
  header.totalPulses = 4294967295U;
  const std::string input = tape({9, 0}, header);
  driver::loadPulses(input);
  EXPECT_EQ(driver::loadedPulses(), (driver::dataType{9}));
  EXPECT_LE(driver::loadedPulses().capacity(), 1U);
}

} // namespace

namespace {

// Every pulse length that gets a sine at a rate, from 1 up to rate / 220,
// each `stride`-th of them, then one pulse that is silence.
std::vector<std::uint32_t> everySineLength(std::uint32_t rate, std::uint32_t stride) {
  constexpr std::uint32_t sineLengthDivisor = 220;
  std::vector<std::uint32_t> pulses;
  for (std::uint32_t n = 1; n <= rate / sineLengthDivisor; n += stride) {
    pulses.push_back(n);
  }
  pulses.push_back(rate / sineLengthDivisor + 1);
  return pulses;
}

// A fixed set of tapes converts into the very bytes the Linux build writes,
// whatever the system's sine and its file streams: the WAV files' CRC-32
// and sizes were taken from the Linux build, and a build for another system
// must give the same. The tapes cover every sine length at the common rates,
// both polarities and negation, both compressions, and the extreme rates.
TEST_F(ConversionTest, AFixedSetOfTapesGivesTheLinuxBuildsBytes) {
  constexpr std::uint32_t megahertz = 1000000;
  constexpr std::uint32_t largestRate = 2147483647;
  struct Case {
    const char* name;
    std::uint32_t rate;
    std::uint8_t compression;
    std::uint8_t flags;
    bool negate;
    std::vector<std::uint32_t> pulses;
    std::uint32_t crc;     // CRC-32 of the WAV file the Linux build writes
    std::uint64_t wavSize; // its size in bytes
  };
  const test_support::TapeSignal signal = [] {
    test_support::TapeSignal tape(44100);
    tape.block(0, std::vector<std::uint8_t>(17, 0x5A));
    tape.pause(500);
    return tape;
  }();
  const std::vector<Case> cases{
      {"44100 Hz, every sine length, low", 44100, test_support::cswRle, polarityLow, false,
       everySineLength(44100, 1), 0xCE47CE86, 20345},
      {"44100 Hz, every sine length, low, negated", 44100, test_support::cswRle, polarityLow, true,
       everySineLength(44100, 1), 0xFC608014, 20345},
      {"22050 Hz, every sine length, high, Z-RLE", 22050, test_support::cswZrle, polarityHigh,
       false, everySineLength(22050, 1), 0x7B553B6D, 5195},
      {"11025 Hz, every sine length, high, negated", 11025, test_support::cswRle, polarityHigh,
       true, everySineLength(11025, 1), 0x0D584A88, 1370},
      {"1 MHz, every 7th sine length, Z-RLE", megahertz, test_support::cswZrle, polarityLow, false,
       everySineLength(megahertz, 7), 0xD9565AA9, 1481715},
      {"2^31 - 1 Hz, long sines",
       largestRate,
       test_support::cswRle,
       polarityHigh,
       false,
       {65536, 99991, 262147, 1000003},
       0x901A2095,
       1427721},
      {"44100 Hz, a tape signal, Z-RLE", 44100, test_support::cswZrle, polarityLow, false,
       signal.pulses(), 0x617F6B58, 247193},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CswHeader header;
    header.sampleRate = c.rate;
    header.compression = c.compression;
    header.flags = c.flags;
    const std::string input = tape(c.pulses, header);
    convert(input, c.negate);
    const Bytes wav = test_support::readBytes(driver::outputFileName(input));
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), wav.data(), static_cast<uInt>(wav.size())));
    EXPECT_EQ(crc, c.crc) << std::hex << "0x" << crc;
    EXPECT_EQ(wav.size(), c.wavSize);
  }
}

// The sample tape in samples/ is the one its generator makes, and it
// converts into a WAV of exactly its samples.
TEST_F(ConversionTest, TheShippedSampleTapeConverts) {
  const Bytes shipped =
      test_support::readBytes(fs::path(SINUVANE_SOURCE_DIR) / "samples" / "sample-tape.csw");
  ASSERT_EQ(shipped, test_support::sampleTapeFile())
      << "regenerate it: make_sample_tape samples/sample-tape.csw";
  const std::string input = dir.write("sample-tape.csw", shipped);
  inputs[input] = shipped;
  convert(input);
  std::uint64_t samples = 0;
  for (const std::uint32_t pulse : test_support::sampleTapePulses()) {
    samples += pulse;
  }
  EXPECT_EQ(samplesOf(input).size(), samples);
  EXPECT_EQ(progressCalls, 100);
}

} // namespace

namespace {

// The one drawing rule gives the same samples however a pulse is cut into
// pieces: whole, sample by sample, and in every size of piece between,
// for sines, silences, silences that keep their edge and the closing
// half-wave, on both sides, at rates whose sine limits and edge lengths
// differ.
TEST(PulseDrawingTest, APulseDrawnInPiecesIsThePulseDrawnWhole) {
  struct Case {
    const char* name;
    std::int32_t rate;
    std::uint32_t length;
  };
  const std::array cases{
      Case{"a short sine at 44100 Hz", 44100, 7},
      Case{"the longest sine at 44100 Hz", 44100, 200},
      Case{"a silence at 44100 Hz", 44100, 250},
      Case{"a silence at 8000 Hz", 8000, 40},
      Case{"a one-sample pulse at 22050 Hz", 22050, 1},
      Case{"a silence shorter than the edge at 219 Hz", 219, 1},
  };
  // Every sample of shape drawn in pieces of piece samples.
  const auto inPieces = [](const driver::PulseShape& shape, std::uint32_t piece) {
    std::vector<std::int8_t> samples;
    const auto put = [&samples](std::int8_t sample) { samples.push_back(sample); };
    for (std::uint32_t first = 0; first < shape.length(); first += piece) {
      shape.draw(first, std::min(first + piece, shape.length()), put);
    }
    return samples;
  };
  for (const Case& c : cases) {
    for (const bool keepEdges : {false, true}) {
      for (const bool positive : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (keepEdges ? ", keeping edges" : "") +
                     (positive ? ", positive" : ", negative"));
        const driver::Rendering rendering{c.rate, keepEdges};
        for (const driver::PulseShape& shape :
             {driver::PulseShape(c.length, positive, rendering),
              driver::PulseShape::closingHalfWave(positive, rendering)}) {
          const std::vector<std::int8_t> whole = inPieces(shape, shape.length());
          ASSERT_EQ(whole.size(), shape.length());
          for (std::uint32_t piece = 1; piece <= shape.length(); ++piece) {
            ASSERT_EQ(inPieces(shape, piece), whole) << "pieces of " << piece;
          }
        }
      }
    }
  }
}

} // namespace

namespace {

// The level lowers the peak of every half-wave to its part of 127, rounded
// as the synthesis rounds every sample: 50 % of 127 is 63.5, which gives
// 64; a level of 100 draws what the full level always drew.
TEST(PulseDrawingTest, TheLevelScalesThePeakOfEveryHalfWave) {
  struct Case {
    std::uint32_t level;
    int positivePeak; // the highest sample of a positive half-wave
    int negativePeak; // the lowest sample of a negative half-wave
  };
  const std::array cases{
      Case{100, 127, -128},
      Case{75, 95, -96},
      Case{50, 64, -65},
      Case{1, 1, -2},
  };
  // An even half-wave has a sample at its very top.
  constexpr std::uint32_t length = 200;
  const auto extreme = [&](std::uint32_t level, bool positive) {
    int most = 0;
    driver::PulseShape(length, positive, driver::Rendering{44100, false, level})
        .draw(0, length, [&](std::int8_t sample) {
          most = positive ? std::max(most, int{sample}) : std::min(most, int{sample});
        });
    return most;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(extreme(c.level, true), c.positivePeak);
    EXPECT_EQ(extreme(c.level, false), c.negativePeak);
  }
}

} // namespace
