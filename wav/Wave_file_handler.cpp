#include "wav/Wave_file_handler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound/File_name.h"
#include "sound/File_replacement.h"
#include "sound/Pending_output.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"
#include "sound/Temporary_file.h"
#include "wav/Wave_errors.h"

using namespace WaveFormat_ns;

namespace {

// The phase at which polarity 1 draws the upper half-wave. Deliberately this
// decimal literal, which is not the double nearest to -pi/2.
constexpr double upperPhaseOfPolarityOne = -1.5707963267949;
// The phase at which polarity 0 draws the upper half-wave: the double
// nearest to -3pi/2.
constexpr double upperPhaseOfPolarityZero = -4.71238898038469;
// The ends of the range in which asin has a value.
constexpr double asinLowest = -1.0;
constexpr double asinHighest = 1.0;
// Peak value of a half-wave before rounding.
constexpr double sineAmplitude = 127.0;
// Added to an upper half-wave's value before truncation toward zero.
constexpr double upperRounding = 0.5;
// Subtracted from a lower half-wave's negated value before truncation.
constexpr double lowerRounding = 1.5;
// Bits of one byte, to take numbers apart lowest byte first.
constexpr unsigned bitsPerByte = 8;
// Mask of the lowest byte of a number.
constexpr unsigned lowByteMask = 0xFF;
// Bytes of a 32-bit number.
constexpr int longWordBytes = 4;
// Progress once nothing is left to read.
constexpr std::int32_t completePercentage = 100;

} // namespace

// ---------------------------------------------------------------- both sides

void WAVSound::resetReadState() {
  endFlag = false;
  position = 0;
}

WAVSound::~WAVSound() { closeFiles(); }

bool WAVSound::closeFiles() noexcept { return closeBoth(false); }

bool WAVSound::finishOutput() noexcept { return closeBoth(true); }

bool WAVSound::closeBoth(bool keepOutput) noexcept {
  // An output that met a failure is never kept: its flags and reason stay.
  const bool failedBefore = keepOutput && outputFile.isOpen() && outputFile.failed();
  inputFile.clearState();
  if (!failedBefore) {
    outputFile.clearState();
  }
  if (inputFile.isOpen()) {
    resetReadState();
    inputFile.close();
  }
  if (outputFile.isOpen()) {
    outputFile.close();
    if (keepOutput && !outputFile.failed() && !temporaryOutput.empty()) {
      std::error_code error;
      replaceFile(temporaryOutput, outputTarget, error);
      if (error) {
        outputFile.noteFailure(error);
      } else {
        pending_output::withdraw();
        temporaryOutput.clear();
      }
    }
  }
  discardTemporaryFile();
  return inputFile.failed() || outputFile.failed();
}

// ---------------------------------------------------------------- output side

void WAVSound::openOutputFile(const std::string& name) {
  if (outputFile.isOpen()) {
    throwError(WavError::outputAlreadyOpen);
  }
  outputTarget = pathOfFileName(name);
  outputFile.shownName = name;
  const auto refuse = [&](const std::error_code& reason) {
    // A failed open leaves the stream flagged, as the holder's own does.
    outputFile.fileStream.setstate(std::ios::failbit);
    throwError(WavError::outputNotOpened, {}, name + ": " + reason.message());
  };
  std::error_code kindUnknown;
  const std::filesystem::file_status target =
      std::filesystem::status(pathOfFileName(name), kindUnknown);
  if (std::filesystem::is_directory(target)) {
    refuse(std::make_error_code(std::errc::is_a_directory));
  }
  std::string openedName = name;
  // A file, a link or nothing there: a new file replaces it once complete.
  // Anything else (a device, a pipe) cannot be replaced and is written into.
  if (!std::filesystem::exists(target) || std::filesystem::is_regular_file(target)) {
    std::error_code error;
    temporaryOutput = createTemporaryFileBeside(pathOfFileName(name), error);
    if (error) {
      refuse(error);
    }
    openedName = fileNameOfPath(temporaryOutput);
    pending_output::publish(openedName);
  }
  if (!outputFile.open(openedName)) {
    const std::string reason = outputFile.reason();
    discardTemporaryFile();
    throwError(WavError::outputNotOpened, {}, reason);
  }
}

void WAVSound::openOutputStream(std::streambuf& buffer, const std::string& shownName) {
  if (outputFile.isOpen()) {
    throwError(WavError::outputAlreadyOpen);
  }
  outputTarget = pathOfFileName(shownName);
  outputFile.shownName = shownName;
  outputFile.openOn(buffer);
}

void WAVSound::discardTemporaryFile() noexcept {
  if (temporaryOutput.empty()) {
    return;
  }
  pending_output::withdraw();
  std::error_code ignored;
  std::filesystem::remove(temporaryOutput, ignored);
  temporaryOutput.clear();
}

void WAVSound::writeHeader(std::int32_t rate, std::int32_t sampleCount) {
  writeHeader(rate, sampleCount, monoChannels);
}

void WAVSound::writeHeader(std::int32_t rate, std::int32_t frameCount, std::uint16_t channels) {
  // Unsigned, so that the sums wrap in 32 bits instead of overflowing.
  const std::uint32_t dataLength = static_cast<std::uint32_t>(frameCount) * channels;
  const auto samplesPerSecond = static_cast<std::uint32_t>(rate);
  const auto frameBytes = static_cast<std::uint16_t>(bytesPerSample * channels);
  // Each group is tested once; a stream in error takes no further bytes.
  putTag(riffTag);
  putLongWord(dataLength + riffLengthBase);
  checkOutput();
  putTag(waveTag);
  putTag(fmtTag);
  putLongWord(fmtChunkLength);
  checkOutput();
  putWord(pcmFormat);
  checkOutput();
  putWord(channels);
  checkOutput();
  putLongWord(samplesPerSecond);
  checkOutput();
  putLongWord(samplesPerSecond * frameBytes);
  checkOutput();
  putWord(frameBytes);
  checkOutput();
  putWord(bitsPerSample);
  checkOutput();
  putTag(dataTag);
  putLongWord(dataLength);
  checkOutput();
}

void WAVSound::writeSineSample(double x, double phase, std::uint8_t polarity) {
  // Outside [-1, 1] asin has no value: such an x counts as the nearest end.
  const double t = std::asin(std::clamp(x, asinLowest, asinHighest)) + phase;
  double v = std::fabs(std::sin(t)) * sineAmplitude;
  if (std::isnan(v)) {
    // A phase without a sine (infinite or not a number) draws the zero line.
    v = 0.0;
  }
  const bool upper = (polarity == 1 && phase == upperPhaseOfPolarityOne) ||
                     (polarity == 0 && phase == upperPhaseOfPolarityZero);
  const double r = upper ? v + upperRounding : -v - lowerRounding;
  // The cast truncates toward zero: 0 to 127 above, -1 to -128 below.
  writeSample(static_cast<std::int8_t>(static_cast<std::int32_t>(r)));
}

void WAVSound::writeHeaderFromInput() {
  inputFile.seekToEnd();
  const std::int64_t inputLength = inputFile.tell();
  // Bytes after the data chunk's samples: further chunks, left out of the copy.
  const std::int64_t trailing =
      inputLength - (static_cast<std::int64_t>(dataStart) + static_cast<std::int64_t>(totalCount));
  inputFile.seekTo(0);
  copyInputBytes(tagSize);
  const std::uint32_t riffLength = readTestedUInt32(inputFile);
  // A data chunk that runs past the end of the input makes trailing negative
  // and the length larger: it fits a file holding the whole chunk. Both ends
  // of the range fit 32 unsigned bits for every input that opened.
  putLongWord(static_cast<std::uint32_t>(static_cast<std::int64_t>(riffLength) - trailing));
  checkOutput();
  // Everything from "WAVE" up to the first sample, the data chunk's tag and
  // length included. The count is 32 bits wide so that inputs with long
  // chunks before their samples keep them too.
  copyInputBytes(dataStart > riffPreambleSize ? dataStart - riffPreambleSize : 0);
}

void WAVSound::copyInputBytes(std::int32_t count) {
  std::int32_t left = std::max(count, 0);
  while (left > 0) {
    const std::int32_t block = std::min(left, copyBlockSize);
    inputFile.readBlock(copyBuffer.data(), block);
    outputFile.writeBlock(copyBuffer.data(), block);
    left -= block;
  }
  if (inputFile.failed()) {
    throwError(SoundFileError::fileReadingError);
  }
  checkOutput();
}

void WAVSound::putTag(const WaveTag& tag) { outputFile.writeBlock(tag.data(), tagSize); }

void WAVSound::putWord(std::uint16_t value) {
  outputFile.putByte(static_cast<std::uint8_t>(value & lowByteMask));
  outputFile.putByte(static_cast<std::uint8_t>(value >> bitsPerByte));
}

void WAVSound::putLongWord(std::uint32_t value) {
  for (int byte = 0; byte < longWordBytes; ++byte) {
    outputFile.putByte(static_cast<std::uint8_t>(value & lowByteMask));
    value >>= bitsPerByte;
  }
}

void WAVSound::checkOutput() const {
  if (outputFile.failed()) {
    throwError(SoundFileError::fileWritingError, {}, outputFile.reason());
  }
}

// ---------------------------------------------------------------- input side

void WAVSound::openInputFile(const std::string& name) {
  if (inputFile.isOpen()) {
    throwError(WavError::inputAlreadyOpen);
  }
  inputFile.open(name);
  clearInputInfo();

  if (readTag() != riffTag) {
    throwError(WavError::notAWaveFile);
  }
  const std::uint32_t riffLength = readTestedUInt32(inputFile);
  // 64 bits: the sum must not wrap around to a small length.
  const std::int64_t fileLength = std::int64_t{riffLength} + riffPreambleSize;
  if (fileLength > largestOffset) {
    throwError(WavError::headerLength);
  }
  inputFile.seekToEnd();
  if (inputFile.tell() != fileLength) {
    throwError(WavError::headerLength);
  }
  inputFile.seekTo(formTypeOffset);
  if (readTag() != waveTag) {
    throwError(WavError::notAWaveFile);
  }

  // The chunks follow one another without pad bytes, in any order, up to the
  // end of the file. Every chunk moves the walk on by at least its 8-byte
  // header, so the walk ends.
  bool stereo = false;
  bool sixteenBit = false;
  bool formatFound = false;
  while (true) {
    const std::int32_t chunkStart = inputFile.tell();
    if (chunkStart < 0 && !inputFile.failed()) {
      // A chunk length carried the walk beyond what a position addresses,
      // and so beyond the end of the file.
      break;
    }
    if (chunkStart > std::int64_t{riffLength}) {
      // Fewer than 8 bytes are left: no further chunk.
      break;
    }
    const WaveTag tag = readTag();
    const std::uint32_t chunkLength = readTestedUInt32(inputFile);
    if (chunkLength >= static_cast<std::uint32_t>(largestOffset)) {
      throwError(WavError::chunkLength);
    }
    // Fits: chunkLength is below the largest offset.
    const auto length = static_cast<std::int32_t>(chunkLength);
    std::int32_t skip = length;
    if (tag == fmtTag) {
      if (readTestedUInt16(inputFile) != pcmFormat) {
        throwError(WavError::unsupportedFormat);
      }
      const std::uint16_t channels = readTestedUInt16(inputFile);
      if (channels != monoChannels && channels != stereoChannels) {
        throwError(WavError::channels);
      }
      stereo = channels == stereoChannels;
      const std::uint32_t rate = readTestedUInt32(inputFile);
      if (rate > static_cast<std::uint32_t>(largestOffset)) {
        throwError(WavError::sampleRateTooHigh);
      }
      sampleRate = static_cast<std::int32_t>(rate);
      inputFile.skipBytes(unreadFmtBytes);
      const std::uint16_t bits = readTestedUInt16(inputFile);
      if (bits != bitsPerSample && bits != sixteenBitsPerSample) {
        throwError(WavError::sampleBits);
      }
      sixteenBit = bits == sixteenBitsPerSample;
      formatFound = true;
      // Negative for a chunk shorter than the fields just read: the walk
      // goes back to just past the chunk's own length.
      skip = length - fmtChunkLength;
    } else if (tag == dataTag) {
      // dataStart, not totalCount, tells whether a data chunk was met: an
      // empty first data chunk must not let a second one through.
      if (dataStart != 0) {
        throwError(WavError::secondDataChunk);
      }
      dataStart = chunkStart + chunkHeaderSize;
      totalCount = length;
      // A length running past the end of the file is accepted; one running
      // past the largest offset ends there, where no read can stand either.
      dataEnd = static_cast<std::int32_t>(
          std::min(std::int64_t{dataStart} + std::int64_t{length}, largestOffset));
    }
    if (skip != 0) {
      inputFile.seekBy(skip);
    }
    if (inputFile.atEndOfFile()) {
      break;
    }
  }

  if (stereo && sixteenBit) {
    throwError(WavError::stereoSixteenBit);
  }
  if (stereo) {
    throwError(WavError::stereo);
  }
  if (sixteenBit) {
    throwError(WavError::sixteenBit);
  }
  if (dataStart == 0) {
    throwError(WavError::noDataChunk);
  }
  if (!formatFound) {
    // Without a format there is no sample rate to play the samples at.
    throwError(WavError::noFormatChunk);
  }
  inputFile.seekTo(dataStart);
  if (inputFile.failed()) {
    throwError(SoundFileError::fileReadingError);
  }
}

std::int8_t WAVSound::readSample() {
  const std::int32_t byte = inputFile.readByte();
  if (checkReadState()) {
    return 0;
  }
  ++position;
  return TypeConversion_ns::Conversions2sComplement::toSigned(static_cast<std::uint8_t>(byte));
}

bool WAVSound::checkReadState() {
  if (inputFile.isBad()) {
    throwError(WavError::sampleReadingError);
  }
  // A read refused for an earlier failure delivered no byte either: that is
  // the end as well, never a sample.
  if (inputFile.atEndOfFile() || inputFile.failed()) {
    endFlag = true;
    return true;
  }
  return false;
}

bool WAVSound::atDataEnd() { return inputFile.tell() == dataEnd; }

std::int32_t WAVSound::percentProcessed() {
  const std::int32_t where = inputFile.tell();
  if (where < 0) {
    // The position is lost only after a read met the end of the file (or with
    // no file open): reading has come as far as it can.
    return completePercentage;
  }
  return roundedPercentage(static_cast<double>(where) - static_cast<double>(dataStart),
                           static_cast<double>(totalCount));
}

void WAVSound::rewind() {
  inputFile.clearState();
  inputFile.seekTo(dataStart);
  resetReadState();
}

void WAVSound::clearInputInfo() {
  sampleRate = 0;
  totalCount = 0;
  dataStart = 0;
  dataEnd = 0;
}

WaveTag WAVSound::readTag() {
  WaveTag tag{};
  inputFile.readBlock(tag.data(), tagSize);
  if (inputFile.failed()) {
    throwError(SoundFileError::fileReadingError);
  }
  return tag;
}
