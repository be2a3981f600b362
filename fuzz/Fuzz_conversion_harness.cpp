// The conversion's harness (fuzzConversion): the driver's four steps on the
// input, what each leaves behind, and a known tape converted afterwards.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "fuzz/Fuzz_harness.h"
#include "fuzz/Fuzz_plumbing.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Wav_builder.h"

namespace fuzz_harness {

namespace {

namespace fs = std::filesystem;
using test_support::operator+;

// Layout numbers the checks need.
constexpr std::size_t wavHeaderSize = 44; // of the files the driver writes
constexpr std::uint64_t largestWavSamples = MainProgram_ns::maxWavSamples;
constexpr std::size_t cswNegateOffset =
    test_support::cswApplicationEnd - 1;         // last byte of the application text
constexpr std::uint8_t negateBit = 0x01;         // bit of cswNegateOffset that negates
constexpr std::uint8_t keepEdgesBit = 0x02;      // bit of cswNegateOffset that keeps edges
constexpr std::uint8_t stereoBit = 0x04;         // bit of cswNegateOffset that writes stereo
constexpr std::uint8_t silence = 0x80;           // a sample of 0 as stored
constexpr std::int64_t sineLengthDivisor = 220;  // longer pulses are silence
constexpr std::int32_t edgeLengthDivisor = 1000; // an edge's half-wave: rate / 1000 samples,
constexpr std::uint32_t shortestEdge = 2;        // and never fewer than 2

// The tape converted after every conversion to show that the driver's
// devices are closed and reusable: three pulses at 44100 Hz starting high,
// and the samples they give.
const std::vector<std::uint32_t> probePulses{4, 4, 2};
constexpr std::uint32_t probeRate = 44100;
const Bytes probeSamples{0x80, 0xDA, 0xFF, 0xDA, 0x80, 0x25, 0x00, 0x25, 0x80, 0xFF};

// The samples at from of a half-wave of n samples: a 0, then samples on
// its side of the zero line; empty when they are, else what is wrong.
std::string checkHalfWave(const Bytes& output, std::size_t from, std::uint32_t n, bool positive) {
  if (output[from] != silence) {
    return "does not start with the sample 0";
  }
  for (std::uint32_t i = 1; i < n; ++i) {
    const std::uint8_t byte = output[from + i];
    if (positive ? byte < silence : byte >= silence) {
      return "has sample " + std::to_string(i) + " on the wrong side";
    }
  }
  return {};
}

// Whether a pulse of n samples at rate is drawn as silence; the driver
// holds the rate as a signed 32-bit number.
bool silentAt(std::uint32_t n, std::uint32_t rate) {
  return static_cast<std::int64_t>(n) > static_cast<std::int32_t>(rate) / sineLengthDivisor;
}

// The length of the half-wave that keeps an edge at rate.
std::uint32_t edgeLengthAt(std::uint32_t rate) {
  return std::max(shortestEdge, static_cast<std::uint32_t>(std::max(
                                    static_cast<std::int32_t>(rate) / edgeLengthDivisor, 0)));
}

// The output of a synthesis: the header, then every pulse as a 0 followed
// by samples on its side of the zero line, or by silence when it is longer
// than the sample rate / 220. Keeping edges, a silent pulse starts with a
// half-wave of the edge's length (or of its own, when shorter) on its side,
// and a last pulse that is not silent is followed by one of the edge's
// length on the next side.
Verdict checkMonoSynthesis(const Bytes& output, const MainProgram_ns::dataType& pulses,
                           std::uint32_t rate, bool startsPositive, bool keepEdges,
                           std::uint64_t samples) {
  if (output.size() != wavHeaderSize + samples) {
    return fault("the WAV file holds " + std::to_string(output.size()) + " bytes, not " +
                 std::to_string(wavHeaderSize + samples));
  }
  if (!std::equal(output.begin(), output.begin() + wavHeaderSize,
                  test_support::writtenHeader(rate, static_cast<std::uint32_t>(samples)).begin())) {
    return fault("the WAV header is not that of the tape's rate and sample count");
  }
  const std::uint32_t edge = keepEdges ? edgeLengthAt(rate) : 0;
  std::size_t at = wavHeaderSize;
  bool positive = startsPositive;
  bool lastSilent = true;
  for (const std::uint32_t n : pulses) {
    lastSilent = silentAt(n, rate);
    const std::uint32_t lobe = lastSilent ? std::min(n, edge) : n;
    if (output[at] != silence) {
      return fault("a pulse does not start with the sample 0");
    }
    if (const std::string wrong = checkHalfWave(output, at, lobe, positive); !wrong.empty()) {
      return fault("the half-wave of a pulse of " + std::to_string(n) + " " + wrong);
    }
    for (std::uint32_t i = std::max(lobe, 1U); i < n; ++i) {
      if (output[at + i] != silence) {
        return fault("sample " + std::to_string(i) + " of a silent pulse of " + std::to_string(n) +
                     " is not silence");
      }
    }
    at += n;
    positive = !positive;
  }
  if (keepEdges && !lastSilent) {
    if (const std::string wrong = checkHalfWave(output, at, edge, positive); !wrong.empty()) {
      return fault("the closing half-wave " + wrong);
    }
  }
  return {};
}

// The output of a synthesis in stereo: its header, and frames of the mono
// synthesis's sample and its opposite, byte 256 - v (255 for 0).
Verdict checkSynthesis(const Bytes& output, const MainProgram_ns::dataType& pulses,
                       std::uint32_t rate, bool startsPositive, bool keepEdges, bool stereo,
                       std::uint64_t samples) {
  if (!stereo) {
    return checkMonoSynthesis(output, pulses, rate, startsPositive, keepEdges, samples);
  }
  constexpr std::uint16_t stereoChannels = 2;
  const auto count = static_cast<std::uint32_t>(samples);
  if (output.size() != wavHeaderSize + stereoChannels * samples ||
      !std::equal(output.begin(), output.begin() + wavHeaderSize,
                  test_support::writtenHeader(rate, count, stereoChannels).begin())) {
    return fault("the stereo WAV file is not its header and two samples a frame");
  }
  Bytes mono = test_support::writtenHeader(rate, count);
  for (std::size_t at = wavHeaderSize; at < output.size(); at += stereoChannels) {
    const std::uint8_t first = output[at];
    if (output[at + 1] != (first == 0 ? 0xFF : 0x100 - first)) {
      return fault("the second channel is not the opposite of the first");
    }
    mono.push_back(first);
  }
  return checkMonoSynthesis(mono, pulses, rate, startsPositive, keepEdges, samples);
}

// The four steps on the fuzzed tape and the checks of what each leaves.
Verdict checkConversion(const fs::path& input, const fs::path& output, const Bytes& bytes) {
  namespace driver = MainProgram_ns;
  try {
    driver::loadPulses(input.string());
  } catch (const SoundError& error) {
    if (fs::exists(output)) {
      return fault("a failed load left a WAV file");
    }
    return judgeRefusal("loadPulses", error.what(),
                        isAmong(test_support::codeOf(error), cswRefusals));
  }
  const driver::dataType pulses = driver::loadedPulses();
  if (pulses != decodePulses(bytes.data(), bytes.size()).pulses) {
    return fault("the pulse list is not the pulses of the data");
  }
  std::uint64_t samples = 0;
  for (const std::uint32_t pulse : pulses) {
    if (pulse == 0) {
      return fault("the pulse list holds a pulse of length 0");
    }
    samples += pulse;
  }
  // A tape that loaded has its whole header.
  const std::uint32_t rate = test_support::le32At(bytes, test_support::cswSampleRateOffset);
  const bool keepEdges = (bytes[cswNegateOffset] & keepEdgesBit) != 0;
  if (keepEdges && !pulses.empty() && !silentAt(pulses.back(), rate)) {
    samples += edgeLengthAt(rate);
  }
  const bool stereo = (bytes[cswNegateOffset] & stereoBit) != 0;
  const std::uint16_t channels = stereo ? 2 : 1;
  driver::keepEdges(keepEdges);
  driver::chooseStereoInverted(stereo);
  try {
    driver::createOutput(input.string());
  } catch (const SoundError& error) {
    if (fs::exists(output)) {
      return fault("a failed createOutput left a WAV file");
    }
    const bool expected =
        test_support::hasCode(error, tooManySamples) && samples * channels > largestWavSamples;
    return judgeRefusal("createOutput", error.what(), expected);
  }
  if (samples * channels > largestWavSamples) {
    return fault("a tape of more samples than a WAV header holds got a WAV file");
  }
  if (samples > maxSynthesisedSamples) {
    try {
      driver::closeOutput();
    } catch (const SoundError& error) {
      return judgeRefusal("closeOutput", error.what(), false);
    }
    return fileContent(output) ==
                   test_support::writtenHeader(rate, static_cast<std::uint32_t>(samples), channels)
               ? Verdict{}
               : fault("the WAV file of a skipped synthesis is not its header alone");
  }
  const bool negate = (bytes[cswNegateOffset] & negateBit) != 0;
  const bool high = (bytes[test_support::cswFlagsOffset] & test_support::cswFlagStartsHigh) != 0;
  // The synthesis of a non-empty list checks it against the declared total.
  const bool countDiffers =
      !pulses.empty() &&
      pulses.size() != test_support::le32At(bytes, test_support::cswPulseTotalOffset);
  try {
    driver::synthesiseSineWaves(negate);
    driver::closeOutput();
    if (countDiffers) {
      return fault("the synthesis of another number of pulses than declared reported no error");
    }
  } catch (const SoundError& error) {
    // The count mismatch comes after every sample, and removes the output.
    if (!test_support::hasCode(error, samplesIncorrect) || !countDiffers) {
      return judgeRefusal("the synthesis", error.what(), false);
    }
    return fs::exists(output) ? fault("a count mismatch left a WAV file") : Verdict{};
  }
  return checkSynthesis(fileContent(output), pulses, rate, high != negate, keepEdges, stereo,
                        samples);
}

// Converts the probe tape with the same driver: its devices must be closed
// and reusable after whatever the fuzzed tape did.
Verdict checkProbe() {
  namespace driver = MainProgram_ns;
  static const fs::path probe = [] {
    test_support::CswHeader header;
    header.sampleRate = probeRate;
    header.flags = test_support::cswFlagStartsHigh;
    const Bytes tape = test_support::buildCsw(header, probePulses);
    const fs::path path = workFolder() / "probe.csw";
    if (!test_support::writeFile(path, tape.data(), tape.size())) {
      std::perror("fuzz harness: cannot write the probe tape");
      std::abort();
    }
    return path;
  }();
  const fs::path output = fs::path(probe).replace_extension("wav");
  try {
    driver::keepEdges(false);
    driver::chooseStereoInverted(false);
    driver::loadPulses(probe.string());
    driver::createOutput(probe.string());
    driver::synthesiseSineWaves(false);
    driver::closeOutput();
  } catch (const std::exception& error) {
    return fault(std::string("the probe tape failed after this input: \"") + error.what() + "\"");
  }
  if (driver::loadedPulses() != probePulses ||
      fileContent(output) !=
          test_support::writtenHeader(probeRate, static_cast<std::uint32_t>(probeSamples.size())) +
              probeSamples) {
    return fault("the probe tape converted wrongly after this input");
  }
  std::error_code ignored;
  fs::remove(output, ignored);
  return {};
}

} // namespace

Verdict fuzzConversion(const std::uint8_t* data, std::size_t size) {
  if (inflatesBeyondLimit(data, size)) {
    return {};
  }
  const fs::path input = workFolder() / "tape.csw";
  const fs::path output = workFolder() / "tape.wav";
  std::error_code ignored;
  fs::remove(output, ignored);
  if (!test_support::writeFile(input, data, size)) {
    return fault("cannot write the input file " + input.string());
  }
  // A file with the signature of a tape image goes to its own reader, which
  // its own fuzz target covers; this harness checks the CSW conversion.
  if (MainProgram_ns::tapeFormatOf(input.string()) != MainProgram_ns::TapeFormat::csw) {
    return {};
  }
  const Bytes bytes(data, data + size);
  Verdict verdict;
  try {
    verdict = checkConversion(input, output, bytes);
  } catch (const std::exception& error) {
    verdict =
        fault(std::string("the conversion failed with a foreign error: \"") + error.what() + "\"");
  }
  if (verdict.ok() && fileContent(input) != bytes) {
    verdict = fault("the conversion changed its input");
  }
  // The output is written under a hidden temporary name until it is complete.
  for (const auto& entry : fs::directory_iterator(workFolder(), ignored)) {
    if (verdict.ok() && entry.path().filename().string().rfind('.', 0) == 0) {
      verdict = fault("the conversion left a temporary file: " + entry.path().string());
    }
  }
  if (verdict.ok() && MainProgram_ns::fileCloseFailed()) {
    verdict = fault("a close failed");
  }
  if (verdict.ok()) {
    verdict = checkProbe();
  }
  fs::remove(output, ignored);
  return verdict;
}

} // namespace fuzz_harness
