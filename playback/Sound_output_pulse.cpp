// The sound output on Linux: a playback stream of the PulseAudio client
// library, which reaches PulseAudio and PipeWire servers alike. The stream
// is driven by a main loop of its own that runs only inside the calls, so
// no thread of the library's runs beside the program's.
//
// The position played comes from the server's timing: the stream's read
// index (what the sink has taken from the stream) less the sink's latency
// (what it holds but has not yet played), carried forward by the time
// since. A pause corks the stream, a discard flushes it; both then ask the
// server for its read index, which is exact while nothing plays.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <pulse/pulseaudio.h>

#include "playback/Playback_errors.h"
#include "playback/Sound_output.h"

namespace Playback_ns {

namespace {

using Clock = std::chrono::steady_clock;

// The name the program and its stream have on the server.
constexpr const char* applicationName = "Sinuvane";
constexpr const char* streamName = "Tape";
// The length of one buffer, and how many the stream holds at most.
constexpr std::chrono::milliseconds bufferLength{20};
constexpr std::uint32_t buffersHeld = 4;
// How old the server's timing may be before a call asks for it anew.
constexpr std::chrono::milliseconds timingInterval{10};
// Microseconds in a second, the unit of the library's times.
constexpr std::uint64_t microsecondsPerSecond = 1'000'000;

// The frames that pass in a time at rate, rounded down.
std::int64_t framesIn(std::chrono::microseconds time, std::uint32_t rate) {
  return time.count() * static_cast<std::int64_t>(rate) /
         static_cast<std::int64_t>(microsecondsPerSecond);
}

// The server's account of the stream at one moment.
struct Timing {
  bool known = false;           // an account has come since the last change of state
  std::int64_t readFrames = 0;  // frames the sink has taken from the stream
  std::int64_t writeFrames = 0; // frames the stream holds up to, as the server counts
  std::int64_t sinkFrames = 0;  // frames the sink holds that have not played
  bool playing = false;         // the stream had data and was not corked
  Clock::time_point at;         // when the account came
};

class PulseOutput final : public SoundOutput {
public:
  explicit PulseOutput(const OutputFormat& format);
  ~PulseOutput() override { close(); }

  OutputFormat format() const override { return streamFormat; }
  std::size_t bufferFrames() const override { return framesOfBuffer; }
  std::size_t queue(std::span<const std::int16_t> samples) override;
  bool waitForRoom(std::chrono::milliseconds timeout) override;
  std::uint64_t playedFrames() override;
  std::uint64_t queuedFrames() const override { return framesQueued; }
  void pause() override;
  void resume() override;
  bool paused() const override { return isPaused; }
  void discard() override;
  bool waitUntilPlayed(std::chrono::milliseconds timeout) override;
  void close() noexcept override;

private:
  // The reason the library gives for its last failure.
  std::string reason() const { return pa_strerror(pa_context_errno(context)); }
  // Throws error with the library's reason, or with reasonCode's text.
  [[noreturn]] void fail(PlaybackError error, int reasonCode = PA_OK) const;
  // Throws soundOutputFailed when the connection or the stream has failed.
  void checkAlive() const;
  // Runs the loop until done() holds or the deadline passes; returns done().
  template <class Done> bool runUntil(Done done, Clock::time_point deadline);
  // Runs whatever the loop has ready, without waiting.
  void runReady();
  // Waits for op to end (at most systemPatience); fails otherwise.
  void await(pa_operation* op);
  // Sends the stream command start() makes, its success reported into
  // succeeded, and waits until the server has done it; fails otherwise.
  template <class Start> void command(Start start);
  // Asks the server for its timing when no request is out and the last
  // account is older than timingInterval (or always, when forced).
  void requestTiming(bool forced);
  // Asks for the timing and waits until it has come.
  void awaitTiming();
  // The frames played by the last account, carried forward to now.
  std::uint64_t estimatePlayed();

  static void onTiming(pa_stream* stream, int success, void* self);
  static void onSuccess(pa_stream* stream, int success, void* succeeded);

  OutputFormat streamFormat;
  std::size_t frameBytes;          // bytes of one frame
  std::size_t framesOfBuffer = 0;  // frames of one buffer
  pa_mainloop* loop = nullptr;     // the stream's own loop
  pa_context* context = nullptr;   // the connection to the server
  pa_stream* stream = nullptr;     // the playback stream
  std::uint64_t framesQueued = 0;  // frames queued less those discarded
  std::uint64_t framesPlayed = 0;  // the last position told
  bool isPaused = false;           // the stream is corked
  Timing timing;                   // the server's latest account
  int succeeded = 0;               // the server did the last stream command
  bool timingAsked = false;        // a request for the timing is out
  Clock::time_point timingAskedAt; // when it went
};

void PulseOutput::fail(PlaybackError error, int reasonCode) const {
  throwError(error, {}, reasonCode == PA_OK ? reason() : std::string(pa_strerror(reasonCode)));
}

void PulseOutput::checkAlive() const {
  if (stream == nullptr) {
    throwError(PlaybackError::soundOutputFailed, {}, pa_strerror(PA_ERR_BADSTATE));
  }
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
      !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
    fail(PlaybackError::soundOutputFailed);
  }
}

template <class Done> bool PulseOutput::runUntil(Done done, Clock::time_point deadline) {
  while (!done()) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      return false;
    }
    const auto wait = std::chrono::ceil<std::chrono::microseconds>(deadline - now);
    if (pa_mainloop_prepare(loop, static_cast<int>(std::min<std::int64_t>(
                                      wait.count(), std::numeric_limits<int>::max()))) < 0 ||
        pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
      fail(PlaybackError::soundOutputFailed, PA_ERR_INTERNAL);
    }
  }
  return true;
}

void PulseOutput::runReady() {
  while (pa_mainloop_iterate(loop, 0, nullptr) > 0) {
  }
  checkAlive();
}

void PulseOutput::onSuccess(pa_stream* /*stream*/, int success, void* succeeded) {
  *static_cast<int*>(succeeded) = success;
}

void PulseOutput::await(pa_operation* op) {
  if (op == nullptr) {
    fail(PlaybackError::soundOutputFailed);
  }
  const bool ended = runUntil(
      [&] {
        checkAlive();
        return pa_operation_get_state(op) != PA_OPERATION_RUNNING;
      },
      Clock::now() + systemPatience);
  if (!ended) {
    pa_operation_cancel(op);
  }
  pa_operation_unref(op);
  if (!ended) {
    fail(PlaybackError::soundOutputFailed, PA_ERR_TIMEOUT);
  }
}

template <class Start> void PulseOutput::command(Start start) {
  succeeded = 0;
  await(start());
  if (succeeded == 0) {
    fail(PlaybackError::soundOutputFailed);
  }
}

void PulseOutput::onTiming(pa_stream* stream, int success, void* self) {
  auto& output = *static_cast<PulseOutput*>(self);
  output.timingAsked = false;
  const pa_timing_info* info = success != 0 ? pa_stream_get_timing_info(stream) : nullptr;
  if (info == nullptr || info->read_index_corrupt != 0 || info->write_index_corrupt != 0) {
    return;
  }
  const auto bytesPerFrame = static_cast<std::int64_t>(output.frameBytes);
  output.timing.known = true;
  output.timing.readFrames = info->read_index / bytesPerFrame;
  output.timing.writeFrames = info->write_index / bytesPerFrame;
  output.timing.sinkFrames =
      framesIn(std::chrono::microseconds(info->sink_usec), output.streamFormat.rate);
  output.timing.playing = info->playing != 0;
  output.timing.at = Clock::now();
}

void PulseOutput::requestTiming(bool forced) {
  if (timingAsked || (!forced && timing.known && Clock::now() - timingAskedAt < timingInterval)) {
    return;
  }
  pa_operation* op = pa_stream_update_timing_info(stream, onTiming, this);
  if (op == nullptr) {
    fail(PlaybackError::soundOutputFailed);
  }
  pa_operation_unref(op);
  timingAsked = true;
  timingAskedAt = Clock::now();
}

void PulseOutput::awaitTiming() {
  timing.known = false;
  requestTiming(true);
  if (!runUntil(
          [&] {
            checkAlive();
            return timing.known;
          },
          Clock::now() + systemPatience)) {
    fail(PlaybackError::soundOutputFailed, PA_ERR_TIMEOUT);
  }
}

std::uint64_t PulseOutput::estimatePlayed() {
  if (!timing.known) {
    return framesPlayed;
  }
  if (isPaused) {
    // Corked: what the sink has taken is what has played.
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(timing.readFrames), framesQueued);
  }
  const auto since =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - timing.at);
  const std::int64_t estimate =
      timing.readFrames - timing.sinkFrames + framesIn(since, streamFormat.rate);
  // A stream without data plays nothing of what is queued after the
  // account; one with data plays on.
  const std::int64_t most =
      timing.playing ? static_cast<std::int64_t>(framesQueued) : timing.readFrames;
  return std::max<std::uint64_t>(
      framesPlayed, static_cast<std::uint64_t>(std::clamp<std::int64_t>(
                        estimate, 0, std::min(most, static_cast<std::int64_t>(framesQueued)))));
}

PulseOutput::PulseOutput(const OutputFormat& format)
    : streamFormat(format), frameBytes(sizeof(std::int16_t) * format.channels) {
  const Clock::time_point deadline = Clock::now() + systemPatience;
  const auto noOutput = [&](int reasonCode) { fail(PlaybackError::noSoundOutput, reasonCode); };
  // Runs the loop until ready() holds; no output when good() fails first or
  // the deadline passes.
  const auto awaitOpen = [&](auto good, auto ready) {
    if (!runUntil(
            [&] {
              if (!good()) {
                noOutput(PA_OK);
              }
              return ready();
            },
            deadline)) {
      noOutput(PA_ERR_TIMEOUT);
    }
  };
  const pa_sample_spec streamShape{PA_SAMPLE_S16NE, format.rate,
                                   static_cast<std::uint8_t>(format.channels)};
  if (format.channels < 1 || format.channels > 2 || pa_sample_spec_valid(&streamShape) == 0) {
    throwError(PlaybackError::noSoundOutput, {}, pa_strerror(PA_ERR_NOTSUPPORTED));
  }
  loop = pa_mainloop_new();
  if (loop == nullptr) {
    throwError(PlaybackError::noSoundOutput, {}, pa_strerror(PA_ERR_INTERNAL));
  }
  context = pa_context_new(pa_mainloop_get_api(loop), applicationName);
  if (context == nullptr) {
    close();
    throwError(PlaybackError::noSoundOutput, {}, pa_strerror(PA_ERR_INTERNAL));
  }
  try {
    // Never start a server of the user's own: no server is an error here.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      noOutput(PA_OK);
    }
    awaitOpen([&] { return PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); },
              [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; });

    stream = pa_stream_new(context, streamName, &streamShape, nullptr);
    if (stream == nullptr) {
      noOutput(PA_OK);
    }
    const auto bufferBytes = static_cast<std::uint32_t>(
        pa_usec_to_bytes(std::chrono::microseconds(bufferLength).count(), &streamShape));
    pa_buffer_attr attributes{};
    attributes.maxlength = buffersHeld * bufferBytes;
    attributes.tlength = buffersHeld * bufferBytes;
    // Play whatever is there at once. A stream that runs dry waits for its
    // next frame: without any prebuffering its read index would run on
    // through the silence, and the frames queued after it would be dropped.
    attributes.prebuf = static_cast<std::uint32_t>(frameBytes);
    attributes.minreq = bufferBytes;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) < 0) {
      noOutput(PA_OK);
    }
    // Ready to take frames once the server's first request has come.
    awaitOpen([&] { return PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); },
              [&] {
                return pa_stream_get_state(stream) == PA_STREAM_READY &&
                       pa_stream_writable_size(stream) >= frameBytes;
              });
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
    framesOfBuffer =
        std::max<std::size_t>(1, (granted != nullptr ? granted->minreq : bufferBytes) / frameBytes);
  } catch (...) {
    close();
    throw;
  }
}

std::size_t PulseOutput::queue(std::span<const std::int16_t> samples) {
  runReady();
  const std::size_t room = pa_stream_writable_size(stream);
  if (room == static_cast<std::size_t>(-1)) {
    fail(PlaybackError::soundOutputFailed);
  }
  const std::size_t frames = std::min(samples.size() / streamFormat.channels, room / frameBytes);
  if (frames == 0) {
    return 0;
  }
  if (pa_stream_write(stream, samples.data(), frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) <
      0) {
    fail(PlaybackError::soundOutputFailed);
  }
  framesQueued += frames;
  // The frames go to the server from the loop: now, not at the next call.
  runReady();
  return frames;
}

bool PulseOutput::waitForRoom(std::chrono::milliseconds timeout) {
  runReady();
  return runUntil(
      [&] {
        checkAlive();
        return pa_stream_writable_size(stream) >= frameBytes;
      },
      Clock::now() + timeout);
}

std::uint64_t PulseOutput::playedFrames() {
  runReady();
  requestTiming(false);
  framesPlayed = estimatePlayed();
  return framesPlayed;
}

void PulseOutput::pause() {
  if (isPaused) {
    return;
  }
  runReady();
  command([&] { return pa_stream_cork(stream, 1, onSuccess, &succeeded); });
  isPaused = true;
  awaitTiming();
  framesPlayed = estimatePlayed();
}

void PulseOutput::resume() {
  if (!isPaused) {
    return;
  }
  runReady();
  command([&] { return pa_stream_cork(stream, 0, onSuccess, &succeeded); });
  isPaused = false;
  // The account taken while corked says nothing of the sink's latency.
  timing.known = false;
  requestTiming(true);
}

void PulseOutput::discard() {
  runReady();
  command([&] { return pa_stream_flush(stream, onSuccess, &succeeded); });
  // The server's queue now ends where the sink had taken it to; what the
  // sink holds of it plays out within its latency.
  awaitTiming();
  framesQueued = std::min<std::uint64_t>(
      framesQueued, static_cast<std::uint64_t>(std::max<std::int64_t>(0, timing.writeFrames)));
  framesPlayed = std::min(framesPlayed, framesQueued);
  if (!waitUntilPlayed(systemPatience)) {
    fail(PlaybackError::soundOutputFailed, PA_ERR_TIMEOUT);
  }
}

bool PulseOutput::waitUntilPlayed(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (playedFrames() < framesQueued) {
    if (isPaused) {
      runUntil([] { return false; }, deadline);
      return false;
    }
    // Once the sink has taken the last frame, it has played once the
    // latency it then had has passed.
    awaitTiming();
    Clock::time_point next = Clock::now() + timingInterval;
    if (timing.readFrames >= static_cast<std::int64_t>(framesQueued)) {
      const Clock::time_point end =
          timing.at + std::chrono::microseconds(timing.sinkFrames *
                                                static_cast<std::int64_t>(microsecondsPerSecond) /
                                                streamFormat.rate);
      if (Clock::now() >= end) {
        framesPlayed = framesQueued;
        return true;
      }
      next = std::min(next, end);
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    runUntil([] { return false; }, std::min(next, deadline));
  }
  return true;
}

void PulseOutput::close() noexcept {
  if (stream != nullptr) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (context != nullptr) {
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }
  if (loop != nullptr) {
    pa_mainloop_free(loop);
    loop = nullptr;
  }
}

} // namespace

std::unique_ptr<SoundOutput> openSoundOutput(const OutputFormat& format) {
  return std::make_unique<PulseOutput>(format);
}

} // namespace Playback_ns
