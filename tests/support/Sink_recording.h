#ifndef SINUVANE_TESTS_SUPPORT_SINK_RECORDING_H
#define SINUVANE_TESTS_SUPPORT_SINK_RECORDING_H

// What a private sound server's sink has played, for the tests of the sound
// output. tests/support/with_sound_server.sh starts the server beside the
// test program and records the sink's monitor into a file; this reads it.
// The sink never rewinds, so every frame a stream gives it is in the
// recording unchanged, between the silence the sink plays while nothing
// does. Free of any test framework.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The private server's sink the test program runs beside.
struct PrivateSink {
  std::uint32_t rate = 0;     // its frames per second
  std::uint16_t channels = 0; // its channels
  std::string recording;      // the file of its monitor's recording, as this system names it
  long serverPid = 0;         // the server's process id (a Linux one)
};

// The sink of the private server the program runs beside; nothing when it
// runs without one (not under with_sound_server.sh, or under it with "none").
std::optional<PrivateSink> privateSink();

// Whether the program runs under with_sound_server.sh with "none": the
// sound server it is pointed at is not there.
bool runsWithoutSoundServer();

// Samples of frames, channels a frame, as the recording holds them.
using Samples = std::vector<std::int16_t>;

// One stretch of sound between silences: where it starts and its length,
// in frames.
struct SoundRun {
  std::size_t start;
  std::size_t frames;
};

// The stretches of sound in samples: runs of frames with a sample other
// than 0.
std::vector<SoundRun> soundRuns(const Samples& samples, std::size_t channels);

// The frames of sound in samples, the silences between them left out.
Samples soundOf(const Samples& samples, std::size_t channels);

// The longest a test waits for the recording: far beyond what it needs
// under a sanitizer or Wine on two busy cores.
inline constexpr std::chrono::seconds recordingPatience{60};
// The silence after the sound that shows the sink has gone on without it.
inline constexpr std::chrono::milliseconds silenceAfterSound{100};

// The recording from the moment the object is made: what the sink plays
// from then on.
class SinkRecording {
public:
  explicit SinkRecording(const PrivateSink& sink);
  SinkRecording(const SinkRecording&) = delete;
  SinkRecording& operator=(const SinkRecording&) = delete;

  // The samples recorded since the start, up to the last whole frame.
  const Samples& samples();
  // Reads the recording until done(samples) holds, at most
  // recordingPatience; returns whether it held.
  bool waitUntil(const std::function<bool(const Samples&)>& done);
  // Waits until the recording holds frames of sound followed by at least
  // silence frames of silence; returns whether it came to that.
  bool waitForSoundThenSilence(std::size_t frames, std::size_t silence);

private:
  PrivateSink sink;
  std::uint64_t offset; // the bytes of the file before the start
  Samples recorded;     // what has been read since the start
};

} // namespace test_support

// Ends a test as skipped, saying why, when the program does not run beside
// a private sound server; sink (an optional PrivateSink) gets its sink
// otherwise.
#define SKIP_WITHOUT_PRIVATE_SINK(sink)                                                            \
  sink = test_support::privateSink();                                                              \
  if (!sink)                                                                                       \
  GTEST_SKIP() << "runs beside a private sound server: ctest starts one with "                     \
                  "tests/support/with_sound_server.sh"

#endif
