// The sound output against a real sound server: a private PulseAudio with a
// null sink whose monitor is recorded (tests/support/with_sound_server.sh,
// which ctest runs this program under). The Linux build plays through
// libpulse, the Windows build through waveOut under Wine, whose driver
// reaches the same server. Every frame is compared with what the sink got.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/types.h>
#endif

#include "playback/Playback_errors.h"
#include "playback/Sound_output.h"
#include "tests/support/Sink_recording.h"
#include "tests/support/Test_support.h"
#include "tests/support/Wine.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Playback_ns::openSoundOutput;
using Playback_ns::PlaybackError;
using Playback_ns::SoundOutput;
using test_support::Samples;
using test_support::SinkRecording;
using test_support::SoundRun;
using test_support::soundRuns;

// How long a wait for room lasts before the feeding loop looks again.
constexpr auto roomWait = 10ms;
// The silence after the sound that shows the sink has gone on without it.
constexpr auto silenceAfter = test_support::silenceAfterSound;
// What may still reach the sink after a pause or a discard is asked: what
// the sink had taken ahead of playing it (the null sink takes about 5 ms;
// Wine's driver hands on 10 ms periods).
constexpr auto stopTolerance = 50ms;
// How far the position told may be from what the sink got. libpulse's is
// exact once paused; Wine's waveOut counts what its driver has handed to
// the server as played, which is about 55 ms more than the sink has got.
#ifdef _WIN32
constexpr auto pausedPositionTolerance = 100ms;
#else
constexpr auto pausedPositionTolerance = 0ms;
#endif
// While playing, the position is the server's account carried forward; the
// recording lags the sink by the recorder's latency (5 ms).
constexpr auto playingPositionTolerance = pausedPositionTolerance + 40ms;

// A signal of frames every sample of which is other than 0, so that the
// silences of the recording show where the stream stopped. It reaches both
// ends of the range, and every channel has samples of its own.
Samples testSignal(std::size_t frames, std::size_t channels, std::uint32_t seed) {
  // A linear congruential sequence (Numerical Recipes' constants).
  constexpr std::uint32_t multiplier = 1664525;
  constexpr std::uint32_t increment = 1013904223;
  constexpr int highHalf = 16;
  Samples signal(frames * channels);
  std::uint32_t state = seed;
  for (std::int16_t& sample : signal) {
    state = state * multiplier + increment;
    sample = static_cast<std::int16_t>(state >> highHalf);
    if (sample == 0) {
      sample = 1;
    }
  }
  if (signal.size() >= 2) {
    signal[0] = INT16_MIN;
    signal[1] = INT16_MAX;
  }
  return signal;
}

// The frames of sound in a recording.
std::size_t soundFrames(const Samples& samples, std::size_t channels) {
  std::size_t frames = 0;
  for (const SoundRun& run : soundRuns(samples, channels)) {
    frames += run.frames;
  }
  return frames;
}

class SoundOutputTest : public ::testing::Test {
protected:
  void SetUp() override {
    SKIP_WITHOUT_PRIVATE_SINK(sink);
    SKIP_UNDER_WINE_WITHOUT_DISPLAY("Wine's waveOut");
    recording.emplace(*sink);
    try {
      output = openSoundOutput({sink->rate, sink->channels});
    } catch (const CodedError<PlaybackError>& error) {
      if (test_support::runsUnderWine() && !test_support::wineHasPulseDriver()) {
        GTEST_SKIP() << "Wine has no driver for a PulseAudio server (winepulse.drv), so its "
                        "waveOut cannot reach the private one: "
                     << error.what();
      }
      FAIL() << error.what();
    }
  }

  // The frames of a time at the sink's rate.
  std::size_t framesOf(std::chrono::milliseconds time) const {
    return static_cast<std::size_t>(sink->rate * time.count() / 1000);
  }
  std::size_t channels() const { return sink->channels; }

  // Queues the frames of signal from frame next on, waiting for room
  // whenever the output is full, until every frame is queued or stop()
  // holds; returns the frame to queue next.
  std::size_t feed(const Samples& signal, std::size_t next, const std::function<bool()>& stop) {
    const std::size_t frames = signal.size() / channels();
    const auto deadline = Clock::now() + test_support::recordingPatience;
    while (next < frames && !stop()) {
      if (Clock::now() >= deadline) {
        ADD_FAILURE() << "the output stopped playing at frame " << output->playedFrames();
        break;
      }
      const std::size_t taken = output->queue(std::span(signal).subspan(next * channels()));
      next += taken;
      if (taken == 0) {
        output->waitForRoom(roomWait);
      }
    }
    return next;
  }
  // Queues signal from frame next on until it is all queued.
  std::size_t feedAll(const Samples& signal, std::size_t next) {
    return feed(signal, next, [] { return false; });
  }
  // Queues signal from frame next on until the output has played frames.
  std::size_t feedUntilPlayed(const Samples& signal, std::size_t next, std::size_t frames) {
    return feed(signal, next, [&] { return output->playedFrames() >= frames; });
  }
  // Queues signal from frame next on as far as the output has room, without
  // waiting for any.
  std::size_t fill(const Samples& signal, std::size_t next) {
    return next + output->queue(std::span(signal).subspan(next * channels()));
  }
  // Waits until the sink has played everything queued and the recording
  // shows sound frames followed by silence.
  void expectEveryFramePlayed(std::size_t sound) {
    EXPECT_TRUE(output->waitUntilPlayed(test_support::recordingPatience));
    EXPECT_EQ(output->playedFrames(), output->queuedFrames());
    EXPECT_TRUE(recording->waitForSoundThenSilence(sound, framesOf(silenceAfter)));
  }
  // Waits until the recording shows the sink going on in silence after the
  // sound so far; returns the frames of sound recorded.
  std::size_t recordedBeforeSilence() {
    EXPECT_TRUE(recording->waitForSoundThenSilence(1, framesOf(silenceAfter)));
    return soundFrames(recording->samples(), channels());
  }

  std::optional<test_support::PrivateSink> sink;
  std::optional<SinkRecording> recording;
  std::unique_ptr<SoundOutput> output;
};

TEST_F(SoundOutputTest, EveryFramePlaysUnchangedHoweverItIsQueued) {
  struct Case {
    const char* name;
    std::size_t pieceFrames; // 0: one buffer
  };
  constexpr std::size_t morePieces = 10;
  constexpr std::size_t oddPiece = 1001;
  const std::vector<Case> cases{
      {"a buffer at a time", 0},
      {"pieces larger than the room", morePieces * output->bufferFrames()},
      {"pieces of an odd size", oddPiece},
  };
  std::uint32_t seed = 1;
  Samples sent;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::size_t piece = row.pieceFrames == 0 ? output->bufferFrames() : row.pieceFrames;
    const Samples signal = testSignal(framesOf(300ms), channels(), seed++);
    std::size_t next = 0;
    while (next < signal.size() / channels()) {
      const std::size_t end = std::min(signal.size() / channels(), next + piece);
      const Samples part(signal.begin() + static_cast<std::ptrdiff_t>(next * channels()),
                         signal.begin() + static_cast<std::ptrdiff_t>(end * channels()));
      next += feedAll(part, 0);
    }
    sent.insert(sent.end(), signal.begin(), signal.end());
    expectEveryFramePlayed(sent.size() / channels());
    EXPECT_EQ(output->queuedFrames(), sent.size() / channels());
    EXPECT_EQ(test_support::soundOf(recording->samples(), channels()), sent);
  }
}

// A stream just opened has room, and what it takes goes out while the
// program does something else.
TEST_F(SoundOutputTest, AStreamJustOpenedTakesFramesAndPlaysThemWithoutAnotherCall) {
  const Samples signal = testSignal(output->bufferFrames(), channels(), 51);
  const std::size_t frames = signal.size() / channels();
  EXPECT_EQ(fill(signal, 0), frames);
  EXPECT_TRUE(
      recording->waitUntil([&](const Samples& now) { return soundFrames(now, channels()) > 0; }));
  expectEveryFramePlayed(frames);
  EXPECT_EQ(test_support::soundOf(recording->samples(), channels()), signal);
}

TEST_F(SoundOutputTest, APauseStopsAtOnceAndResumingLosesAndRepeatsNothing) {
  const Samples signal = testSignal(framesOf(900ms), channels(), 7);
  const std::size_t frames = signal.size() / channels();
  std::vector<std::size_t> recordedAtPauses;
  std::size_t next = 0;
  for (const std::size_t pauseAt : {frames / 3, 2 * frames / 3}) {
    SCOPED_TRACE("a pause after frame " + std::to_string(pauseAt));
    next = feedUntilPlayed(signal, next, pauseAt);
    const std::uint64_t asked = output->playedFrames();
    output->pause();
    EXPECT_TRUE(output->paused());
    const std::uint64_t held = output->playedFrames();
    EXPECT_GE(held, asked);
    // A paused stream takes frames and holds them.
    next = fill(signal, next);
    const std::size_t recorded = recordedBeforeSilence();
    EXPECT_EQ(output->playedFrames(), held);
    EXPECT_NEAR(static_cast<double>(recorded), static_cast<double>(held),
                static_cast<double>(framesOf(pausedPositionTolerance)));
    EXPECT_LE(recorded, asked + framesOf(stopTolerance));
    recordedAtPauses.push_back(recorded);
    output->resume();
    EXPECT_FALSE(output->paused());
  }
  feedAll(signal, next);
  expectEveryFramePlayed(frames);
  const Samples recorded = recording->samples();
  EXPECT_EQ(test_support::soundOf(recorded, channels()), signal);
  // Each pause is a silence in the recording, just where it stopped (a
  // busy machine may add others, where the stream ran dry).
  std::vector<std::size_t> silencesAfter;
  std::size_t sound = 0;
  for (const SoundRun& run : soundRuns(recorded, channels())) {
    sound += run.frames;
    silencesAfter.push_back(sound);
  }
  for (const std::size_t pausedAfter : recordedAtPauses) {
    EXPECT_NE(std::find(silencesAfter.begin(), silencesAfter.end(), pausedAfter),
              silencesAfter.end())
        << "no silence after frame " << pausedAfter;
  }
}

TEST_F(SoundOutputTest, ADiscardDropsWhatIsQueuedAtOnce) {
  struct Case {
    const char* name;
    bool paused; // discarded while paused
  };
  const std::vector<Case> cases{{"while playing", false}, {"while paused", true}};
  std::uint32_t seed = 11;
  Samples heard;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Samples dropped = testSignal(framesOf(600ms), channels(), seed++);
    const Samples after = testSignal(framesOf(200ms), channels(), seed++);
    const std::uint64_t start = output->queuedFrames();
    feedUntilPlayed(dropped, 0, start + framesOf(200ms));
    if (row.paused) {
      output->pause();
    }
    const std::uint64_t asked = output->playedFrames();
    output->discard();
    const std::uint64_t kept = output->playedFrames();
    EXPECT_EQ(output->queuedFrames(), kept);
    EXPECT_EQ(output->paused(), row.paused);
    EXPECT_LE(kept, asked + framesOf(stopTolerance));
    // A stream paused stays so with what it is given after the discard.
    std::size_t next = 0;
    if (row.paused) {
      next = fill(after, 0);
    }
    const std::size_t recorded = recordedBeforeSilence() - heard.size() / channels();
    EXPECT_NEAR(static_cast<double>(recorded), static_cast<double>(kept - start),
                static_cast<double>(framesOf(pausedPositionTolerance)));
    EXPECT_LE(recorded, asked - start + framesOf(stopTolerance));
    heard.insert(heard.end(), dropped.begin(),
                 dropped.begin() + static_cast<std::ptrdiff_t>(recorded * channels()));
    if (row.paused) {
      EXPECT_EQ(output->playedFrames(), kept);
      output->resume();
    }
    feedAll(after, next);
    heard.insert(heard.end(), after.begin(), after.end());
    expectEveryFramePlayed(heard.size() / channels());
    EXPECT_EQ(output->queuedFrames(), kept + after.size() / channels());
    EXPECT_EQ(test_support::soundOf(recording->samples(), channels()), heard);
  }
}

TEST_F(SoundOutputTest, ThePlayedPositionFollowsTheSink) {
  const Samples signal = testSignal(framesOf(600ms), channels(), 21);
  const std::size_t frames = signal.size() / channels();
  std::uint64_t last = 0;
  std::size_t readings = 0;
  feed(signal, 0, [&] {
    const std::uint64_t played = output->playedFrames();
    const std::size_t recorded = soundFrames(recording->samples(), channels());
    EXPECT_GE(played, last);
    EXPECT_LE(played, output->queuedFrames());
    EXPECT_NEAR(static_cast<double>(played), static_cast<double>(recorded),
                static_cast<double>(framesOf(playingPositionTolerance)));
    last = played;
    ++readings;
    return false;
  });
  expectEveryFramePlayed(frames);
  EXPECT_GT(readings, 1U);
  EXPECT_EQ(output->playedFrames(), frames);
}

TEST_F(SoundOutputTest, TheEndComesOnceTheLastFrameHasPlayed) {
  const auto length = 300ms;
  const Samples signal = testSignal(framesOf(length), channels(), 31);
  const std::size_t frames = signal.size() / channels();
  const Clock::time_point start = Clock::now();
  feedAll(signal, 0);
  ASSERT_TRUE(output->waitUntilPlayed(test_support::recordingPatience));
  const auto took = Clock::now() - start;
  // Read at once: only the recorder's latency may lag behind the sink.
  const std::size_t recordedAtTheEnd = soundFrames(recording->samples(), channels());
  constexpr auto recorderLag = 20ms;
  EXPECT_GE(recordedAtTheEnd + framesOf(recorderLag), frames);
  EXPECT_GE(took, length - stopTolerance);
  EXPECT_EQ(output->playedFrames(), frames);
  EXPECT_TRUE(recording->waitForSoundThenSilence(frames, framesOf(silenceAfter)));
  EXPECT_EQ(test_support::soundOf(recording->samples(), channels()), signal);

  // A paused stream does not end, and a wait for it takes its time.
  const auto wait = 50ms;
  fill(signal, 0);
  output->pause();
  const Clock::time_point paused = Clock::now();
  EXPECT_FALSE(output->waitUntilPlayed(wait));
  EXPECT_GE(Clock::now() - paused, wait);
  output->discard();
  EXPECT_TRUE(output->waitUntilPlayed(wait));
}

#ifndef _WIN32
// Checks that statement throws error of the sound output's table with
// what() exactly text.
void expectPlaybackError(const std::function<void()>& statement, PlaybackError error,
                         const std::string& text) {
  try {
    statement();
    ADD_FAILURE() << "no error; expected \"" << text << "\"";
  } catch (const CodedError<PlaybackError>& thrown) {
    EXPECT_EQ(thrown.code(), error);
    EXPECT_EQ(std::string(thrown.what()), text);
  }
}

// Sends the server SIGSTOP while it lives, and SIGCONT when it goes.
class StoppedServer {
public:
  explicit StoppedServer(pid_t server) : pid(server) { kill(pid, SIGSTOP); }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;
  ~StoppedServer() { kill(pid, SIGCONT); }

private:
  pid_t pid;
};
#endif

TEST_F(SoundOutputTest, AServerThatStopsAnsweringFailsWithinThePatience) {
  SKIP_WITHOUT_POSIX("stopping the sound server with a signal");
#ifndef _WIN32
  ASSERT_GT(sink->serverPid, 0);
  const Samples signal = testSignal(output->bufferFrames(), channels(), 41);
  fill(signal, 0);
  const StoppedServer stopped(static_cast<pid_t>(sink->serverPid));
  const Clock::time_point start = Clock::now();
  expectPlaybackError([&] { output->pause(); }, PlaybackError::soundOutputFailed,
                      "The sound output failed (Timeout)");
  EXPECT_LT(Clock::now() - start, 5s);
#endif
}

} // namespace
