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

#include "bench/Conversion_timing.h"
#include "bench/Monitor_recorder.h"
#include "playback/Sound_output.h"
#include "tests/support/Test_plumbing.h"

namespace {

using Clock = std::chrono::steady_clock;
using Playback_ns::OutputFormat;

constexpr OutputFormat tapeFormat{44100, 1};
constexpr int defaultRuns = 10;
// How long the processor time is measured over.
constexpr auto playingTime = std::chrono::seconds(4);
// The tone played: a quiet sine, never 0.
constexpr double toneHz = 1000.0;
constexpr double toneAmplitude = 8000.0;
// Silence before a resume is timed, so that the frames heard come after it.
constexpr auto settle = std::chrono::milliseconds(200);
constexpr double bytesPerKiB = 1024.0;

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

} // namespace

int main(int argc, char** argv) {
  const int runs = benchmarkRuns(argc, argv, defaultRuns);
  std::vector<double> opens;
  std::vector<double> afterOpen;
  std::vector<double> afterQueue;
  std::vector<double> afterResume;
  std::size_t bufferFrames = 0;
  // The recorder goes before the processor time is measured: it takes 1000
  // fragments a second.
  auto recording = std::make_unique<MonitorRecorder>(tapeFormat.rate);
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
  output->waitUntilPlayed(recorderPatience);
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
