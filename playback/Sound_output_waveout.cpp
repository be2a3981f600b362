// The sound output on Windows: waveOut of winmm, with a few buffers that go
// to the device in turn. The device plays the buffers in the order they were
// written and marks each done when it has taken it, signalling an event of
// the stream's own; its position counts the frames played since the last
// reset. A pause is waveOutPause, a discard waveOutReset, which also starts
// the device's position again from 0.
//
// When everything queued is to play out, a stretch of silence follows it:
// Wine's waveOut counts a frame as played once its driver has handed it to
// the sound server, and stops the server's stream when the device has
// nothing left, so that the last 25 ms or so would stay in the server
// until more came. The silence carries them out; the position leaves it
// out.
//
// A paused stream plays nothing, so its position is held from the pause
// on: Wine's waveOut counts the frames queued on a paused device after a
// reset as played at once.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <mmsystem.h>

#include "playback/Playback_errors.h"
#include "playback/Sound_output.h"

namespace Playback_ns {

namespace {

using Clock = std::chrono::steady_clock;

// The length of one buffer, and how many the stream holds.
constexpr std::chrono::milliseconds bufferLength{20};
constexpr std::size_t buffersHeld = 4;
// The silence written after the last frames when they are to play out:
// more than Wine's driver holds beyond the position it tells (about 55 ms).
constexpr std::size_t silenceBuffers = 5;
// How often a wait for the end looks at the position again: the device
// signals done buffers, not the position reaching their end.
constexpr std::chrono::milliseconds positionInterval{5};
// The longest text of a waveOut error, with its terminating zero.
constexpr UINT errorTextLength = MAXERRORLENGTH;
// A 32-bit position runs through this many values before it starts again.
constexpr std::uint64_t positionWrap = std::uint64_t{1} << 32;

// text in UTF-8.
std::string utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) {
    return {};
  }
  std::string converted(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), length, nullptr, nullptr);
  converted.resize(static_cast<std::size_t>(length - 1));
  return converted;
}

// The system's text for a waveOut result.
std::string resultText(MMRESULT result) {
  std::array<wchar_t, errorTextLength> text{};
  if (waveOutGetErrorTextW(result, text.data(), errorTextLength) != MMSYSERR_NOERROR) {
    return "error " + std::to_string(result);
  }
  return utf8(text.data());
}

// Throws error with the system's text for result, unless it is no error.
void check(MMRESULT result, PlaybackError error) {
  if (result != MMSYSERR_NOERROR) {
    throwError(error, {}, resultText(result));
  }
}

// The milliseconds from now to a time point, for a wait of the system's.
DWORD millisecondsUntil(Clock::time_point end) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
  return static_cast<DWORD>(std::max<std::int64_t>(0, left.count()));
}

class WaveOutput final : public SoundOutput {
public:
  explicit WaveOutput(const OutputFormat& format);
  ~WaveOutput() override { close(); }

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
  // One buffer and the header the device knows it by.
  struct Buffer {
    WAVEHDR header{};
    std::vector<std::int16_t> samples;
  };

  // A stretch of silence written to the device: where it starts, in the
  // device's frames since its last reset, and its length.
  struct Silence {
    std::uint64_t start;
    std::uint64_t frames;
  };

  // Takes back the buffers the device is done with, oldest first.
  void reclaim();
  // Writes the frames at the start of samples (frames of them, at most one
  // buffer) to the device in the next free buffer, which there is.
  void write(const std::int16_t* samples, std::size_t frames);
  // Writes as much of the silence still owed as the device has room for.
  void writeSilence();
  // The frames of the stream the device has played: its position (held
  // while paused) less the silence it played.
  std::uint64_t streamFramesPlayed() const;
  // Waits for the device to finish a buffer, until the deadline at most.
  void waitForDevice(Clock::time_point deadline) const;
  // Reads the device's position into devicePlayed.
  void readPosition();

  OutputFormat streamFormat;
  std::size_t frameBytes;     // bytes of one frame
  std::size_t framesOfBuffer; // frames of one buffer
  HWAVEOUT device = nullptr;  // the open device
  HANDLE done = nullptr;      // signalled as the device finishes a buffer
  std::array<Buffer, buffersHeld> buffers;
  std::size_t oldest = 0;          // the buffer the device plays first
  std::size_t held = 0;            // buffers with the device, from oldest on
  std::uint64_t framesQueued = 0;  // frames queued less those discarded
  std::uint64_t positionBase = 0;  // frames played before the device's last reset
  std::uint64_t devicePlayed = 0;  // frames played since that reset, silence included
  std::uint32_t lastPosition = 0;  // the device's position as it last read
  std::uint64_t pausedAt = 0;      // devicePlayed at the pause
  std::uint64_t deviceWritten = 0; // frames written since that reset, silence included
  std::vector<Silence> silences;   // the silences written since that reset
  std::size_t silenceOwed = 0;     // frames of silence still to write after the last frames
  bool silenceWritten = false;     // the silence after the last frames is written or owed
  std::vector<std::int16_t> quiet; // one buffer of silence
  bool isPaused = false;           // waveOutPause is in force
};

WaveOutput::WaveOutput(const OutputFormat& format)
    : streamFormat(format), frameBytes(sizeof(std::int16_t) * format.channels),
      framesOfBuffer(std::max<std::size_t>(
          1, static_cast<std::size_t>(format.rate * bufferLength.count() / 1000))) {
  if (format.channels < 1 || format.channels > 2) {
    throwError(PlaybackError::noSoundOutput, {}, resultText(WAVERR_BADFORMAT));
  }
  done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (done == nullptr) {
    throwError(PlaybackError::noSoundOutput, {}, resultText(MMSYSERR_NOMEM));
  }
  WAVEFORMATEX wave{};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = format.channels;
  wave.nSamplesPerSec = format.rate;
  wave.wBitsPerSample = 16;
  wave.nBlockAlign = static_cast<WORD>(frameBytes);
  wave.nAvgBytesPerSec = static_cast<DWORD>(format.rate * frameBytes);
  const MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &wave,
                                      reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) {
    device = nullptr;
    close();
    throwError(PlaybackError::noSoundOutput, {}, resultText(opened));
  }
  for (Buffer& buffer : buffers) {
    buffer.samples.resize(framesOfBuffer * format.channels);
  }
  quiet.resize(framesOfBuffer * format.channels);
}

void WaveOutput::reclaim() {
  while (held > 0 && (buffers[oldest].header.dwFlags & WHDR_DONE) != 0) {
    check(waveOutUnprepareHeader(device, &buffers[oldest].header, sizeof(WAVEHDR)),
          PlaybackError::soundOutputFailed);
    buffers[oldest].header.dwFlags = 0;
    oldest = (oldest + 1) % buffersHeld;
    --held;
  }
}

void WaveOutput::waitForDevice(Clock::time_point deadline) const {
  WaitForSingleObject(done, millisecondsUntil(deadline));
}

void WaveOutput::write(const std::int16_t* samples, std::size_t frames) {
  Buffer& buffer = buffers[(oldest + held) % buffersHeld];
  std::copy_n(samples, frames * streamFormat.channels, buffer.samples.begin());
  buffer.header = WAVEHDR{};
  buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.samples.data());
  buffer.header.dwBufferLength = static_cast<DWORD>(frames * frameBytes);
  check(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)),
        PlaybackError::soundOutputFailed);
  const MMRESULT written = waveOutWrite(device, &buffer.header, sizeof(WAVEHDR));
  if (written != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR));
    buffer.header.dwFlags = 0;
    check(written, PlaybackError::soundOutputFailed);
  }
  ++held;
  deviceWritten += frames;
}

void WaveOutput::writeSilence() {
  reclaim();
  while (silenceOwed > 0 && held < buffersHeld) {
    const std::size_t frames = std::min(silenceOwed, framesOfBuffer);
    if (!silences.empty() && silences.back().start + silences.back().frames == deviceWritten) {
      silences.back().frames += frames;
    } else {
      silences.push_back(Silence{deviceWritten, frames});
    }
    write(quiet.data(), frames);
    silenceOwed -= frames;
  }
}

std::size_t WaveOutput::queue(std::span<const std::int16_t> samples) {
  if (device == nullptr) {
    throwError(PlaybackError::soundOutputFailed, {}, resultText(MMSYSERR_INVALHANDLE));
  }
  reclaim();
  const std::size_t channels = streamFormat.channels;
  const std::size_t frames = samples.size() / channels;
  std::size_t taken = 0;
  // Silence still owed after earlier frames goes first: they are to play
  // out before these.
  writeSilence();
  while (silenceOwed == 0 && held < buffersHeld && taken < frames) {
    const std::size_t count = std::min(framesOfBuffer, frames - taken);
    write(samples.data() + taken * channels, count);
    taken += count;
    framesQueued += count;
    silenceWritten = false;
  }
  return taken;
}

bool WaveOutput::waitForRoom(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    reclaim();
    if (held < buffersHeld) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    waitForDevice(deadline);
  }
}

void WaveOutput::readPosition() {
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  check(waveOutGetPosition(device, &time, sizeof(MMTIME)), PlaybackError::soundOutputFailed);
  // A device that cannot count samples counts bytes.
  const std::uint32_t position = time.wType == TIME_SAMPLES
                                     ? time.u.sample
                                     : static_cast<std::uint32_t>(time.u.cb / frameBytes);
  // The position is 32 bits wide: it comes round again after 27 hours at
  // 44100 Hz, and only what it moved by counts.
  devicePlayed += (positionWrap + position - lastPosition) % positionWrap;
  lastPosition = position;
}

std::uint64_t WaveOutput::streamFramesPlayed() const {
  const std::uint64_t counted = isPaused ? pausedAt : devicePlayed;
  std::uint64_t played = counted;
  for (const Silence& silence : silences) {
    if (counted > silence.start) {
      played -= std::min(counted - silence.start, silence.frames);
    }
  }
  return positionBase + played;
}

std::uint64_t WaveOutput::playedFrames() {
  if (device == nullptr) {
    throwError(PlaybackError::soundOutputFailed, {}, resultText(MMSYSERR_INVALHANDLE));
  }
  readPosition();
  return std::min(streamFramesPlayed(), framesQueued);
}

void WaveOutput::pause() {
  if (!isPaused) {
    check(waveOutPause(device), PlaybackError::soundOutputFailed);
    readPosition();
    pausedAt = devicePlayed;
    isPaused = true;
  }
}

void WaveOutput::resume() {
  if (isPaused) {
    check(waveOutRestart(device), PlaybackError::soundOutputFailed);
    isPaused = false;
  }
}

void WaveOutput::discard() {
  // Held still, the position is exact; the reset then starts it from 0,
  // and may end the pause: it is made again.
  const bool wasPaused = isPaused;
  pause();
  positionBase = playedFrames();
  check(waveOutReset(device), PlaybackError::soundOutputFailed);
  devicePlayed = 0;
  lastPosition = 0;
  pausedAt = 0;
  deviceWritten = 0;
  silences.clear();
  silenceOwed = 0;
  silenceWritten = false;
  framesQueued = positionBase;
  reclaim();
  check(wasPaused ? waveOutPause(device) : waveOutRestart(device),
        PlaybackError::soundOutputFailed);
  isPaused = wasPaused;
}

bool WaveOutput::waitUntilPlayed(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  if (playedFrames() < framesQueued && !silenceWritten) {
    silenceOwed = silenceBuffers * framesOfBuffer;
    silenceWritten = true;
  }
  for (;;) {
    writeSilence();
    if (playedFrames() >= framesQueued &&
        (isPaused || (silenceOwed == 0 && held == 0 && devicePlayed >= deviceWritten))) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    waitForDevice(std::min(deadline, Clock::now() + positionInterval));
  }
}

void WaveOutput::close() noexcept {
  if (device != nullptr) {
    waveOutReset(device);
    for (Buffer& buffer : buffers) {
      if ((buffer.header.dwFlags & WHDR_PREPARED) != 0) {
        waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR));
      }
    }
    waveOutClose(device);
    device = nullptr;
    held = 0;
  }
  if (done != nullptr) {
    CloseHandle(done);
    done = nullptr;
  }
}

} // namespace

std::unique_ptr<SoundOutput> openSoundOutput(const OutputFormat& format) {
  return std::make_unique<WaveOutput>(format);
}

} // namespace Playback_ns
