// The command line's tape deck (sinuvane-cli --play) against a real sound
// server: a private PulseAudio with a null sink whose monitor is recorded
// (tests/support/with_sound_server.sh, which ctest runs this program
// under). What the sink got is compared, sample for sample, with the WAV
// file the converter writes with the same options; only silence may come
// between its samples (where the deck paused, or a busy machine let the
// stream run dry). The program runs without a terminal (standard input a
// file) and on one (a pseudo-terminal, a Windows console), where keys are
// typed. The Windows build plays through waveOut under Wine.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "playback/Tape_deck.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Program_run.h"
#include "tests/support/Sink_recording.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Terminal_session.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"
#include "tests/support/Wine.h"

namespace {

using namespace std::chrono_literals;
using test_support::Bytes;
using test_support::Samples;
namespace driver = MainProgram_ns;

constexpr std::size_t wavHeaderSize = 44;
constexpr std::size_t wavChannelsOffset = 22;
constexpr std::uint8_t wavSilence = 0x80;
// The silence after the sound that shows the sink has gone on without it.
constexpr auto silenceAfter = test_support::silenceAfterSound;
// What may still reach the sink after q or Ctrl-C: the key's way to the
// deck (a pump's wait, 10 ms), what the sink had taken ahead of playing it
// and the recorder's lag; Wine's driver hands on 10 ms periods and holds
// about 55 ms beyond the position it tells.
#ifdef _WIN32
constexpr auto stopTolerance = 250ms;
#else
constexpr auto stopTolerance = 100ms;
#endif
// What the recording may lag behind the sink once the program has ended.
constexpr auto recorderLag = 20ms;
// A pause made by a test lasts at least this long in the recording; a
// stream running dry leaves shorter silences.
constexpr auto pauseLength = 150ms;
// The stop's notice in a terminal.
constexpr const char* stopNotice =
    "The tape stops here, after block 2: press space when the program asks for the tape";

// Frames of sound, channels samples each.
struct Frames {
  Samples samples;
  std::size_t channels = 1;

  std::size_t size() const { return samples.size() / channels; }
  bool silent(std::size_t frame) const {
    return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(frame * channels),
                       samples.begin() + static_cast<std::ptrdiff_t>((frame + 1) * channels),
                       [](std::int16_t sample) { return sample == 0; });
  }
  bool same(std::size_t frame, const Frames& other, std::size_t otherFrame) const {
    return std::equal(samples.begin() + static_cast<std::ptrdiff_t>(frame * channels),
                      samples.begin() + static_cast<std::ptrdiff_t>((frame + 1) * channels),
                      other.samples.begin() + static_cast<std::ptrdiff_t>(otherFrame * channels));
  }
  // The frames from first up to last that are not silence; all of them
  // by default.
  std::size_t soundFrames(std::size_t first = 0, std::optional<std::size_t> last = {}) const {
    std::size_t sound = 0;
    for (std::size_t frame = first; frame < last.value_or(size()); ++frame) {
      sound += silent(frame) ? 0U : 1U;
    }
    return sound;
  }
};

// The samples of a WAV file as the deck's stream has them: each byte v as
// (v - 128) * 256, the channels of its header.
Frames streamOfWav(const Bytes& wav) {
  constexpr int scale = 256;
  Frames frames;
  frames.channels = wav.size() > wavChannelsOffset ? wav[wavChannelsOffset] : 1;
  for (std::size_t at = wavHeaderSize; at < wav.size(); ++at) {
    frames.samples.push_back(static_cast<std::int16_t>((wav[at] - wavSilence) * scale));
  }
  return frames;
}

// A stretch of the expected frames: from first up to last, or, with no
// last, up to wherever the next piece starts (the deck left it there).
struct Piece {
  std::size_t first = 0;
  std::optional<std::size_t> last;
};

// Silence found between expected frames: before frame at, frames long.
struct Gap {
  std::size_t at;
  std::size_t frames;
};

// How a recording compares with the pieces it should hold.
struct Comparison {
  bool holds = false;          // the recording is the pieces, with silence between them
  std::string fault;           // where it differs, when it does
  std::size_t openEnd = 0;     // where the first piece ended, when it was open
  std::vector<Gap> gaps;       // the silences within the pieces, in order
};

// Whether recorded is the pieces of expected in order, with silence before,
// between and after them and nothing else; only the first piece may be
// open. The pieces after the first are found from the recording's end
// back, the first from its start on. Silence inside the first piece, once
// its sound has begun, is told in gaps.
Comparison compare(const Frames& recorded, const Frames& expected,
                   const std::vector<Piece>& pieces) {
  Comparison result;
  std::size_t end = recorded.size();
  for (std::size_t piece = pieces.size(); piece-- > 1;) {
    std::size_t at = *pieces[piece].last;
    while (at > pieces[piece].first) {
      if (end == 0) {
        result.fault = "the recording ends before piece " + std::to_string(piece);
        return result;
      }
      if (recorded.same(end - 1, expected, at - 1)) {
        --at;
      } else if (!recorded.silent(end - 1)) {
        result.fault = "piece " + std::to_string(piece) + " differs before expected frame " +
                       std::to_string(at) + ", recorded frame " + std::to_string(end);
        return result;
      }
      --end;
    }
  }
  const Piece& first = pieces.front();
  const std::size_t limit = first.last.value_or(expected.size());
  std::size_t at = first.first;
  // Silence counts as a gap once sound has been heard.
  bool heard = false;
  for (std::size_t frame = 0; frame < end; ++frame) {
    if (at < limit && recorded.same(frame, expected, at)) {
      heard = heard || !expected.silent(at);
      ++at;
    } else if (recorded.silent(frame)) {
      if (heard && at < limit) {
        if (result.gaps.empty() || result.gaps.back().at != at) {
          result.gaps.push_back(Gap{at, 0});
        }
        ++result.gaps.back().frames;
      }
    } else {
      result.fault = "the first piece differs at expected frame " + std::to_string(at) +
                     ", recorded frame " + std::to_string(frame);
      return result;
    }
  }
  if (first.last && at != *first.last) {
    result.fault = "the first piece ends at expected frame " + std::to_string(at) + " of " +
                   std::to_string(*first.last);
    return result;
  }
  result.openEnd = at;
  result.holds = true;
  return result;
}

class DeckCommandLineTest : public test_support::CommandLineFixture {
protected:
  void SetUp() override {
    SKIP_WITHOUT_PRIVATE_SINK(sink);
    SKIP_UNDER_WINE_WITHOUT_DISPLAY("Wine's waveOut");
    if (test_support::runsUnderWine() && !test_support::wineHasPulseDriver()) {
      GTEST_SKIP() << "Wine has no driver for a PulseAudio server (winepulse.drv), so its "
                      "waveOut cannot reach the private one";
    }
    if (sink->channels != channelsPlayed()) {
      GTEST_SKIP() << "plays " << channelsPlayed() << " channel(s): runs beside a sink of as many "
                   << "(ctest runs the stereo case beside a stereo sink: deck_cli_stereo_tests)";
    }
    recording.emplace(*sink);
  }

  // The channels the test plays.
  virtual std::size_t channelsPlayed() const { return 1; }

  // The frames of a time at the sink's rate.
  std::size_t framesOf(std::chrono::milliseconds time) const {
    return static_cast<std::size_t>(sink->rate * time.count() / 1000);
  }

  // Three blocks of short turbo data, 1.4 s in all: a ROM header named
  // "deck", then two data blocks; pauses of 100 ms after the first two.
  std::string blocksTape() {
    test_support::TzxTurbo timing;
    timing.pilotCount = 400;
    timing.pauseMs = 100;
    test_support::TzxTurbo last = timing;
    last.pauseMs = 0;
    const std::vector<std::uint8_t> payload(24, 0xA5);
    return dir.write(
        "blocks.tzx",
        test_support::TzxBuilder()
            .turbo(test_support::romHeaderBytes(3, "deck", 24, 32768, 32768), timing)
            .turbo(test_support::romBlockBytes(0xFF, payload), timing)
            .turbo(test_support::romBlockBytes(0xFF, {0x12, 0x34, 0x56}), last)
            .bytes());
  }
  // A header block, a stop of the tape (block 2), a data block.
  std::string stopTape() {
    test_support::TzxTurbo timing;
    timing.pilotCount = 400;
    timing.pauseMs = 100;
    return dir.write("stop.tzx",
                     test_support::TzxBuilder()
                         .turbo(test_support::romHeaderBytes(3, "deck", 3, 32768, 32768), timing)
                         .pause(0)
                         .turbo(test_support::romBlockBytes(0xFF, {0x12, 0x34, 0x56}), timing)
                         .bytes());
  }
  // 500 sine pulses of 200 samples at 44100 Hz (2.3 s): any place is well
  // inside a half-wave, whose samples after the first are never 0.
  std::string longPulsesTape() {
    return dir.write("pulses.csw",
                     test_support::buildCsw({}, std::vector<std::uint32_t>(500, 200)));
  }

  // The WAV file the converter writes of tape with options, as the stream
  // has it; the driver's last load is then that tape's.
  Frames wavOf(const std::string& tape, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-o", dir.file("expected.wav"), tape});
    EXPECT_EQ(run(arguments), exitConverted) << err.str();
    return streamOfWav(test_support::readBytes(dir.file("expected.wav")));
  }
  // The deck's blocks and stops of the driver's last load, drawn as
  // options say.
  Playback_ns::DeckTape deckTape(const std::string& tape, bool keepEdges) {
    driver::keepEdges(keepEdges);
    driver::loadPulses(tape);
    driver::keepEdges(false);
    return Playback_ns::deckTapeOf(driver::lastLoad(), driver::loadedPulses(),
                                   driver::Rendering{driver::loadedSampleRate(), keepEdges});
  }

  // Runs the program with arguments, standard input an empty file (no
  // terminal); returns its exit status.
  int runWithoutTerminal(const std::vector<std::string>& arguments) {
    const test_support::ProgramRun program{SINUVANE_CLI_PATH, arguments, dir.file("stdout.txt"),
                                           dir.file("stderr.txt"), dir.write("stdin.txt", {})};
    return test_support::runProgram(program);
  }
  // What the last run without a terminal wrote on standard error.
  std::string errorText() {
    const Bytes bytes = test_support::readBytes(dir.file("stderr.txt"));
    std::string text(bytes.begin(), bytes.end());
    std::erase(text, '\r');
    return text;
  }
  // Plays tape with options without a terminal; the program must end with
  // 0, say nothing, and the sink have got the pieces of expected.
  void expectPlayedWithoutTerminal(const std::string& tape, std::vector<std::string> options,
                                   const Frames& expected, const std::vector<Piece>& pieces) {
    recording.emplace(*sink);
    options.insert(options.end(), {"--play", tape});
    ASSERT_EQ(runWithoutTerminal(options), exitConverted) << errorText();
    EXPECT_EQ(errorText(), "");
    std::size_t sound = 0;
    for (const Piece& piece : pieces) {
      sound += expected.soundFrames(piece.first, piece.last);
    }
    // The end came once the last sample had played.
    EXPECT_GE(soundSoFar() + framesOf(recorderLag), sound);
    const Comparison played = compare(recordedAfter(sound), expected, pieces);
    EXPECT_TRUE(played.holds) << played.fault;
  }
  // The recording once it holds sound frames followed by silence.
  Frames recordedAfter(std::size_t sound) {
    EXPECT_TRUE(recording->waitForSoundThenSilence(sound, framesOf(silenceAfter)));
    return Frames{recording->samples(), sink->channels};
  }
  // The frames of sound recorded so far.
  std::size_t soundSoFar() { return Frames{recording->samples(), sink->channels}.soundFrames(); }
  // Waits until the recording holds at least frames of sound.
  bool waitForSound(std::size_t frames) {
    return recording->waitUntil([&](const Samples& now) {
      return Frames{now, sink->channels}.soundFrames() >= frames;
    });
  }
  // Waits, after the sound so far, until the sink has played silence for
  // pauseLength: the deck has paused.
  void waitForPause() {
    EXPECT_TRUE(recording->waitForSoundThenSilence(soundSoFar(), framesOf(pauseLength)));
  }

  std::optional<test_support::PrivateSink> sink;
  std::optional<test_support::SinkRecording> recording;
};

// Without a terminal the deck plays the WAV file's samples to the end, in
// every rendering and at every level, and ends once the last has played.
TEST_F(DeckCommandLineTest, WithoutATerminalTheDeckPlaysTheWavFileSampleForSample) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases{
      {"default", {}},
      {"negated", {"--negate"}},
      {"keeping edges", {"--keep-edges"}},
      {"at a level of 40%", {"--level", "40"}},
  };
  const std::string tape = blocksTape();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Frames expected = wavOf(tape, row.options);
    expectPlayedWithoutTerminal(tape, row.options, expected, {{0, expected.size()}});
  }
}

// The deck of two channels.
class StereoDeckCommandLineTest : public DeckCommandLineTest {
protected:
  std::size_t channelsPlayed() const override { return 2; }
};

// Two channels in opposition, as the stereo WAV file holds them.
TEST_F(StereoDeckCommandLineTest, StereoInvertedPlaysBothChannelsOfTheWavFile) {
  const std::string tape = blocksTape();
  const std::vector<std::string> options{"--stereo-inverted", "--keep-edges"};
  const Frames expected = wavOf(tape, options);
  ASSERT_EQ(expected.channels, 2U);
  expectPlayedWithoutTerminal(tape, options, expected, {{0, expected.size()}});
}

// Nobody can press a key: the stop is the WAV file's 2 s of pause.
TEST_F(DeckCommandLineTest, WithoutATerminalAStopPlaysAsTheWavFileDrawsIt) {
  const std::string tape = stopTape();
  const Frames expected = wavOf(tape, {});
  // No notice of the stop: nothing is said.
  expectPlayedWithoutTerminal(tape, {}, expected, {{0, expected.size()}});
}

TEST_F(DeckCommandLineTest, FromBlockPlaysFromThatBlocksStart) {
  const std::string tape = blocksTape();
  const Frames expected = wavOf(tape, {});
  const Playback_ns::DeckTape blocks = deckTape(tape, false);
  ASSERT_EQ(blocks.blocks.size(), 3U);
  expectPlayedWithoutTerminal(tape, {"--from-block", "3"}, expected,
                              {{blocks.blocks[2].start, expected.size()}});
}

// On a terminal the deck pauses after the stop's first millisecond, says
// so, and goes on with the next block at space; then the tape plays to its
// end and the program ends by itself.
TEST_F(DeckCommandLineTest, OnATerminalTheTapeStopsWhereItSaysAndGoesOnAtSpace) {
  const std::string tape = stopTape();
  const Frames expected = wavOf(tape, {});
  const Playback_ns::DeckTape blocks = deckTape(tape, false);
  ASSERT_EQ(blocks.stops.size(), 1U);
  const Playback_ns::DeckStop stop = blocks.stops[0];
  recording.emplace(*sink);
  test_support::TerminalSession session(SINUVANE_CLI_PATH, {"--play", tape});
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitFor(stopNotice)) << session.shown();
  // The status line of the stop: the block it lies in, the time played of
  // the tape's, the percentage, paused.
  const std::uint64_t seconds = stop.at / blocks.rate;
  const std::string status = "block 2 of 3  Stop the tape  0:0" + std::to_string(seconds) +
                             " of 0:0" + std::to_string(blocks.length / blocks.rate) + "  " +
                             std::to_string(stop.at * 100 / blocks.length) + "%  paused";
  EXPECT_TRUE(session.waitFor(status)) << session.shown();
  waitForPause();
  session.type(" ");
  const test_support::SessionEnd end = session.end();
  EXPECT_TRUE(end.exited && end.code == exitConverted) << session.shown();
  EXPECT_NE(session.shown().find("Keys: space pauses and plays on"), std::string::npos);
  const std::size_t sound = expected.soundFrames(0, stop.at) + expected.soundFrames(stop.goesOnAt);
  const Comparison played =
      compare(recordedAfter(sound), expected, {{0, stop.at}, {stop.goesOnAt, expected.size()}});
  EXPECT_TRUE(played.holds) << played.fault;
}

// Space pauses in the middle of a half-wave and plays on with the next
// sample: nothing is lost or repeated.
TEST_F(DeckCommandLineTest, APauseInTheMiddleOfAPulseLosesAndRepeatsNothing) {
  const std::string tape = longPulsesTape();
  const Frames expected = wavOf(tape, {});
  recording.emplace(*sink);
  test_support::TerminalSession session(SINUVANE_CLI_PATH, {"--play", tape});
  ASSERT_TRUE(session.started());
  for (const auto after : {300ms, 900ms}) {
    SCOPED_TRACE("a pause after " + std::to_string(after.count()) + " ms");
    ASSERT_TRUE(waitForSound(framesOf(after)));
    session.type(" ");
    waitForPause();
    session.type(" ");
  }
  const test_support::SessionEnd end = session.end();
  EXPECT_TRUE(end.exited && end.code == exitConverted) << session.shown();
  const Comparison played =
      compare(recordedAfter(expected.soundFrames()), expected, {{0, expected.size()}});
  ASSERT_TRUE(played.holds) << played.fault;
  // Each pause is a silence between two samples of a half-wave (a busy
  // machine may add shorter ones, where the stream ran dry).
  std::size_t pauses = 0;
  for (const Gap& gap : played.gaps) {
    if (gap.frames >= framesOf(pauseLength)) {
      ++pauses;
      EXPECT_FALSE(expected.silent(gap.at - 1) || expected.silent(gap.at))
          << "the pause before frame " << gap.at << " is not inside a half-wave";
    }
  }
  EXPECT_EQ(pauses, 2U);
}

// q stops the sound at once and ends the program with 0, the status line
// left showing where; Ctrl-C stops it at once too and ends the program by
// its signal, as a conversion ends. What played is the tape's start.
TEST_F(DeckCommandLineTest, QuitAndCtrlCStopTheSoundAtOnce) {
  struct Case {
    const char* name;
    const char* keys;
    int signal; // the signal that ends the program; 0: it exits with 0
  };
  std::vector<Case> cases{{"q", "q", 0}};
#ifndef _WIN32
  cases.push_back({"Ctrl-C", "\x03", SIGINT});
#endif
  // Wine makes a console event of a Ctrl-C typed on a keyboard only: under
  // Wine the Ctrl-C case cannot be had.
  const std::string tape = longPulsesTape();
  const Frames expected = wavOf(tape, {});
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    recording.emplace(*sink);
    test_support::TerminalSession session(SINUVANE_CLI_PATH, {"--play", tape});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(waitForSound(framesOf(500ms)));
    const std::size_t heard = soundSoFar();
    session.type(row.keys);
    const test_support::SessionEnd end = session.end();
    if (row.signal == 0) {
      EXPECT_TRUE(end.exited && end.code == exitConverted) << session.shown();
    } else {
      EXPECT_TRUE(!end.exited && end.signal == row.signal) << session.shown();
    }
    const Frames recorded = recordedAfter(heard);
    EXPECT_LE(recorded.soundFrames(), heard + framesOf(stopTolerance));
    const Comparison played = compare(recorded, expected, {{0, std::nullopt}});
    EXPECT_TRUE(played.holds) << played.fault;
    EXPECT_LT(played.openEnd, expected.size());
    const std::string shown = session.shown();
    if (row.signal == 0) {
      EXPECT_NE(shown.find("block 1 of 1  CSW recording  0:0"), std::string::npos) << shown;
#ifndef _WIN32
      EXPECT_EQ(shown.back(), '\n') << "the status line stays";
    } else {
      // The stop blanks the status line, as it blanks a conversion's bar.
      const std::size_t blank = shown.find_last_not_of(' ', shown.size() - 2);
      EXPECT_TRUE(shown.back() == '\r' && blank != std::string::npos && shown[blank] == '\r' &&
                  blank + 2 < shown.size())
          << shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 200));
#endif
    }
  }
}

// While paused, n goes to the next block's start and p, there, to the one
// before; the status line follows and fits a narrow terminal. Space then
// plays from that block.
TEST_F(DeckCommandLineTest, NextAndPreviousFindTheBlocks) {
  const std::string tape = blocksTape();
  const Frames expected = wavOf(tape, {});
  const Playback_ns::DeckTape blocks = deckTape(tape, false);
  recording.emplace(*sink);
  constexpr unsigned short columns = 40;
  test_support::TerminalSession session(SINUVANE_CLI_PATH, {"--play", tape}, columns);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(waitForSound(framesOf(100ms)));
  session.type(" ");
  ASSERT_TRUE(session.waitFor("paused")) << session.shown();
  session.type("n");
  ASSERT_TRUE(session.waitFor("block 2 of 3")) << session.shown();
  session.type("n");
  ASSERT_TRUE(session.waitFor("block 3 of 3")) << session.shown();
  session.type("p");
  ASSERT_TRUE(session.waitFor("block 2 of 3")) << session.shown();
  waitForPause();
  session.type(" ");
  const test_support::SessionEnd end = session.end();
  EXPECT_TRUE(end.exited && end.code == exitConverted) << session.shown();
  const std::size_t start = blocks.blocks[1].start;
  const Frames recorded = recordedAfter(expected.soundFrames(start));
  const Comparison played = compare(recorded, expected, {{0, std::nullopt}, {start, expected.size()}});
  EXPECT_TRUE(played.holds) << played.fault;
#ifndef _WIN32
  // Every drawing of the status line leaves the last column free.
  const std::string shown = session.shown();
  std::size_t from = shown.find("block ");
  ASSERT_NE(from, std::string::npos);
  while (from < shown.size()) {
    const std::size_t next = shown.find_first_of("\r\n", from);
    const std::size_t length = (next == std::string::npos ? shown.size() : next) - from;
    EXPECT_LT(length, columns) << shown.substr(from, length);
    from = next == std::string::npos ? shown.size() : next + 1;
  }
#endif
}

// Without a sound server: bad input is refused as a conversion refuses it,
// before anything is opened; a good tape gets one message with the
// system's reason within 5 s, and the exit status 1.
TEST(DeckWithoutSoundOutputTest, NoSoundOutputIsOneMessageWithinFiveSeconds) {
  if (!test_support::runsWithoutSoundServer()) {
    GTEST_SKIP() << "runs pointed at a sound server that is not there: ctest runs it under "
                    "tests/support/with_sound_server.sh none (deck_cli_no_output_tests)";
  }
  test_support::TempDir dir;
  const std::string tape = dir.write(
      "tape.csw", test_support::buildCsw({}, std::vector<std::uint32_t>(100, 20)));
  const std::string broken = dir.write("broken.tzx", test_support::bytesOf("ZXTape!\x1A\x01"));
  const auto errorOf = [&](const std::vector<std::string>& arguments, int& status,
                           const std::string& input = {}) {
    test_support::ProgramRun program{SINUVANE_CLI_PATH, arguments, dir.file("out.txt"),
                                     dir.file("err.txt"),
                                     input.empty() ? dir.write("in.txt", {}) : input};
    status = test_support::runProgram(program);
    const Bytes bytes = test_support::readBytes(dir.file("err.txt"));
    std::string text(bytes.begin(), bytes.end());
    std::erase(text, '\r');
    return text;
  };
  int status = 0;
  const std::string refused = errorOf({broken}, status);
  EXPECT_EQ(status, exitFailed);
  EXPECT_EQ(errorOf({"--play", broken}, status), refused);
  EXPECT_EQ(status, exitFailed);

  const auto start = std::chrono::steady_clock::now();
  const std::string text = errorOf({"--play", tape}, status);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(status, exitFailed);
#ifdef _WIN32
  // Wine finds no device without the server; its text is the system's.
  EXPECT_EQ(text.rfind("sinuvane-cli: No sound output (", 0), 0U) << text;
  EXPECT_EQ(text.substr(text.size() - 2), ")\n") << text;
#else
  EXPECT_EQ(text, "sinuvane-cli: No sound output (Connection refused)\n");
#endif
  // The tape on standard input is read and stands; then the output fails.
  EXPECT_EQ(errorOf({"--play", "-"}, status, tape), text);
  EXPECT_EQ(status, exitFailed);
}

} // namespace
