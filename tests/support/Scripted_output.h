#ifndef SINUVANE_TESTS_SUPPORT_SCRIPTED_OUTPUT_H
#define SINUVANE_TESTS_SUPPORT_SCRIPTED_OUTPUT_H

// A sound output of the tests' own, for the tape deck and the deck window:
// it plays only when the test says, so that what the deck gave it, what
// has played and whether it is paused are known to the frame.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "playback/Sound_output.h"

namespace test_support {

// A sound output that plays only when told: what it was given, what it
// played, paused or not, as the deck's promises need to see.
class ScriptedOutput : public Playback_ns::SoundOutput {
public:
  explicit ScriptedOutput(std::uint16_t channels = 1, std::uint32_t rate = 44100)
      : shape{rate, channels} {}
  ~ScriptedOutput() override {
    if (onGone) {
      onGone();
    }
  }

  Playback_ns::OutputFormat format() const override { return shape; }
  std::size_t bufferFrames() const override { return bufferSize; }
  std::size_t queue(std::span<const std::int16_t> samples) override {
    const std::size_t room = roomFrames - (queued.size() / shape.channels - playedCount);
    const std::size_t frames = std::min(room, samples.size() / shape.channels);
    queued.insert(queued.end(), samples.begin(),
                  samples.begin() + static_cast<std::ptrdiff_t>(frames * shape.channels));
    return frames;
  }
  bool waitForRoom(std::chrono::milliseconds) override { return true; }
  std::uint64_t playedFrames() override { return playedCount; }
  std::uint64_t queuedFrames() const override { return queued.size() / shape.channels; }
  void pause() override { isPaused = true; }
  void resume() override { isPaused = false; }
  bool paused() const override { return isPaused; }
  void discard() override { queued.resize(playedCount * shape.channels); }
  bool waitUntilPlayed(std::chrono::milliseconds) override {
    return playedCount == queuedFrames();
  }
  void close() noexcept override {}

  // Plays up to frames of what is queued, unless paused.
  void playFor(std::size_t frames) {
    if (!isPaused) {
      playedCount = std::min<std::uint64_t>(playedCount + frames, queuedFrames());
    }
  }
  // The first channel of every frame played.
  std::vector<std::int16_t> played() const {
    std::vector<std::int16_t> first;
    for (std::size_t frame = 0; frame < playedCount; ++frame) {
      first.push_back(queued[frame * shape.channels]);
    }
    return first;
  }
  // The samples queued, every channel.
  const std::vector<std::int16_t>& all() const { return queued; }

  // Runs when the output goes, closed by its owner.
  std::function<void()> onGone;

private:
  static constexpr std::size_t bufferSize = 441;
  static constexpr std::size_t roomFrames = 4 * bufferSize;
  Playback_ns::OutputFormat shape;
  std::vector<std::int16_t> queued;
  std::uint64_t playedCount = 0;
  bool isPaused = false;
};

} // namespace test_support

#endif
