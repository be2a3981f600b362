// The sound output's costs, on the sound server the environment names (the
// user's own, or a private one: tests/support/with_sound_server.sh 44100 1
// build/release/bench/bench_playback): how soon the first frame queued
// reaches the sink, after an open and after a resume, as a recorder of the
// sink's monitor hears it; the processor time of a few seconds of playing
// the way the deck plays (a buffer drawn whenever there is room, the
// position read each time); and the memory of it.
//
//   bench_playback [RUNS]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include <pulse/pulseaudio.h>
#include <sys/resource.h>

#include "playback/Sound_output.h"
#include "tests/support/Test_plumbing.h"

namespace {

using Clock = std::chrono::steady_clock;
using Playback_ns::OutputFormat;

constexpr OutputFormat tapeFormat{44100, 1};
constexpr int defaultRuns = 10;
// The recorder's fragments: a millisecond, so that it hears a frame soon
// after the sink has played it.
constexpr std::chrono::microseconds recorderFragment{1000};
// How long the processor time is measured over, and the goal.
constexpr auto playingTime = std::chrono::seconds(4);
constexpr double cpuGoalPercent = 2.0;
constexpr double startGoalMilliseconds = 50.0;
// The tone played: a quiet sine, never 0.
constexpr double toneHz = 1000.0;
constexpr double toneAmplitude = 8000.0;
// How long a run waits for the recorder before it gives up.
constexpr auto patience = std::chrono::seconds(10);
// Silence before a resume is timed, so that the frames heard come after it.
constexpr auto settle = std::chrono::milliseconds(200);
constexpr double bytesPerKiB = 1024.0;

// A recorder of the default sink's monitor, on a thread of libpulse's own:
// notes when the first sample other than 0 arrives after it was armed.
class MonitorRecorder {
public:
  MonitorRecorder() : loop(pa_threaded_mainloop_new()) {
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "sinuvane bench recorder");
    pa_context_set_state_callback(context, onContext, this);
    pa_threaded_mainloop_start(loop);
    pa_threaded_mainloop_lock(loop);
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    while (pa_context_get_state(context) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
      pa_threaded_mainloop_wait(loop);
    }
    if (pa_context_get_state(context) == PA_CONTEXT_READY) {
      const pa_sample_spec spec{PA_SAMPLE_S16NE, tapeFormat.rate, 1};
      stream = pa_stream_new(context, "monitor", &spec, nullptr);
      pa_stream_set_state_callback(stream, onStream, this);
      pa_stream_set_read_callback(stream, onRead, this);
      pa_buffer_attr attributes{};
      attributes.maxlength = static_cast<std::uint32_t>(-1);
      attributes.fragsize =
          static_cast<std::uint32_t>(pa_usec_to_bytes(recorderFragment.count(), &spec));
      pa_stream_connect_record(stream, "@DEFAULT_MONITOR@", &attributes, PA_STREAM_ADJUST_LATENCY);
      while (pa_stream_get_state(stream) != PA_STREAM_READY &&
             PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        pa_threaded_mainloop_wait(loop);
      }
      ready = pa_stream_get_state(stream) == PA_STREAM_READY;
    }
    pa_threaded_mainloop_unlock(loop);
  }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;
  ~MonitorRecorder() {
    pa_threaded_mainloop_stop(loop);
    if (stream != nullptr) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_threaded_mainloop_free(loop);
  }

  // Whether it records.
  bool records() const { return ready; }
  // Listens for sound from now on.
  void arm() {
    heardAt.store(Clock::time_point{});
    armed.store(true);
  }
  // Waits until sound is heard after arm; returns when it arrived, or
  // nothing when it does not within the patience.
  std::optional<Clock::time_point> waitForSound() const {
    const Clock::time_point deadline = Clock::now() + patience;
    while (heardAt.load() == Clock::time_point{}) {
      if (Clock::now() >= deadline) {
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return heardAt.load();
  }

private:
  static void wake(void* self) {
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop, 0);
  }
  static void onContext(pa_context* /*context*/, void* self) { wake(self); }
  static void onStream(pa_stream* /*stream*/, void* self) { wake(self); }
  static void onRead(pa_stream* stream, std::size_t /*bytes*/, void* self) {
    auto& recorder = *static_cast<MonitorRecorder*>(self);
    const void* data = nullptr;
    std::size_t length = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &length) == 0) {
      if (length == 0) {
        break;
      }
      if (data != nullptr && recorder.armed.load()) {
        const std::span samples(static_cast<const std::int16_t*>(data),
                                length / sizeof(std::int16_t));
        if (std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; })) {
          recorder.heardAt.store(Clock::now());
          recorder.armed.store(false);
        }
      }
      pa_stream_drop(stream);
    }
  }

  pa_threaded_mainloop* loop;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool ready = false;
  std::atomic<bool> armed{false};
  std::atomic<Clock::time_point> heardAt{};
};

// Milliseconds between two times.
double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The processor time this process has used, in seconds.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The deck's way of drawing: one buffer of a sine at a time, carried on
// from where the last ended.
class Tone {
public:
  explicit Tone(std::size_t frames) : buffer(frames) {}
  // The next buffer of the tone.
  std::span<const std::int16_t> next() {
    for (std::int16_t& sample : buffer) {
      const double value = toneAmplitude * std::sin(2.0 * std::numbers::pi * toneHz *
                                                    static_cast<double>(frame++) / tapeFormat.rate);
      sample = static_cast<std::int16_t>(value);
      if (sample == 0) {
        sample = 1;
      }
    }
    return buffer;
  }

private:
  std::vector<std::int16_t> buffer;
  std::uint64_t frame = 0;
};

// Median and largest of times.
void reportTimes(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-34s median %6.1f ms, largest %6.1f ms of %zu (goal under %.0f ms)\n", what,
              times[times.size() / 2], times.back(), times.size(), startGoalMilliseconds);
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRuns;
  std::vector<double> opens;
  std::vector<double> afterOpen;
  std::vector<double> afterQueue;
  std::vector<double> afterResume;
  std::size_t bufferFrames = 0;
  // The recorder goes before the processor time is measured: it takes 1000
  // fragments a second.
  auto recording = std::make_unique<MonitorRecorder>();
  MonitorRecorder& recorder = *recording;
  if (!recorder.records()) {
    std::fprintf(stderr, "bench_playback: cannot record the default sink's monitor\n");
    return 1;
  }
  for (int run = 0; run < runs; ++run) {
    std::this_thread::sleep_for(settle);
    recorder.arm();
    const Clock::time_point start = Clock::now();
    const auto output = Playback_ns::openSoundOutput(tapeFormat);
    const Clock::time_point opened = Clock::now();
    bufferFrames = output->bufferFrames();
    Tone tone(bufferFrames);
    output->queue(tone.next());
    const Clock::time_point queued = Clock::now();
    const auto heard = recorder.waitForSound();
    if (!heard) {
      std::fprintf(stderr, "bench_playback: the recorder heard nothing\n");
      return 1;
    }
    opens.push_back(millisecondsBetween(start, opened));
    afterOpen.push_back(millisecondsBetween(start, *heard));
    afterQueue.push_back(millisecondsBetween(queued, *heard));

    // Paused with buffers queued, then resumed.
    while (output->queue(tone.next()) > 0) {
    }
    output->pause();
    std::this_thread::sleep_for(settle);
    recorder.arm();
    const Clock::time_point resumed = Clock::now();
    output->resume();
    const auto heardAgain = recorder.waitForSound();
    if (!heardAgain) {
      std::fprintf(stderr, "bench_playback: the recorder heard nothing after the resume\n");
      return 1;
    }
    afterResume.push_back(millisecondsBetween(resumed, *heardAgain));
    output->discard();
  }
  std::printf("stream: %u Hz, %zu frames a buffer (%.1f ms)\n", tapeFormat.rate, bufferFrames,
              1000.0 * static_cast<double>(bufferFrames) / tapeFormat.rate);
  reportTimes("open", opens);
  reportTimes("open to the first frame heard", afterOpen);
  reportTimes("first queue to the first frame", afterQueue);
  reportTimes("resume to the next frame heard", afterResume);

  recording.reset();

  // Playing as the deck plays.
  test_support::resetPeakResident();
  const std::uint64_t residentBefore = test_support::residentBytes();
  const auto output = Playback_ns::openSoundOutput(tapeFormat);
  Tone tone(output->bufferFrames());
  std::span<const std::int16_t> pending = tone.next();
  // What the stream holds at most: what it takes before it is full.
  std::size_t taken = 0;
  while ((taken = output->queue(pending)) == pending.size()) {
    pending = tone.next();
  }
  pending = pending.subspan(taken);
  const std::uint64_t held = output->queuedFrames();
  const double processorBefore = processorSeconds();
  const Clock::time_point start = Clock::now();
  std::uint64_t readings = 0;
  while (Clock::now() - start < playingTime) {
    pending = pending.subspan(output->queue(pending));
    if (pending.empty()) {
      pending = tone.next();
    } else {
      output->waitForRoom(std::chrono::milliseconds(100));
    }
    output->playedFrames();
    ++readings;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double processor = processorSeconds() - processorBefore;
  const std::uint64_t played = output->playedFrames();
  output->waitUntilPlayed(patience);
  std::printf("playing %.1f s (%.1f s played): %.2f%% of one core (goal under %.0f%%), "
              "%llu position readings\n",
              wall, static_cast<double>(played) / tapeFormat.rate, 100.0 * processor / wall,
              cpuGoalPercent, static_cast<unsigned long long>(readings));
  const std::uint64_t peak = test_support::peakResidentBytes();
  std::printf("memory: peak resident %.1f KiB above the start, the stream holds at most %.1f KiB\n",
              static_cast<double>(peak > residentBefore ? peak - residentBefore : 0) / bytesPerKiB,
              static_cast<double>(held * sizeof(std::int16_t)) / bytesPerKiB);
  return 0;
}
