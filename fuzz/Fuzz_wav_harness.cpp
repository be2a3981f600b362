// The WAV device's harness (fuzzWavDevice): two uses of one device, each
// reading every sample and copying the file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "fuzz/Fuzz_harness.h"
#include "fuzz/Fuzz_plumbing.h"
#include "sound/Raw_file_handler.h"
#include "tests/support/Test_plumbing.h"
#include "wav/Wave_errors.h"
#include "wav/Wave_file_handler.h"

namespace fuzz_harness {

namespace {

namespace fs = std::filesystem;
using test_support::operator+;

// Refusals of the WAV reader that the content of a file can cause.
const std::array<ErrorCode, 14> wavRefusals{
    SoundFileError::fileReadingError,
    WavError::notAWaveFile,
    WavError::headerLength,
    WavError::chunkLength,
    WavError::unsupportedFormat,
    WavError::channels,
    WavError::sampleRateTooHigh,
    WavError::sampleBits,
    WavError::secondDataChunk,
    WavError::stereo,
    WavError::sixteenBit,
    WavError::stereoSixteenBit,
    WavError::noDataChunk,
    WavError::noFormatChunk,
};

// Layout numbers the checks need.
constexpr std::ptrdiff_t riffTagSize = 4;      // "RIFF"
constexpr std::ptrdiff_t riffPreambleSize = 8; // "RIFF" and the RIFF length
constexpr std::size_t firstChunkBody = 20;     // after "WAVE" and a chunk header
// Progress when everything is read.
constexpr int percentLimit = 100;

// Reads samples as stored bytes until the data chunk's end or the file's.
Verdict readSamples(WAVSound& wav, std::size_t limit, Bytes& samples, WAVSound* copyTo) {
  samples.clear();
  while (!wav.atDataEnd()) {
    const std::int32_t percent = wav.percentProcessed();
    if (percent < 0 || percent > percentLimit) {
      return fault("percentProcessed gave " + std::to_string(percent));
    }
    const std::int8_t sample = wav.readSample();
    if (wav.endReached()) {
      break;
    }
    if (samples.size() == limit) {
      return fault("more samples than the file holds");
    }
    samples.push_back(TypeConversion_ns::Conversions2sComplement::toUnsigned(sample));
    if (copyTo != nullptr) {
      copyTo->writeSample(sample);
    }
  }
  return {};
}

// The open, the reading, the copy and their checks; the caller closes and
// compares the output.
Verdict checkWavDevice(WAVSound& wav, const std::string& input, const std::string& output,
                       const Bytes& bytes, Bytes& expectedOutput, Outcome& outcome) {
  try {
    wav.openInputFile(input);
  } catch (const SoundError& error) {
    keepRefusal(error, outcome);
    return judgeRefusal("openInputFile", error.what(), isAmong(outcome.refusalCode, wavRefusals));
  }
  const auto start = static_cast<std::size_t>(std::max(wav.dataStart, 0));
  if (start < firstChunkBody || start > bytes.size() || wav.totalCount < 0) {
    return fault("the data chunk lies outside the file: dataStart " +
                 std::to_string(wav.dataStart) + ", totalCount " + std::to_string(wav.totalCount));
  }
  const auto end = static_cast<std::int64_t>(start) + wav.totalCount;
  if (wav.dataEnd != std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max())) {
    return fault("dataEnd is not dataStart + totalCount");
  }
  if (wav.position != 0 || wav.endReached()) {
    return fault("openInputFile left a read state behind");
  }
  const std::size_t stop = std::min(bytes.size(), static_cast<std::size_t>(end));
  const Bytes expected(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(stop));
  // The copy is the input up to its last sample, with the RIFF length of a
  // file that ends with the data chunk.
  expectedOutput =
      Bytes(bytes.begin(), bytes.begin() + riffTagSize) +
      test_support::le32(static_cast<std::uint32_t>(end - riffPreambleSize)) +
      Bytes(bytes.begin() + riffPreambleSize, bytes.begin() + static_cast<std::ptrdiff_t>(stop));
  try {
    Bytes samples;
    if (Verdict verdict = readSamples(wav, bytes.size(), samples, nullptr); !verdict.ok()) {
      return verdict;
    }
    if (samples != expected) {
      return fault("the samples read are not the data chunk's bytes");
    }
    if (wav.position != samples.size()) {
      return fault("position is not the number of samples read");
    }
    wav.rewind();
    if (wav.position != 0 || wav.endReached()) {
      return fault("rewind left a read state behind");
    }
    wav.openOutputFile(output);
    wav.writeHeaderFromInput();
    if (Verdict verdict = readSamples(wav, bytes.size(), samples, &wav); !verdict.ok()) {
      return verdict;
    }
    if (samples != expected) {
      return fault("the samples read after rewind are not the data chunk's bytes");
    }
  } catch (const std::exception& error) {
    return fault(std::string("reading or copying a file that opened failed: \"") + error.what() +
                 "\"");
  }
  return {};
}

// One use of the device: the checks, the close, and the copy compared.
Verdict useWavDevice(WAVSound& wav, const fs::path& input, const fs::path& output,
                     const Bytes& bytes, Outcome& outcome) {
  Bytes expectedOutput;
  Verdict verdict =
      checkWavDevice(wav, input.string(), output.string(), bytes, expectedOutput, outcome);
  const bool copied = verdict.ok() && wav.outputFile.isOpen();
  const bool closeFailed = copied ? wav.finishOutput() : wav.closeFiles();
  if (verdict.ok() && closeFailed) {
    verdict = fault("closeFiles reported a failed stream");
  }
  if (verdict.ok() && (wav.inputFile.isOpen() || wav.outputFile.isOpen())) {
    verdict = fault("closeFiles left a file open");
  }
  if (verdict.ok() && copied) {
    outcome.output = fileContent(output);
    if (outcome.output != expectedOutput) {
      verdict =
          fault("the copy is not the input up to its last sample with its RIFF length fitted");
    }
  }
  std::error_code ignored;
  fs::remove(output, ignored);
  return verdict;
}

} // namespace

Verdict fuzzWavDevice(const std::uint8_t* data, std::size_t size) {
  const fs::path input = workFolder() / "input.wav";
  const fs::path output = workFolder() / "output.wav";
  if (!test_support::writeFile(input, data, size)) {
    return fault("cannot write the input file " + input.string());
  }
  const Bytes bytes(data, data + size);
  // The same device, closed, opens the same file again with the same outcome.
  WAVSound wav;
  std::array<Outcome, 2> outcomes;
  for (Outcome& outcome : outcomes) {
    if (Verdict verdict = useWavDevice(wav, input, output, bytes, outcome); !verdict.ok()) {
      return verdict;
    }
  }
  if (outcomes[1] != outcomes[0]) {
    return fault("the device gave another outcome when it opened the file again");
  }
  return {};
}

} // namespace fuzz_harness
