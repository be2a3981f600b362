#include "fuzz/Fuzz_harness.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include <zlib.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "csw/Csw_file_handler.h"
#include "sound/Raw_file_handler.h"
#include "sound/Sound_error.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Unique_folder.h"
#include "tests/support/Wav_builder.h"
#include "wav/Wave_file_handler.h"

namespace fuzz_harness {

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::operator+;

// Folder under which the work folder is made when set: fuzz/run points it at
// a folder of its own, removed when the run ends, crashed targets included.
constexpr const char* workRootVariable = "SINUVANE_FUZZ_WORKDIR";
// The memory file system, used when there is one.
constexpr const char* memoryFolder = "/dev/shm";

// Refusals of the CSW device that the content of a file can cause. The
// stream's hard-error texts ("CSW file reading error", ...) are not among
// them: a healthy file never shows them.
constexpr std::array<std::string_view, 9> cswRefusals{
    "File reading error",
    "Doesn't appear to be a valid CSW file",
    "Not a supported version of CSW file format",
    "Sampling rate is 0",
    "Not a supported compression type",
    "Flags bits 1 to 7 are not 0",
    "Doesn't appear to have a valid header extention",
    "Decompressing CSW file error",
    "Unexpected end of file",
};
// The pulse total refusal; a signed, non-zero difference follows it.
constexpr std::string_view wrongTotalPrefix = "Incorrect number of pulses by ";

// Refusals of the WAV reader that the content of a file can cause.
constexpr std::array<std::string_view, 14> wavRefusals{
    "File reading error",
    "Doesn't appear to be a valid WAV file",
    "WAV file has incorrect length in header",
    "WAV file has incorrect length in chunk identifier",
    "WAV file uses unsupported data format",
    "WAV file neither stereo nor mono",
    "Sampling rate more than 2147483647",
    "WAV file neither 8 bit nor 16 bit",
    "More than 1 data chunk",
    "Stereo samples not supported",
    "16 bit samples not supported",
    "Stereo and 16 bit samples not supported",
    "WAV file hasn't a data chunk",
    "WAV file hasn't a format chunk",
};

// The driver's refusals of a tape that loaded: more samples than a WAV
// header holds, and a pulse total the synthesis did not meet (a long pulse
// of length 0 ends the pulses early).
constexpr std::string_view tooManySamples = MainProgram_ns::tooManySamplesMessage;
constexpr std::string_view samplesIncorrect = MainProgram_ns::samplesIncorrectMessage;

// Layout numbers the checks need.
constexpr std::ptrdiff_t riffTagSize = 4;      // "RIFF"
constexpr std::ptrdiff_t riffPreambleSize = 8; // "RIFF" and the RIFF length
constexpr std::size_t firstChunkBody = 20;     // after "WAVE" and a chunk header
constexpr std::size_t wavHeaderSize = 44;      // of the files the driver writes
constexpr std::uint64_t largestWavSamples = MainProgram_ns::maxWavSamples;
constexpr std::size_t cswHeaderSize = 52;        // fixed part of a CSW header
constexpr std::size_t cswRateOffset = 25;        // sample rate
constexpr std::size_t cswTotalOffset = 29;       // declared pulse total
constexpr std::size_t cswCompressionOffset = 33; // compression type
constexpr std::size_t cswFlagsOffset = 34;       // flags byte
constexpr std::size_t cswExtensionOffset = 35;   // header extension length
constexpr std::size_t cswNegateOffset = 51;      // last byte of the application text
constexpr std::uint8_t cswZrle = 2;              // compression type of Z-RLE data
constexpr std::uint8_t polarityFlag = 0x01;      // flags bit 0: the signal starts high
constexpr std::uint8_t negateBit = 0x01;         // bit of cswNegateOffset that negates
constexpr std::uint8_t silence = 0x80;           // a sample of 0 as stored
constexpr std::int64_t sineLengthDivisor = 220;  // longer pulses are silence
constexpr std::size_t inflateBlock = 16384;      // bytes inflated at a time by the limit check
constexpr unsigned bitsPerByte = 8;
constexpr std::size_t longPulseLengthBytes = 4; // after the 0 of a long pulse
constexpr int percentLimit = 100;               // progress when everything is read

// The tape converted after every conversion to show that the driver's
// devices are closed and reusable: three pulses at 44100 Hz starting high,
// and the samples they give.
const std::vector<std::uint32_t> probePulses{4, 4, 2};
constexpr std::uint32_t probeRate = 44100;
const Bytes probeSamples{0x80, 0xDA, 0xFF, 0xDA, 0x80, 0x25, 0x00, 0x25, 0x80, 0xFF};

Verdict fault(std::string text) { return Verdict{std::move(text)}; }

// What one use of a device gave, to compare with another use.
struct Outcome {
  // The refusal's text; empty when the file opened.
  std::string refusal;
  // The pulses read (CSW).
  std::vector<std::uint32_t> pulses;
  // The copy written (WAV).
  Bytes output;

  bool operator==(const Outcome&) const = default;
};

// Removes the work folder when the process ends.
void removeWorkFolder();

// This process's own folder for its files.
const fs::path& workFolder() {
  static const fs::path folder = [] {
    std::error_code error;
    fs::path root;
    if (const char* given = std::getenv(workRootVariable); given != nullptr && *given != '\0') {
      root = given;
    } else if (fs::is_directory(memoryFolder, error)) {
      root = memoryFolder;
    } else {
      root = fs::temp_directory_path();
    }
    try {
      return test_support::makeUniqueFolder(root, "sinuvane-fuzz-");
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "fuzz harness: cannot make a work folder: %s\n", failure.what());
      std::abort();
    }
  }();
  static const bool removalRegistered = std::atexit(removeWorkFolder) == 0;
  (void)removalRegistered;
  return folder;
}

void removeWorkFolder() {
  std::error_code ignored;
  fs::remove_all(workFolder(), ignored);
}

// Writes the bytes to the file, replacing it; false when that failed.
bool writeFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

// The whole content of a file; empty when it cannot be read.
Bytes readFile(const fs::path& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) {
    return bytes;
  }
  std::array<std::uint8_t, BUFSIZ> block{};
  for (std::size_t got = 0; (got = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  std::fclose(file);
  return bytes;
}

// Whether text is the pulse total refusal with a signed, non-zero 32-bit
// difference written without padding.
bool isWrongTotal(std::string_view text) {
  if (text.substr(0, wrongTotalPrefix.size()) != wrongTotalPrefix) {
    return false;
  }
  const std::string_view number = text.substr(wrongTotalPrefix.size());
  std::int32_t difference = 0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), difference);
  return error == std::errc{} && end == number.data() + number.size() && difference != 0 &&
         std::to_string(difference) == number;
}

template <std::size_t N>
bool isAmong(std::string_view text, const std::array<std::string_view, N>& texts) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool isCswRefusal(std::string_view text) {
  return isAmong(text, cswRefusals) || isWrongTotal(text);
}

// A refusal is fine when its text is one that content causes.
Verdict judgeRefusal(const char* step, std::string_view text, bool expected) {
  if (expected) {
    return {};
  }
  return fault(std::string(step) + " failed with an unexpected error: \"" + std::string(text) +
               "\"");
}

// ---------------------------------------------------------------- CSW device

// The little-endian 32-bit number at offset.
std::uint32_t le32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t index = longPulseLengthBytes; index-- > 0;) {
    value = value << bitsPerByte | bytes[offset + index];
  }
  return value;
}

// The pulse data of a CSW file decoded apart from the reader, from the
// layout alone: RLE bytes, inflated first for Z-RLE.
struct DecodedPulses {
  // Z-RLE data inflating to more than maxInflatedPulseBytes; not decoded.
  bool tooLarge = false;
  // zlib refused the data (anything but its end or the end of the input).
  bool damaged = false;
  // The data end inside the four length bytes of a long pulse.
  bool cut = false;
  // A long pulse of length 0 ended the pulses.
  bool endedByZero = false;
  // That pulse's last byte is the last inflated byte of Z-RLE data: the
  // reader finds the end of the data as it takes that byte, and its total
  // check counts the pulse of length 0 as well.
  bool zeroEndsData = false;
  // The pulses before the end, or before the fault.
  std::vector<std::uint32_t> pulses;
};

// The RLE bytes of the data: the bytes themselves, or for Z-RLE what they
// inflate to up to the end of the zlib stream or of the file.
Bytes rleBytes(const std::uint8_t* data, std::size_t size, DecodedPulses& decoded) {
  const std::size_t start = std::min(size, cswHeaderSize + data[cswExtensionOffset]);
  if (data[cswCompressionOffset] != cswZrle) {
    return Bytes(data + start, data + size);
  }
  Bytes inflated;
  if (start == size) {
    return inflated;
  }
  // zlib takes its input through a pointer to non-constant bytes.
  Bytes compressed(data + start, data + size);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    decoded.damaged = true;
    return inflated;
  }
  stream.next_in = compressed.data();
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::array<std::uint8_t, inflateBlock> block{};
  int result = Z_OK;
  // A call that filled the block may hold output back after taking all the
  // input: the loop asks again until a call leaves room.
  while (result == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0) &&
         inflated.size() <= maxInflatedPulseBytes) {
    stream.next_out = block.data();
    stream.avail_out = static_cast<uInt>(block.size());
    result = inflate(&stream, Z_NO_FLUSH);
    inflated.insert(inflated.end(), block.begin(),
                    block.begin() + static_cast<std::ptrdiff_t>(block.size() - stream.avail_out));
  }
  inflateEnd(&stream);
  decoded.tooLarge = inflated.size() > maxInflatedPulseBytes;
  // Z_BUF_ERROR: the input ended without the stream's end, which the reader
  // takes as the end of the data.
  decoded.damaged = result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR;
  return inflated;
}

// Decodes the pulse data of a file whose header is whole (52 bytes or more).
DecodedPulses decodePulses(const std::uint8_t* data, std::size_t size) {
  DecodedPulses decoded;
  const Bytes rle = rleBytes(data, size, decoded);
  if (decoded.tooLarge) {
    return decoded;
  }
  for (std::size_t at = 0; at < rle.size();) {
    if (rle[at] != 0) {
      decoded.pulses.push_back(rle[at++]);
      continue;
    }
    if (rle.size() - at <= longPulseLengthBytes) {
      decoded.cut = true;
      break;
    }
    const std::uint32_t pulse = le32At(rle, at + 1);
    at += 1 + longPulseLengthBytes;
    if (pulse == 0) {
      decoded.endedByZero = true;
      decoded.zeroEndsData = data[cswCompressionOffset] == cswZrle && at == rle.size();
      break;
    }
    decoded.pulses.push_back(pulse);
  }
  return decoded;
}

// Whether the bytes are a Z-RLE file whose pulse data inflate to more than
// maxInflatedPulseBytes: inflated here, outside the reader, at zlib's speed.
bool inflatesBeyondLimit(const std::uint8_t* data, std::size_t size) {
  if (size <= cswHeaderSize || data[cswCompressionOffset] != cswZrle) {
    return false;
  }
  DecodedPulses decoded;
  rleBytes(data, size, decoded);
  return decoded.tooLarge;
}

// Compares what the reader made of a file with the independent decoding: a
// file that opened must hold exactly the pulses read, and the declared total
// of them unless a pulse of length 0 ended them; a total refused must differ
// from the pulses in the data by the number the refusal gives.
Verdict checkAgainstDecoding(const std::uint8_t* data, std::size_t size, const Outcome& outcome) {
  if (size < cswHeaderSize) {
    return outcome.refusal.empty() ? fault("a file shorter than a CSW header opened") : Verdict{};
  }
  const DecodedPulses decoded = decodePulses(data, size);
  const std::uint32_t declared = le32At(Bytes(data, data + cswHeaderSize), cswTotalOffset);
  const auto count = static_cast<std::uint32_t>(decoded.pulses.size());
  if (outcome.refusal.empty()) {
    if (!decoded.endedByZero && (decoded.damaged || decoded.cut)) {
      return fault("a file whose pulse data are broken opened");
    }
    if (!decoded.endedByZero && count != declared) {
      return fault("a file of " + std::to_string(count) + " pulses declaring " +
                   std::to_string(declared) + " opened");
    }
    if (outcome.pulses != decoded.pulses) {
      return fault("the pulses read are not those of the data (" +
                   std::to_string(outcome.pulses.size()) + " read, " + std::to_string(count) +
                   " in the data)");
    }
    return {};
  }
  if (isWrongTotal(outcome.refusal)) {
    const std::uint32_t counted = decoded.zeroEndsData ? count + 1 : count;
    const std::string expected = std::string(wrongTotalPrefix) +
                                 std::to_string(static_cast<std::int32_t>(declared - counted));
    const bool checkRan = !decoded.endedByZero || decoded.zeroEndsData;
    if (!checkRan || decoded.damaged || outcome.refusal != expected) {
      return fault("\"" + outcome.refusal + "\" for data of " + std::to_string(count) +
                   " pulses declaring " + std::to_string(declared));
    }
  }
  return {};
}

// Reads pulses until readPulse gives 0; more than the scan found is a fault.
Verdict readPass(CSWSound& csw, std::vector<std::uint32_t>& pulses, const char* pass) {
  pulses.clear();
  for (std::uint32_t pulse = csw.readPulse(); pulse != 0; pulse = csw.readPulse()) {
    if (pulses.size() == csw.pulsesScanned) {
      return fault(std::string(pass) + " pass read more pulses than the scan found (" +
                   std::to_string(csw.pulsesScanned) + ")");
    }
    pulses.push_back(pulse);
  }
  return {};
}

// The open, both passes and their checks; the caller closes.
Verdict checkCswDevice(CSWSound& csw, const std::string& path, Outcome& outcome) {
  try {
    csw.openInputFile(path);
  } catch (const SoundError& error) {
    outcome.refusal = error.what();
    return judgeRefusal("openInputFile", error.what(), isCswRefusal(error.what()));
  }
  if (csw.position != 0 || csw.pulsesRead != 0 || csw.endReached()) {
    return fault("openInputFile left a read state behind");
  }
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  try {
    if (Verdict verdict = readPass(csw, first, "the first"); !verdict.ok()) {
      return verdict;
    }
    std::uint32_t sum = 0;
    for (const std::uint32_t pulse : first) {
      sum += pulse;
    }
    if (first.size() != csw.pulsesScanned) {
      return fault("the first pass read " + std::to_string(first.size()) +
                   " pulses, the scan found " + std::to_string(csw.pulsesScanned));
    }
    if (sum != static_cast<std::uint32_t>(csw.totalCount)) {
      return fault("the pulses sum to " + std::to_string(sum) + ", totalCount is " +
                   std::to_string(static_cast<std::uint32_t>(csw.totalCount)));
    }
    if (csw.position != sum) {
      return fault("position is not the sum of the pulses read");
    }
    csw.rewind();
    if (csw.position != 0 || csw.pulsesRead != 0 || csw.endReached()) {
      return fault("rewind left a read state behind");
    }
    if (Verdict verdict = readPass(csw, second, "the second"); !verdict.ok()) {
      return verdict;
    }
    if (second != first) {
      return fault("the pass after rewind gave other pulses than the first");
    }
  } catch (const std::exception& error) {
    return fault(std::string("reading a file that opened failed: \"") + error.what() + "\"");
  }
  outcome.pulses = std::move(first);
  return {};
}

// One use of the device on the file, closed afterwards.
Verdict useCswDevice(CSWSound& csw, const std::string& path, Outcome& outcome) {
  Verdict verdict = checkCswDevice(csw, path, outcome);
  const bool closeFailed = csw.closeFiles();
  if (verdict.ok() && closeFailed) {
    verdict = fault("closeFiles reported a failed stream");
  }
  if (verdict.ok() && csw.inputFile.isOpen()) {
    verdict = fault("closeFiles left the file open");
  }
  return verdict;
}

// What the report says of a file a device opened with outcome: the same
// refusal, or for a file that opened its pulses and at most a refusal of
// the driver.
Verdict checkReport(const std::string& path, bool ignorePulseTotal, const Outcome& outcome) {
  const TapeReport report = describeTape(path, ignorePulseTotal);
  if (!outcome.refusal.empty()) {
    return report.error == outcome.refusal
               ? Verdict{}
               : fault("the report says \"" + report.error + "\" of a file refused with \"" +
                       outcome.refusal + "\"");
  }
  if (!report.error.empty() && report.error != tooManySamples && report.error != samplesIncorrect) {
    return fault("the report says \"" + report.error + "\" of a file that opened");
  }
  if (!report.data || !report.data->complete || report.data->pulses != outcome.pulses.size()) {
    return fault("the report does not count the pulses read");
  }
  return {};
}

// The file opened again with the pulse total ignored, and the reports on
// it: only a refused total may change the outcome, to the pulses of the data
// or to the refusal that the data cause themselves.
Verdict checkIgnoringTheTotal(const std::uint8_t* data, std::size_t size, const std::string& path,
                              const Outcome& strict) {
  CSWSound csw;
  csw.ignorePulseTotal = true;
  Outcome ignoring;
  if (Verdict verdict = useCswDevice(csw, path, ignoring); !verdict.ok()) {
    return verdict;
  }
  if (isWrongTotal(ignoring.refusal)) {
    return fault("the pulse total was refused while ignored");
  }
  if (!isWrongTotal(strict.refusal) && ignoring != strict) {
    return fault("ignoring the pulse total changed the outcome of a file whose total stood");
  }
  if (isWrongTotal(strict.refusal) && ignoring.refusal.empty()) {
    if (csw.totalPulses == csw.declaredPulseTotal) {
      return fault("a refused pulse total was not replaced by the pulses found");
    }
    if (ignoring.pulses != decodePulses(data, size).pulses) {
      return fault("with the total ignored, the pulses read are not those of the data");
    }
  }
  if (Verdict verdict = checkReport(path, false, strict); !verdict.ok()) {
    return verdict;
  }
  return checkReport(path, true, ignoring);
}

// ---------------------------------------------------------------- WAV device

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
    outcome.refusal = error.what();
    return judgeRefusal("openInputFile", error.what(), isAmong(error.what(), wavRefusals));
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
  const bool closeFailed = wav.closeFiles();
  if (verdict.ok() && closeFailed) {
    verdict = fault("closeFiles reported a failed stream");
  }
  if (verdict.ok() && (wav.inputFile.isOpen() || wav.outputFile.isOpen())) {
    verdict = fault("closeFiles left a file open");
  }
  if (verdict.ok() && copied) {
    outcome.output = readFile(output);
    if (outcome.output != expectedOutput) {
      verdict =
          fault("the copy is not the input up to its last sample with its RIFF length fitted");
    }
  }
  std::error_code ignored;
  fs::remove(output, ignored);
  return verdict;
}

// ---------------------------------------------------------------- conversion

// The output of a synthesis: the header, then every pulse as a 0 followed
// by samples on its side of the zero line, or by silence when it is longer
// than the sample rate / 220.
Verdict checkSynthesis(const Bytes& output, const MainProgram_ns::dataType& pulses,
                       std::uint32_t rate, bool startsPositive, std::uint64_t samples) {
  if (output.size() != wavHeaderSize + samples) {
    return fault("the WAV file holds " + std::to_string(output.size()) + " bytes, not " +
                 std::to_string(wavHeaderSize + samples));
  }
  if (!std::equal(output.begin(), output.begin() + wavHeaderSize,
                  test_support::writtenHeader(rate, static_cast<std::uint32_t>(samples)).begin())) {
    return fault("the WAV header is not that of the tape's rate and sample count");
  }
  // The driver holds the rate as a signed 32-bit number.
  const std::int64_t maxSineLength = static_cast<std::int32_t>(rate) / sineLengthDivisor;
  std::size_t at = wavHeaderSize;
  bool positive = startsPositive;
  for (const std::uint32_t n : pulses) {
    if (output[at] != silence) {
      return fault("a pulse does not start with the sample 0");
    }
    const bool silent = static_cast<std::int64_t>(n) > maxSineLength;
    for (std::uint32_t i = 1; i < n; ++i) {
      const std::uint8_t byte = output[at + i];
      const bool right = silent ? byte == silence : (positive ? byte >= silence : byte < silence);
      if (!right) {
        return fault("sample " + std::to_string(i) + " of a pulse of " + std::to_string(n) +
                     " lies on the wrong side");
      }
    }
    at += n;
    positive = !positive;
  }
  return {};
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
    return judgeRefusal("loadPulses", error.what(), isCswRefusal(error.what()));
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
  try {
    driver::createOutput(input.string());
  } catch (const SoundError& error) {
    if (fs::exists(output)) {
      return fault("a failed createOutput left a WAV file");
    }
    const bool expected = error.what() == tooManySamples && samples > largestWavSamples;
    return judgeRefusal("createOutput", error.what(), expected);
  }
  if (samples > largestWavSamples) {
    return fault("a tape of more samples than a WAV header holds got a WAV file");
  }
  // A tape that loaded has its whole header.
  const std::uint32_t rate = le32At(bytes, cswRateOffset);
  if (samples > maxSynthesisedSamples) {
    try {
      driver::closeOutput();
    } catch (const SoundError& error) {
      return judgeRefusal("closeOutput", error.what(), false);
    }
    return readFile(output) ==
                   test_support::writtenHeader(rate, static_cast<std::uint32_t>(samples))
               ? Verdict{}
               : fault("the WAV file of a skipped synthesis is not its header alone");
  }
  const bool negate = (bytes[cswNegateOffset] & negateBit) != 0;
  const bool high = (bytes[cswFlagsOffset] & polarityFlag) != 0;
  // The synthesis of a non-empty list checks it against the declared total.
  const bool countDiffers = !pulses.empty() && pulses.size() != le32At(bytes, cswTotalOffset);
  try {
    driver::synthesiseSineWaves(negate);
    driver::closeOutput();
    if (countDiffers) {
      return fault("the synthesis of another number of pulses than declared reported no error");
    }
  } catch (const SoundError& error) {
    // The count mismatch comes after every sample, with the file closed.
    if (error.what() != samplesIncorrect || !countDiffers) {
      return judgeRefusal("the synthesis", error.what(), false);
    }
  }
  return checkSynthesis(readFile(output), pulses, rate, high != negate, samples);
}

// Converts the probe tape with the same driver: its devices must be closed
// and reusable after whatever the fuzzed tape did.
Verdict checkProbe() {
  namespace driver = MainProgram_ns;
  static const fs::path probe = [] {
    test_support::CswHeader header;
    header.sampleRate = probeRate;
    header.flags = polarityFlag;
    const Bytes tape = test_support::buildCsw(header, probePulses);
    const fs::path path = workFolder() / "probe.csw";
    if (!writeFile(path, tape.data(), tape.size())) {
      std::perror("fuzz harness: cannot write the probe tape");
      std::abort();
    }
    return path;
  }();
  const fs::path output = fs::path(probe).replace_extension("wav");
  try {
    driver::loadPulses(probe.string());
    driver::createOutput(probe.string());
    driver::synthesiseSineWaves(false);
    driver::closeOutput();
  } catch (const std::exception& error) {
    return fault(std::string("the probe tape failed after this input: \"") + error.what() + "\"");
  }
  if (driver::loadedPulses() != probePulses ||
      readFile(output) !=
          test_support::writtenHeader(probeRate, static_cast<std::uint32_t>(probeSamples.size())) +
              probeSamples) {
    return fault("the probe tape converted wrongly after this input");
  }
  std::error_code ignored;
  fs::remove(output, ignored);
  return {};
}

} // namespace

Verdict fuzzCswDevice(const std::uint8_t* data, std::size_t size) {
  if (inflatesBeyondLimit(data, size)) {
    return {};
  }
  const fs::path input = workFolder() / "input.csw";
  if (!writeFile(input, data, size)) {
    return fault("cannot write the input file " + input.string());
  }
  // The same device, closed, opens the same file again with the same outcome.
  CSWSound csw;
  std::array<Outcome, 2> outcomes;
  for (Outcome& outcome : outcomes) {
    if (Verdict verdict = useCswDevice(csw, input.string(), outcome); !verdict.ok()) {
      return verdict;
    }
  }
  if (outcomes[1] != outcomes[0]) {
    return fault("the device gave another outcome when it opened the file again");
  }
  if (Verdict verdict = checkIgnoringTheTotal(data, size, input.string(), outcomes[0]);
      !verdict.ok()) {
    return verdict;
  }
  return checkAgainstDecoding(data, size, outcomes[0]);
}

Verdict fuzzWavDevice(const std::uint8_t* data, std::size_t size) {
  const fs::path input = workFolder() / "input.wav";
  const fs::path output = workFolder() / "output.wav";
  if (!writeFile(input, data, size)) {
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

Verdict fuzzConversion(const std::uint8_t* data, std::size_t size) {
  if (inflatesBeyondLimit(data, size)) {
    return {};
  }
  const fs::path input = workFolder() / "tape.csw";
  const fs::path output = workFolder() / "tape.wav";
  std::error_code ignored;
  fs::remove(output, ignored);
  if (!writeFile(input, data, size)) {
    return fault("cannot write the input file " + input.string());
  }
  const Bytes bytes(data, data + size);
  Verdict verdict;
  try {
    verdict = checkConversion(input, output, bytes);
  } catch (const std::exception& error) {
    verdict =
        fault(std::string("the conversion failed with a foreign error: \"") + error.what() + "\"");
  }
  if (verdict.ok() && readFile(input) != bytes) {
    verdict = fault("the conversion changed its input");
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
