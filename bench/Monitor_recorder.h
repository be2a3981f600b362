#ifndef SINUVANE_BENCH_MONITOR_RECORDER_H
#define SINUVANE_BENCH_MONITOR_RECORDER_H

// What the playback benchmarks measure with: a recorder of the sound
// server's default sink's monitor, through libpulse itself, that notes when
// sound arrives; the processor time of this process; and times between
// moments.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include <pulse/pulseaudio.h>
#include <sys/resource.h>

using RecorderClock = std::chrono::steady_clock;

// The recorder's fragments: a millisecond, so that it hears a frame soon
// after the sink has played it.
inline constexpr std::chrono::microseconds recorderFragment{1000};
// How long a wait for sound lasts before it gives up.
inline constexpr auto recorderPatience = std::chrono::seconds(10);
// The goals: from a start to the first sample heard, and the processor time
// while playing, in percent of one core.
inline constexpr double startGoalMilliseconds = 50.0;
inline constexpr double cpuGoalPercent = 2.0;

// A recorder of the default sink's monitor, on a thread of libpulse's own:
// notes when the first sample other than 0 arrives after it was armed.
class MonitorRecorder {
public:
  // Records the monitor at rate frames a second, mono.
  explicit MonitorRecorder(std::uint32_t rate) : loop(pa_threaded_mainloop_new()) {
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
      const pa_sample_spec streamShape{PA_SAMPLE_S16NE, rate, 1};
      stream = pa_stream_new(context, "monitor", &streamShape, nullptr);
      pa_stream_set_state_callback(stream, onStream, this);
      pa_stream_set_read_callback(stream, onRead, this);
      pa_buffer_attr attributes{};
      attributes.maxlength = static_cast<std::uint32_t>(-1);
      attributes.fragsize =
          static_cast<std::uint32_t>(pa_usec_to_bytes(recorderFragment.count(), &streamShape));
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
    heardAt.store(RecorderClock::time_point{});
    armed.store(true);
  }
  // When sound was heard after arm; nothing when none has been yet.
  std::optional<RecorderClock::time_point> heardSince() const {
    const RecorderClock::time_point at = heardAt.load();
    return at == RecorderClock::time_point{} ? std::nullopt : std::optional(at);
  }
  // Waits until sound is heard after arm; returns when it arrived, or
  // nothing when it does not within the patience.
  std::optional<RecorderClock::time_point> waitForSound() const {
    const RecorderClock::time_point deadline = RecorderClock::now() + recorderPatience;
    while (heardAt.load() == RecorderClock::time_point{}) {
      if (RecorderClock::now() >= deadline) {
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
          recorder.heardAt.store(RecorderClock::now());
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
  std::atomic<RecorderClock::time_point> heardAt{};
};

// Milliseconds between two times.
inline double millisecondsBetween(RecorderClock::time_point from, RecorderClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The processor time this process has used, in seconds.
inline double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Prints the median and largest of times, in milliseconds, against the goal.
inline void reportTimes(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-38s median %6.1f ms, largest %6.1f ms of %zu (goal under %.0f ms)\n", what,
              times[times.size() / 2], times.back(), times.size(), startGoalMilliseconds);
}

#endif
