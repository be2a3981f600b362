// The tape deck's samples: drawn from the pulse list in pieces of any size,
// and from any place sought, they are the samples of the WAV file the
// conversion writes; and the deck that plays them, over an output that
// plays only when the test says.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "playback/Tape_deck.h"
#include "playback/Tape_samples.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Scripted_output.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace {

namespace driver = MainProgram_ns;
using test_support::Bytes;
using test_support::ScriptedOutput;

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

namespace {

// The stream's samples of WAV samples.
std::vector<std::int16_t> streamOf(const std::vector<std::int8_t>& samples) {
  std::vector<std::int16_t> stream;
  for (const std::int8_t sample : samples) {
    stream.push_back(Playback_ns::TapeDeck::streamSample(sample));
  }
  return stream;
}

// A deck over a TZX tape with a stop: its header block, the stop, its data.
class TapeDeckTest : public ::testing::Test {
protected:
  void SetUp() override {
    const Bytes header = test_support::romHeaderBytes(0, "deck", 2, 10, 2);
    const Bytes data = test_support::romBlockBytes(0xFF, {0x12, 0x34});
    input = dir.write(
        "stop.tzx",
        test_support::TzxBuilder().standard(header, 100).pause(0).standard(data, 0).bytes());
    conversion = convert(input, false, true);
    tape = Playback_ns::deckTapeOf(driver::lastLoad(), conversion.pulses, conversion.rendering);
  }

  // Pumps and plays piece frames at a time until the deck says something.
  Playback_ns::DeckEvent run(Playback_ns::TapeDeck& deck, ScriptedOutput& output,
                             std::size_t piece = 300) {
    for (int round = 0; round < maxRounds; ++round) {
      const Playback_ns::DeckEvent event = deck.pump();
      if (event != Playback_ns::DeckEvent::none) {
        return event;
      }
      output.playFor(piece);
    }
    ADD_FAILURE() << "the deck never stopped";
    return Playback_ns::DeckEvent::none;
  }

  static constexpr int maxRounds = 100000;
  test_support::TempDir dir;
  std::string input;
  Conversion conversion;
  Playback_ns::DeckTape tape;
};

TEST_F(TapeDeckTest, TheDeckKnowsTheBlocksAndWhereTheTapeStops) {
  ASSERT_EQ(tape.blocks.size(), 3U);
  EXPECT_EQ(tape.blocks[0].name, "deck");
  EXPECT_EQ(tape.blocks[1].kind, "Stop the tape");
  EXPECT_EQ(tape.blocks[0].start, 0U);
  EXPECT_EQ(tape.blocks[2].start + tape.blocks[2].length, conversion.wav.size());
  ASSERT_EQ(tape.stops.size(), 1U);
  EXPECT_EQ(tape.stops[0].afterBlock, 2U);
  // Right after the stop's first millisecond (44 samples at 44100 Hz).
  EXPECT_EQ(tape.stops[0].at, tape.blocks[1].start + 44);
  EXPECT_EQ(tape.stops[0].goesOnAt, tape.blocks[2].start);
}

// Nobody at the keys: the deck plays what the WAV file holds, its stop as
// two seconds of pause, sample for sample, and the end comes once the last
// sample has played.
TEST_F(TapeDeckTest, WithoutKeysTheDeckPlaysTheWavFile) {
  for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
    SCOPED_TRACE(channels);
    Playback_ns::TapeSamples samples(conversion.pulses, conversion.firstPositive,
                                     conversion.rendering);
    ScriptedOutput output(channels);
    Playback_ns::TapeDeck deck(tape, samples, output, false);
    deck.play();
    EXPECT_EQ(run(deck, output), Playback_ns::DeckEvent::ended);
    EXPECT_EQ(output.played(), streamOf(conversion.wav));
    EXPECT_EQ(deck.position(), conversion.wav.size());
    EXPECT_FALSE(deck.isPlaying());
    if (channels == 2) {
      // The second side is the first negated, as the stereo WAV file has
      // it: the lowest sample, -128 (WAV byte 0), becomes the highest, 127
      // (byte 255), one less than its negation, which 8 bits do not hold.
      constexpr int scale = 256;
      constexpr int lowest = std::numeric_limits<std::int8_t>::min() * scale;
      constexpr int highest = std::numeric_limits<std::int8_t>::max() * scale;
      bool lowestMet = false;
      for (std::size_t at = 0; at + 1 < output.all().size(); at += 2) {
        const int first = output.all()[at];
        lowestMet = lowestMet || first == lowest;
        ASSERT_EQ(output.all()[at + 1], first == lowest ? highest : -first);
      }
      EXPECT_TRUE(lowestMet) << "the tape never reaches the lowest sample";
    }
  }
}

// With keys, the deck pauses by itself after the stop's first millisecond,
// and Play goes on with the next block; a pause in the middle of a pulse
// loses and repeats nothing.
TEST_F(TapeDeckTest, TheDeckStopsWhereTheTapeSaysAndPausesWithoutLoss) {
  Playback_ns::TapeSamples samples(conversion.pulses, conversion.firstPositive,
                                   conversion.rendering);
  ScriptedOutput output;
  Playback_ns::TapeDeck deck(tape, samples, output, true);
  deck.play();
  // A pause after 1001 samples, inside a pilot pulse, and on.
  for (int round = 0; round < 4; ++round) {
    deck.pump();
    output.playFor(250);
  }
  deck.pump();
  output.playFor(1);
  deck.pause();
  output.playFor(1000);
  EXPECT_EQ(deck.position(), 1001U);
  deck.play();
  ASSERT_EQ(run(deck, output), Playback_ns::DeckEvent::stopped);
  ASSERT_TRUE(deck.stoppedAt());
  EXPECT_EQ(deck.stoppedAt()->afterBlock, 2U);
  const std::uint64_t stopAt = tape.stops[0].at;
  EXPECT_EQ(deck.position(), stopAt);
  const std::vector<std::int16_t> wav = streamOf(conversion.wav);
  EXPECT_EQ(output.played(),
            std::vector<std::int16_t>(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(stopAt)));
  deck.play();
  EXPECT_EQ(run(deck, output), Playback_ns::DeckEvent::ended);
  std::vector<std::int16_t> expected(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(stopAt));
  expected.insert(expected.end(), wav.begin() + static_cast<std::ptrdiff_t>(tape.blocks[2].start),
                  wav.end());
  EXPECT_EQ(output.played(), expected);
}

// Next, previous and a block chosen move the deck to block starts; the
// counter follows what has played.
TEST_F(TapeDeckTest, TheDeckFindsTheBlocks) {
  Playback_ns::TapeSamples samples(conversion.pulses, conversion.firstPositive,
                                   conversion.rendering);
  ScriptedOutput output;
  Playback_ns::TapeDeck deck(tape, samples, output, true);
  deck.nextBlock();
  EXPECT_EQ(deck.position(), tape.blocks[1].start);
  EXPECT_EQ(deck.currentBlock(), 1U);
  deck.nextBlock();
  EXPECT_EQ(deck.currentBlock(), 2U);
  // At a block's start, previous goes to the block before.
  deck.previousBlock();
  EXPECT_EQ(deck.currentBlock(), 1U);
  deck.playFrom(2);
  EXPECT_TRUE(deck.isPlaying());
  run(deck, output);
  const std::vector<std::int16_t> wav = streamOf(conversion.wav);
  EXPECT_EQ(output.played(),
            std::vector<std::int16_t>(wav.begin() + static_cast<std::ptrdiff_t>(tape.blocks[2].start),
                                      wav.end()));
  // Well into a block, previous goes to its own start; stop does too.
  deck.playFrom(0);
  for (int round = 0; round < 200; ++round) {
    deck.pump();
    output.playFor(300);
  }
  ASSERT_GT(deck.position(), tape.rate);
  deck.previousBlock();
  EXPECT_EQ(deck.position(), 0U);
  deck.playFrom(2);
  deck.pump();
  output.playFor(100);
  deck.stop();
  EXPECT_FALSE(deck.isPlaying());
  EXPECT_EQ(deck.position(), tape.blocks[2].start);
}

// A stop inside a loop stops the tape at every pass, each time after its
// first millisecond, and Play goes on where that pass ends.
TEST_F(TapeDeckTest, AStopInsideALoopStopsTheTapeAtEveryPass) {
  constexpr std::uint16_t passes = 3;
  const std::string looped = dir.write("loop.tzx", test_support::TzxBuilder()
                                                        .loopStart(passes)
                                                        .pureTone(2168, 100)
                                                        .pause(0)
                                                        .loopEnd()
                                                        .pureTone(2168, 10)
                                                        .bytes());
  const Conversion loop = convert(looped, false, false);
  const Playback_ns::DeckTape loopTape =
      Playback_ns::deckTapeOf(driver::lastLoad(), loop.pulses, loop.rendering);
  ASSERT_EQ(loopTape.stops.size(), passes);
  Playback_ns::TapeSamples samples(loop.pulses, loop.firstPositive, loop.rendering);
  ScriptedOutput output;
  Playback_ns::TapeDeck deck(loopTape, samples, output, true);
  const std::vector<std::int16_t> wav = streamOf(loop.wav);
  std::vector<std::int16_t> expected;
  std::uint64_t from = 0;
  deck.play();
  for (const Playback_ns::DeckStop& stop : loopTape.stops) {
    SCOPED_TRACE(stop.at);
    ASSERT_EQ(run(deck, output), Playback_ns::DeckEvent::stopped);
    EXPECT_EQ(deck.position(), stop.at);
    // Each pass's stop pause is 2 s; the deck skips all but its first 1 ms.
    EXPECT_EQ(stop.goesOnAt - stop.at, 2U * static_cast<std::uint64_t>(loop.rendering.sampleRate) - 44U);
    expected.insert(expected.end(), wav.begin() + static_cast<std::ptrdiff_t>(from),
                    wav.begin() + static_cast<std::ptrdiff_t>(stop.at));
    from = stop.goesOnAt;
    deck.play();
  }
  ASSERT_EQ(run(deck, output), Playback_ns::DeckEvent::ended);
  expected.insert(expected.end(), wav.begin() + static_cast<std::ptrdiff_t>(from), wav.end());
  EXPECT_EQ(output.played(), expected);
}

// A deck moved to any sample goes on from it, playing or paused, and goes
// on past a stop it had stopped at: a deck made anew for another drawing
// of the tape takes over where the last one stood.
TEST_F(TapeDeckTest, AMoveGoesOnFromAnySample) {
  Playback_ns::TapeSamples samples(conversion.pulses, conversion.firstPositive,
                                   conversion.rendering);
  ScriptedOutput output;
  Playback_ns::TapeDeck deck(tape, samples, output, true);
  const std::vector<std::int16_t> wav = streamOf(conversion.wav);
  const auto part = [&](std::uint64_t from, std::uint64_t to) {
    return std::vector<std::int16_t>(wav.begin() + static_cast<std::ptrdiff_t>(from),
                                     wav.begin() + static_cast<std::ptrdiff_t>(to));
  };
  // Playing, into the middle of a pulse, forward.
  deck.play();
  for (int round = 0; round < 4; ++round) {
    deck.pump();
    output.playFor(250);
  }
  constexpr std::uint64_t ahead = 3001;
  deck.moveTo(ahead);
  EXPECT_TRUE(deck.isPlaying());
  EXPECT_EQ(deck.position(), ahead);
  ASSERT_EQ(run(deck, output), Playback_ns::DeckEvent::stopped);
  std::vector<std::int16_t> expected = part(0, 1000);
  const std::vector<std::int16_t> toStop = part(ahead, tape.stops[0].at);
  expected.insert(expected.end(), toStop.begin(), toStop.end());
  EXPECT_EQ(output.played(), expected);
  // Stopped at the tape's word, moved back: the stop is forgotten, the deck
  // stays paused where it was moved to and stops at the same place again.
  deck.moveTo(tape.stops[0].at - 10);
  EXPECT_FALSE(deck.stoppedAt());
  EXPECT_FALSE(deck.isPlaying());
  EXPECT_EQ(deck.position(), tape.stops[0].at - 10);
  deck.play();
  EXPECT_EQ(run(deck, output), Playback_ns::DeckEvent::stopped);
  const std::vector<std::int16_t> again = part(tape.stops[0].at - 10, tape.stops[0].at);
  expected.insert(expected.end(), again.begin(), again.end());
  EXPECT_EQ(output.played(), expected);
  // Past the end is the end.
  deck.moveTo(conversion.wav.size() + 100);
  EXPECT_EQ(deck.position(), conversion.wav.size());
}

} // namespace
