#ifndef SINUVANE_PLAYBACK_SOUND_OUTPUT_H
#define SINUVANE_PLAYBACK_SOUND_OUTPUT_H

// The one seam between the program and the system's sound output: a stream
// of signed 16-bit frames at a given rate. Each system's backend is one file
// of its own (Sound_output_pulse.cpp, Sound_output_waveout.cpp); nothing
// else includes the system's sound API. Its errors are in
// playback/Playback_errors.h.
//
// A stream is used by one thread at a time. It holds a few buffers at most
// (80 ms): whoever feeds it queues what it has room for and waits for room
// again, so that a pause or a discard takes effect at once. What is queued
// plays on between calls; a feeder that comes back later than the frames it
// left last lets the stream run dry, which then waits, silent, for the
// next frame (none is lost).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Playback_ns {

// The shape of a stream: signed 16-bit samples in the machine's byte order,
// channels of them to a frame, one after the other (left first).
struct OutputFormat {
  std::uint32_t rate = 0;     // frames per second
  std::uint16_t channels = 1; // 1 (mono) or 2 (stereo)
};

// The longest an open, or a call on an open stream, waits for the system
// before it fails: an open fails within 5 s.
inline constexpr std::chrono::milliseconds systemPatience{4000};

// One open stream to the system's sound output. Frames are counted from the
// open: the n-th frame queued is frame n - 1 of the stream, and a discard
// moves the end of what is queued back to what has played. Every call but
// close throws PlaybackError::soundOutputFailed, with the system's reason,
// when the output stops working or does not answer within systemPatience.
class SoundOutput {
public:
  SoundOutput() = default;
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;
  // Closes the stream as close() does; never throws.
  virtual ~SoundOutput() = default;

  // The stream's format, as opened.
  virtual OutputFormat format() const = 0;
  // The frames of one buffer: what queue takes at a time once the stream
  // has room again. The stream holds a few buffers at most.
  virtual std::size_t bufferFrames() const = 0;

  // Queues the whole frames at the start of samples (format().channels
  // samples a frame) as far as the stream has room, without waiting;
  // returns the frames taken, 0 when it is full. A paused stream takes
  // frames too and holds them until it resumes.
  virtual std::size_t queue(std::span<const std::int16_t> samples) = 0;
  // Waits until queue would take a frame, at most timeout; returns whether
  // it would.
  virtual bool waitForRoom(std::chrono::milliseconds timeout) = 0;

  // The frames that have played since the open: gone out to the system's
  // output, not only queued. Exact while the stream is paused and once
  // everything has played; between those, the system's latest account of
  // it. Never more than queuedFrames().
  virtual std::uint64_t playedFrames() = 0;
  // The frames queued since the open, less those a discard dropped: what
  // playedFrames() comes to once everything queued has played.
  virtual std::uint64_t queuedFrames() const = 0;

  // Stops playing at once; what is queued stays. Returns once the system
  // has stopped, with playedFrames() exact.
  virtual void pause() = 0;
  // Plays on from the frame after the last one played: none is lost or
  // played twice.
  virtual void resume() = 0;
  // Whether the stream is paused.
  virtual bool paused() const = 0;
  // Drops at once every frame queued that the system has not yet taken,
  // and returns once those it had taken have played (its latency, a few
  // ms): queuedFrames() is then playedFrames(). A paused stream stays
  // paused.
  virtual void discard() = 0;
  // Waits until every frame queued has played, at most timeout; returns
  // whether they have. A paused stream plays nothing meanwhile.
  virtual bool waitUntilPlayed(std::chrono::milliseconds timeout) = 0;

  // Closes the stream, dropping what is queued, and gives the system's
  // resources back; never throws. Only the destructor may follow.
  virtual void close() noexcept = 0;
};

// Opens a stream of format on the system's default sound output; it plays
// what is queued at once. Throws PlaybackError::noSoundOutput, with the
// system's reason, when there is no output, it refuses the format or it
// does not answer within systemPatience. format.channels is 1 or 2.
std::unique_ptr<SoundOutput> openSoundOutput(const OutputFormat& format);

} // namespace Playback_ns

#endif
