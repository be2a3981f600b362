#include "tests/support/Decoder_round_trip.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#include <unistd.h>

#include "tests/support/Program_run.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Tzx_reader.h"
#include "tests/support/Wav_builder.h"

namespace test_support {

namespace {

namespace fs = std::filesystem;

// Where the output and errors of the programs run go.
constexpr const char* nowhere = "/dev/null";

// The stored byte of the sample 0.
constexpr std::uint8_t silenceByte = 0x80;
// How far the square wave's levels lie from the zero point.
constexpr int squareAmplitude = 100;
// Silence on each side of a sentinel block, in milliseconds.
constexpr std::uint32_t framingSilence = 500;
constexpr std::uint32_t millisecondsPerSecond = 1000;
// Pilot pulses of a sentinel block: enough for the decoder, short to decode.
constexpr std::uint32_t sentinelPilotPulses = 300;
// The sentinel block's flag and payload, unlike any block a test makes.
constexpr std::uint8_t sentinelFlag = 0xFF;
const std::vector<std::uint8_t> sentinelPayload{'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'};

// Layout of the RIFF/WAVE files read here.
constexpr std::size_t riffHeaderSize = 12; // "RIFF", length, "WAVE"
constexpr std::size_t chunkHeaderSize = 8; // tag, length
constexpr std::size_t fmtChannelsAt = 2;   // in the "fmt " body
constexpr std::size_t fmtRateAt = 4;
constexpr std::size_t fmtBitsAt = 14;
constexpr std::size_t fmtMinimumSize = 16;
constexpr std::uint16_t pcmFormat = 1;
constexpr unsigned bitsPerByte = 8;

// The noisy chain: how loud the noise is mixed in beside the signal, and
// the band it then keeps.
constexpr const char* signalVolume = "0.8";
constexpr const char* noiseVolume = "0.15";
constexpr const char* highPassHz = "100";
constexpr const char* lowPassHz = "3500";

// The whole file at path; empty when it cannot be read.
Bytes fileBytes(const fs::path& path) { return readFile(path).value_or(Bytes{}); }

// The samples of an 8-bit mono PCM WAV file.
struct Wav8 {
  std::string error;    // empty when the file is one
  std::uint32_t rate{}; // samples per second
  Bytes samples;        // as stored
};

Wav8 readWav8(const fs::path& path) {
  const Bytes bytes = fileBytes(path);
  Wav8 wav;
  if (bytes.size() < riffHeaderSize ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "RIFF") {
    wav.error = "not a WAV file: " + path.string();
    return wav;
  }
  bool formatSeen = false;
  std::size_t at = riffHeaderSize;
  while (at <= bytes.size() && bytes.size() - at >= chunkHeaderSize) {
    const std::string_view tag(reinterpret_cast<const char*>(bytes.data() + at), 4);
    const std::size_t length = littleEndianAt(bytes, at + 4, 4);
    const std::size_t body = at + chunkHeaderSize;
    const std::size_t available = std::min(length, bytes.size() - body);
    if (tag == "fmt " && available >= fmtMinimumSize) {
      if (littleEndianAt(bytes, body, 2) != pcmFormat ||
          littleEndianAt(bytes, body + fmtChannelsAt, 2) != 1 ||
          littleEndianAt(bytes, body + fmtBitsAt, 2) != bitsPerByte) {
        wav.error = "not 8-bit mono PCM: " + path.string();
        return wav;
      }
      wav.rate = littleEndianAt(bytes, body + fmtRateAt, 4);
      formatSeen = true;
    } else if (tag == "data" && formatSeen) {
      wav.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                         bytes.begin() + static_cast<std::ptrdiff_t>(body + available));
      return wav;
    }
    at = body + available + (available % 2);
  }
  wav.error = "no format and data chunks: " + path.string();
  return wav;
}

Bytes wav8File(std::uint32_t rate, const Bytes& samples) {
  return writtenHeader(rate, static_cast<std::uint32_t>(samples.size())) + samples;
}

// The square wave's samples of the pulses.
Bytes squareSamples(const std::vector<std::uint32_t>& pulses, bool startsHigh) {
  Bytes samples;
  bool high = startsHigh;
  for (const std::uint32_t n : pulses) {
    samples.insert(
        samples.end(), n,
        static_cast<std::uint8_t>(silenceByte + (high ? squareAmplitude : -squareAmplitude)));
    high = !high;
  }
  return samples;
}

// The tape framed: silence, sentinel, silence, the tape, silence, sentinel,
// silence.
Bytes framed(const Bytes& tape, std::uint32_t rate) {
  TapeTiming timing;
  timing.dataPilot = sentinelPilotPulses;
  TapeSignal sentinel(rate, timing);
  sentinel.block(sentinelFlag, sentinelPayload);
  const Bytes sentinelSamples = squareSamples(sentinel.pulses(), true);
  const Bytes silence(std::size_t{rate} * framingSilence / millisecondsPerSecond, silenceByte);
  Bytes out;
  for (const Bytes* part :
       {&silence, &sentinelSamples, &silence, &tape, &silence, &sentinelSamples, &silence}) {
    out.insert(out.end(), part->begin(), part->end());
  }
  return out;
}

} // namespace

std::string_view triggerName(Trigger trigger) {
  return trigger == Trigger::schmitt ? "schmitt" : "simple";
}

std::string findProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path == nullptr ? "" : path;
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const fs::path candidate = fs::path(folders.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
    folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
  }
  return {};
}

int runProgram(const std::vector<std::string>& arguments) {
  ProgramRun run;
  run.program = findProgram(arguments.front());
  if (run.program.empty()) {
    return -1;
  }
  run.arguments.assign(arguments.begin() + 1, arguments.end());
  run.outputFile = nowhere;
  run.errorFile = nowhere;
  return test_support::runProgram(run);
}

std::size_t RoundTrip::blocksBack() const {
  std::size_t count = 0;
  for (const bool back : cameBack) {
    count += back ? 1 : 0;
  }
  return count;
}

RoundTrip decodeRoundTrip(const fs::path& wav, const std::vector<Bytes>& expectedBlocks,
                          Trigger trigger) {
  RoundTrip trip;
  trip.cameBack.assign(expectedBlocks.size(), false);
  const Wav8 tape = readWav8(wav);
  if (!tape.error.empty()) {
    trip.error = tape.error;
    return trip;
  }
  const fs::path framedWav = fs::path(wav).replace_extension(".framed.wav");
  const fs::path tzx = fs::path(wav).replace_extension(".decoded.tzx");
  std::error_code ignored;
  fs::remove(tzx, ignored);
  if (!writeFile(framedWav, wav8File(tape.rate, framed(tape.samples, tape.rate)))) {
    trip.error = "cannot write " + framedWav.string();
    return trip;
  }
  const int status =
      runProgram({std::string(decoderProgram), "-t", std::string(triggerName(trigger)),
                  framedWav.string(), tzx.string()});
  fs::remove(framedWav, ignored);
  if (status != 0) {
    trip.error = std::string(decoderProgram) + " failed with status " + std::to_string(status);
    return trip;
  }
  const TzxContent content = readTzxDataBlocks(fileBytes(tzx));
  fs::remove(tzx, ignored);
  if (!content.error.empty()) {
    trip.error = "the decoder's TZX file: " + content.error;
    return trip;
  }
  const Bytes sentinel = romBlockBytes(sentinelFlag, sentinelPayload);
  for (const TzxDataBlock& block : content.blocks) {
    if (block.bytes == sentinel) {
      continue;
    }
    trip.decoded.push_back(block.bytes);
  }
  // Each expected block is looked for after the last one found, so that a
  // block lost or broken in between does not hide the rest.
  std::size_t next = 0;
  for (std::size_t i = 0; i < expectedBlocks.size(); ++i) {
    for (std::size_t k = next; k < content.blocks.size(); ++k) {
      const TzxDataBlock& block = content.blocks[k];
      if (block.lastByteBits == bitsPerByte && block.bytes == expectedBlocks[i]) {
        trip.cameBack[i] = true;
        next = k + 1;
        break;
      }
    }
  }
  return trip;
}

Bytes squareWaveWav(const std::vector<std::uint32_t>& pulses, std::uint32_t sampleRate,
                    bool startsHigh) {
  return wav8File(sampleRate, squareSamples(pulses, startsHigh));
}

std::string bandLimitedNoisyCopy(const fs::path& input, const fs::path& output) {
  const Wav8 wav = readWav8(input);
  if (!wav.error.empty()) {
    return wav.error;
  }
  const fs::path noise = fs::path(output).replace_extension(".noise.wav");
  const std::string rate = std::to_string(wav.rate);
  const std::string samples = std::to_string(wav.samples.size()) + "s";
  const std::string sox(audioToolProgram);
  // -R: the same noise on every run.
  if (runProgram({sox, "-R", "-n", "-r", rate, "-c", "1", "-b", "8", noise.string(), "synth",
                  samples, "whitenoise"}) != 0) {
    return sox + " could not make the noise";
  }
  const int status = runProgram({sox, "-R", "-m", "-v", signalVolume, input.string(), "-v",
                                 noiseVolume, noise.string(), "-b", "8", output.string(),
                                 "highpass", highPassHz, "lowpass", lowPassHz});
  std::error_code ignored;
  fs::remove(noise, ignored);
  return status == 0 ? "" : sox + " could not mix and filter " + input.string();
}

} // namespace test_support
