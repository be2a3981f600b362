/*
 * Finds the sink a test runs beside from environment variables and decodes the growing file of
 * what that sink plays. A SinkRecording notes the file's length when it is made, and samples()
 * appends the whole frames that have come since to one list. waitUntil polls samples() with a
 * caller's condition, and waitForSoundThenSilence builds its condition from soundRuns. Positions
 * in the file stay on frame boundaries, so channels keep their order.
 */
#include "tests/support/Sink_recording.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sound/File_name.h"

namespace test_support {

namespace {

// How often a wait reads the recording again.
constexpr std::chrono::milliseconds readInterval{5};
// The bytes of one recorded sample: s16le.
constexpr std::size_t sampleBytes = 2;

// The environment variable name's value; empty when it is not set.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The recording's file as this system names it. Wine shows the host's
// files on its drive Z:.
std::string hostFile(const std::string& path) {
#ifdef _WIN32
  return "Z:" + path;
#else
  return path;
#endif
}

// Whether frame index of samples is all silence.
bool silentFrame(const Samples& samples, std::size_t channels, std::size_t frame) {
  const auto first = samples.begin() + static_cast<std::ptrdiff_t>(frame * channels);
  return std::all_of(first, first + static_cast<std::ptrdiff_t>(channels),
                     [](std::int16_t sample) { return sample == 0; });
}

} // namespace

std::optional<PrivateSink> privateSink() {
  std::istringstream shape(environment("SINUVANE_TEST_SINK"));
  PrivateSink sink;
  // An unset variable and "none" both fail here, as neither starts with a number;
  // runsWithoutSoundServer tells them apart. Zero channels would later be a divisor.
  if (!(shape >> sink.rate >> sink.channels) || sink.rate == 0 || sink.channels == 0) {
    return std::nullopt;
  }
  sink.recording = hostFile(environment("SINUVANE_TEST_RECORDING"));
  sink.serverPid = std::atol(environment("SINUVANE_TEST_SERVER_PID").c_str());
  return sink;
}

bool runsWithoutSoundServer() { return environment("SINUVANE_TEST_SINK") == "none"; }

std::vector<SoundRun> soundRuns(const Samples& samples, std::size_t channels) {
  std::vector<SoundRun> runs;
  const std::size_t frames = samples.size() / channels;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    if (silentFrame(samples, channels, frame)) {
      continue;
    }
    // start + frames is the frame just past the last run, so an equal index extends it and a
    // larger one comes after silence. In mono, 0 5 6 0 7 gives the runs {1, 2} and {4, 1}.
    if (runs.empty() || runs.back().start + runs.back().frames != frame) {
      runs.push_back(SoundRun{frame, 0});
    }
    ++runs.back().frames;
  }
  return runs;
}

Samples soundOf(const Samples& samples, std::size_t channels) {
  Samples sound;
  for (const SoundRun& run : soundRuns(samples, channels)) {
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>(run.start * channels);
    sound.insert(sound.end(), first, first + static_cast<std::ptrdiff_t>(run.frames * channels));
  }
  return sound;
}

SinkRecording::SinkRecording(const PrivateSink& recorder) : sink(recorder), offset(0) {
  const std::size_t frameBytes = sampleBytes * sink.channels;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(pathOfFileName(sink.recording), error);
  // Rounding down keeps a half-written frame for later: a stereo file of 4098 bytes gives 4096. A
  // file whose size can't be read counts from 0.
  offset = error ? 0 : size / frameBytes * frameBytes;
}

const Samples& SinkRecording::samples() {
  const std::filesystem::path path = pathOfFileName(sink.recording);
  const std::size_t frameBytes = sampleBytes * sink.channels;
  const std::uint64_t read = offset + recorded.size() * sampleBytes;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size <= read) {
    return recorded;
  }
  std::string bytes((size - read) / frameBytes * frameBytes, '\0');
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(read));
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The read can give less than asked, or nothing when the file did not open. Bytes dropped here
  // are read again by the next call, since its position comes from the size of recorded.
  bytes.resize(static_cast<std::size_t>(file.gcount()) / frameBytes * frameBytes);
  for (std::size_t at = 0; at < bytes.size(); at += sampleBytes) {
    // Unsigned bytes keep the low one's top bit from spreading into the high one: 0xFE 0xFF joins
    // to 0xFFFE, which is -2.
    const auto low = static_cast<unsigned char>(bytes[at]);
    const auto high = static_cast<unsigned char>(bytes[at + 1]);
    recorded.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8))));
  }
  return recorded;
}

bool SinkRecording::waitUntil(const std::function<bool(const Samples&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + recordingPatience;
  // The condition is tried before the clock is looked at, so it runs at least once, and once more
  // after the last sleep.
  while (!done(samples())) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(readInterval);
  }
  return true;
}

bool SinkRecording::waitForSoundThenSilence(std::size_t frames, std::size_t silence) {
  const std::size_t channels = sink.channels;
  return waitUntil([&](const Samples& now) {
    const std::vector<SoundRun> runs = soundRuns(now, channels);
    std::size_t sound = 0;
    for (const SoundRun& run : runs) {
      sound += run.frames;
    }
    // Sound is summed over the runs, but silence counts only after the last one. For 100 frames
    // and 50 of silence, runs {10, 60} and {80, 40} end at 120, so the recording must reach 170
    // frames.
    const std::size_t end = runs.empty() ? 0 : runs.back().start + runs.back().frames;
    return sound >= frames && now.size() / channels >= end + silence;
  });
}

} // namespace test_support
