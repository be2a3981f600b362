#include "csw/Csw_file_handler.h"

#include <algorithm>
#include <string>

#include "csw/Csw_errors.h"
#include "sound/Sound_error.h"

namespace {

using namespace csw_format;

// Bits per byte, for assembling a long pulse's length.
constexpr unsigned bitsPerByte = 8;
// Output room given to every inflate call: never more than expandedBuffer.
constexpr uInt inflateRoom = static_cast<uInt>(cswBufferSize);
// Bytes asked of the file for one compressed chunk.
constexpr std::int32_t chunkSize = static_cast<std::int32_t>(cswBufferSize);

// A single byte read from the file, stored into an 8-bit field: a read at
// the end of the file (-1) gives 255.
std::uint8_t toByteField(std::int32_t value) { return static_cast<std::uint8_t>(value); }

} // namespace

CSWSound::~CSWSound() { CSWSound::closeFiles(); }

void CSWSound::resetReadState() {
  compressedBuffer.fill(0);
  expandedBuffer.fill(0);
  // No inflated byte is available until the next refill.
  expandedNext = 0;
  expandedEnd = 0;
  endFlag = false;
  pulsesRead = 0;
  position = 0;
  compressedDataEnded = false;
}

bool CSWSound::closeFiles() noexcept {
  inputFile.clearState();
  if (!inputFile.isOpen()) {
    return false;
  }
  CSWSound::resetReadState();
  if (inflationActive) {
    inflateEnd(&inflateStream);
    inflationActive = false;
  }
  inputFile.close();
  return inputFile.failed();
}

CswHeaderSummary CSWSound::headerSummary() const {
  CswHeaderSummary summary;
  summary.readStage = readStage;
  summary.versionMajor = versionMajor;
  summary.versionMinor = versionMinor;
  summary.declaredPulseTotal = declaredPulseTotal;
  summary.pulseTotal = totalPulses;
  summary.compressionType = compressionType;
  summary.startsHigh = initialPolarity == polarityBitSet;
  summary.encodingApplication = encodingApplication;
  summary.extensionLength = extensionLength;
  summary.extensionEntryTypes = extensionEntryTypes;
  summary.pulsesScanned = pulsesScanned;
  summary.pulsesRead = pulsesRead;
  summary.versionOne = readAsVersionOne;
  return summary;
}

void CSWSound::clearHeaderState() {
  sampleRate = 0;
  totalPulses = 0;
  declaredPulseTotal = 0;
  totalCount = 0;
  dataStart = 0;
  std::fill(encodingApplication.begin(), encodingApplication.end(), std::uint8_t{0});
  versionMajor = 0;
  versionMinor = 0;
  compressionType = 0;
  extensionLength = 0;
  initialPolarity = 0;
  flagBit2 = false;
  sawExtensionEntry1 = false;
  extensionEntryData.assign(1, 0);
  extensionEntryTypes.clear();
  readAsVersionOne = false;
}

void CSWSound::failureTest() const { throwIfReadFailed(inputFile); }

void CSWSound::openInputFile(const std::string& name) {
  if (inputFile.isOpen()) {
    throwError(CswError::alreadyOpen);
  }
  pulsesScanned = 0;
  readStage = CswReadStage::nothing;
  inputFile.open(name);
  clearHeaderState();

  readHeader();
  dataStart = inputFile.tell();

  if (compressionType == compressionZrle) {
    startInflation();
  }

  // The scan: only the sum of the pulses is kept.
  std::uint32_t sum = 0;
  for (std::uint32_t pulse = CSWSound::readPulse(); pulse != 0; pulse = CSWSound::readPulse()) {
    sum += pulse;
    ++pulsesScanned;
  }
  totalCount = static_cast<std::int32_t>(sum);
  readStage = CswReadStage::pulses;

  CSWSound::rewind();
  // A Z-RLE file declaring no pulses ends at once, but only when the scan
  // found none: pulses before a long pulse of length 0 must not be lost.
  if (totalPulses == 0 && compressionType == compressionZrle && pulsesScanned == 0) {
    compressedDataEnded = true;
  }
}

void CSWSound::readHeader() {
  std::array<char, signatureSize> signature{};
  inputFile.readBlock(signature.data(), signatureSize);
  failureTest();
  if (std::string_view(signature.data(), signature.size()) != cswSignature) {
    throwError(CswError::notCsw);
  }

  if (inputFile.readByte() != cswSignatureEnd) {
    failureTest();
    throwError(CswError::notCsw);
  }
  readStage = CswReadStage::signature;

  versionMajor = toByteField(inputFile.readByte());
  versionMinor = toByteField(inputFile.readByte());
  readStage = CswReadStage::version;
  if (versionMajor == versionOneMajor && acceptVersion1) {
    readVersionOneHeader();
    return;
  }
  if (versionMajor != supportedMajorVersion) {
    throwError(CswError::unsupportedVersion);
  }

  sampleRate = static_cast<std::int32_t>(readTestedUInt32(inputFile));
  readStage = CswReadStage::sampleRate;
  totalPulses = readTestedUInt32(inputFile);
  declaredPulseTotal = totalPulses;
  readStage = CswReadStage::pulseTotal;
  if (sampleRate == 0) {
    throwError(CswError::sampleRateZero);
  }

  readCompressionType();
  if (compressionType != compressionRle && compressionType != compressionZrle) {
    throwError(CswError::unsupportedCompression);
  }

  const std::uint8_t flags = readFlags();
  if ((flags & flagsReservedInV200) != 0) {
    if (versionMinor == 0) {
      throwError(CswError::reservedFlags);
    }
    flagBit2 = (flags & csw_format::flagBit2) != 0;
  }
  readStage = CswReadStage::flags;

  extensionLength = toByteField(inputFile.readByte());
  encodingApplication.resize(encodingApplicationSize);
  inputFile.readBlock(encodingApplication.data(), encodingApplicationSize);
  failureTest();
  encodingApplication.push_back(0);
  readStage = CswReadStage::application;

  if (extensionLength != 0) {
    readExtension();
  }

  // The pulse data starts right after the extension, whatever the walk
  // consumed. A skip that ran past the end of the file makes this seek fail;
  // a data start of -1 would make every later read fail, so it is an error.
  inputFile.seekTo(headerSizeV2 + extensionLength);
  failureTest();
  readStage = CswReadStage::extension;
}

void CSWSound::readCompressionType() {
  compressionType = toByteField(inputFile.readByte());
  failureTest();
  readStage = CswReadStage::compression;
}

std::uint8_t CSWSound::readFlags() {
  const std::uint8_t flags = toByteField(inputFile.readByte());
  failureTest();
  initialPolarity = (flags & flagInitialPolarity) != 0 ? polarityBitSet : polarityBitClear;
  return flags;
}

void CSWSound::readVersionOneHeader() {
  if (versionMinor > versionOneLastMinor) {
    throwError(CswError::unsupportedVersion);
  }
  readAsVersionOne = true;
  sampleRate = readTestedUInt16(inputFile);
  readStage = CswReadStage::sampleRate;
  if (sampleRate == 0) {
    throwError(CswError::sampleRateZero);
  }
  // The stages of the version 2 fields a version 1 header lacks pass empty.
  readCompressionType();
  if (compressionType != compressionRle) {
    throwError(CswError::unsupportedCompression);
  }
  if ((readFlags() & flagsReservedInV200) != 0) {
    throwError(CswError::reservedFlags);
  }
  readStage = CswReadStage::flags;
  std::array<char, versionOneReservedSize> reserved{};
  inputFile.readBlock(reserved.data(), versionOneReservedSize);
  failureTest();
  readStage = CswReadStage::extension;
}

void CSWSound::readExtension() {
  if (extensionLength < minimumExtensionLength) {
    throwError(CswError::badExtension);
  }
  // Extension bytes not yet accounted for, modulo 256 as the format counts.
  auto remaining = extensionLength;
  std::uint32_t entries = 0;
  const std::uint8_t count = toByteField(inputFile.readByte());
  --remaining;
  // A type 2 entry of length 0 leaves extensionEntryData a single zero
  // byte, so a second type 2 entry is refused by this flag instead.
  bool sawEntry2 = false;
  do {
    const std::uint8_t type = toByteField(inputFile.readByte());
    const std::uint8_t length = toByteField(inputFile.readByte());
    failureTest();
    extensionEntryTypes.push_back(type);
    remaining = static_cast<std::uint8_t>(remaining - (length + extensionEntryHeaderSize));
    if (type == extensionEntryType1) {
      inputFile.skipBytes(length);
      failureTest();
      sawExtensionEntry1 = true;
    } else if (type == extensionEntryType2) {
      if (sawEntry2 || extensionEntryData.size() != 1 || !flagBit2) {
        throwError(CswError::badExtension);
      }
      sawEntry2 = true;
      extensionEntryData.resize(length);
      inputFile.readBlock(extensionEntryData.data(), length);
      failureTest();
      extensionEntryData.push_back(0);
    } else {
      inputFile.skipBytes(length);
      failureTest();
    }
    ++entries;
  } while (remaining != 0);
  if (entries != count) {
    throwError(CswError::badExtension);
  }
}

void CSWSound::rewind() {
  inputFile.clearState();
  inputFile.seekTo(dataStart);
  CSWSound::resetReadState();
  if (compressionType == compressionZrle) {
    startInflation();
  }
}

std::uint32_t CSWSound::readPulse() {
  return compressionType == compressionZrle ? readZrlePulse() : readRlePulse();
}

std::uint32_t CSWSound::readRlePulse() {
  if (endFlag) {
    return 0;
  }
  const std::int32_t byte = inputFile.readByte();
  if (inputFile.isBad()) {
    throwError(CswError::cswReadingError);
  }
  if (inputFile.atEndOfFile()) {
    onDataExhausted();
    return 0;
  }
  // A read that failed without meeting the end of the file is no pulse
  // byte: taken as one it would give 4294967295 for ever.
  if (byte < 0) {
    throwError(CswError::cswReadingError);
  }
  if (byte != longPulseMarker) {
    const auto pulse = static_cast<std::uint32_t>(byte);
    ++pulsesRead;
    position += pulse;
    return pulse;
  }
  const std::uint32_t pulse = readTestedUInt32(inputFile);
  ++pulsesRead;
  position += pulse;
  return pulse;
}

std::uint32_t CSWSound::readZrlePulse() {
  if (compressedDataEnded) {
    endFlag = true;
  }
  if (endFlag) {
    return 0;
  }
  // After resetReadState alone no inflated byte is available yet.
  if (expandedNext >= expandedEnd) {
    refillExpanded();
    if (compressedDataEnded) {
      endFlag = true;
      return 0;
    }
  }
  const std::uint8_t byte = expandedBuffer[expandedNext];
  if (byte != longPulseMarker) {
    // Counted before the consume, whose refill may find the end of the data
    // and check the total.
    ++pulsesRead;
    consumeExpandedByte();
    position += byte;
    return byte;
  }
  consumeExpandedByte();
  std::uint32_t pulse = 0;
  for (int index = 0; index < longPulseLengthBytes; ++index) {
    if (compressedDataEnded) {
      throwError(CswError::unexpectedEnd);
    }
    pulse |= static_cast<std::uint32_t>(expandedBuffer[expandedNext])
             << (bitsPerByte * static_cast<unsigned>(index));
    if (index + 1 < longPulseLengthBytes) {
      consumeExpandedByte();
    }
  }
  ++pulsesRead;
  consumeExpandedByte();
  position += pulse;
  return pulse;
}

void CSWSound::consumeExpandedByte() {
  if (endFlag) {
    return;
  }
  ++expandedNext;
  if (expandedNext >= expandedEnd) {
    refillExpanded();
  }
}

// Leaves either at least one inflated byte at expandedNext or the data
// ended (compressedDataEnded). An inflate call that writes nothing hands out
// nothing; the next chunk of the file follows. Every pass of the loop either
// reads file bytes or makes inflate consume input or write output, so it
// ends with the file.
void CSWSound::refillExpanded() {
  // An inflate call that filled the whole buffer may have taken all its input
  // and still hold output back: inflate is asked for it before the file is
  // read, or the data would end without it.
  bool mayHoldOutput = expandedEnd == inflateRoom && !zlibStreamEnded;
  for (;;) {
    if ((inflateStream.avail_in == 0 && !mayHoldOutput) || zlibStreamEnded) {
      // Bytes after the end of the zlib stream are read and ignored: the
      // data ends at the end of the file.
      inflateStream.avail_in = 0;
      const std::int32_t got = inputFile.readBlock(compressedBuffer.data(), chunkSize);
      if (inputFile.isBad()) {
        throwError(CswError::majorReadingError);
      }
      if (got <= 0) {
        // Nothing read without meeting the end of the file is a failed
        // stream, not the end of the data.
        if (!inputFile.atEndOfFile()) {
          throwError(CswError::majorReadingError);
        }
        expandedNext = 0;
        expandedEnd = 0;
        onDataExhausted();
        return;
      }
      if (zlibStreamEnded) {
        continue;
      }
      inflateStream.next_in = compressedBuffer.data();
      inflateStream.avail_in = static_cast<uInt>(got);
    }
    inflateStream.next_out = expandedBuffer.data();
    inflateStream.avail_out = inflateRoom;
    expandedNext = 0;
    expandedEnd = 0;
    const uInt inputBefore = inflateStream.avail_in;
    const int result = inflate(&inflateStream, Z_SYNC_FLUSH);
    if (inputBefore == 0 && result == Z_BUF_ERROR) {
      // Asked without input, inflate held nothing back: on to the file.
      mayHoldOutput = false;
      continue;
    }
    if (result != Z_OK && result != Z_STREAM_END) {
      throwError(CswError::decompressingError);
    }
    expandedEnd = inflateRoom - inflateStream.avail_out;
    if (result == Z_STREAM_END) {
      zlibStreamEnded = true;
    }
    if (expandedEnd > 0) {
      return;
    }
    mayHoldOutput = false;
    // Input left, nothing consumed, nothing written: inflate can make no
    // progress, which it reports as an error in every other case.
    if (result == Z_OK && inputBefore != 0 && inflateStream.avail_in == inputBefore) {
      throwError(CswError::decompressingError);
    }
  }
}

void CSWSound::startInflation() {
  if (inflationActive) {
    inflateEnd(&inflateStream);
    inflationActive = false;
  }
  inflateStream.zalloc = Z_NULL;
  inflateStream.zfree = Z_NULL;
  inflateStream.opaque = Z_NULL;
  inflateStream.next_in = compressedBuffer.data();
  inflateStream.avail_in = 0;
  inflateStream.next_out = expandedBuffer.data();
  inflateStream.avail_out = inflateRoom;
  if (inflateInit(&inflateStream) != Z_OK) {
    throwError(CswError::zstreamNotInitialising);
  }
  inflationActive = true;
  zlibStreamEnded = false;
  expandedNext = 0;
  expandedEnd = 0;
  refillExpanded();
}

void CSWSound::onDataExhausted() {
  if (compressionType == compressionZrle) {
    compressedDataEnded = true;
  } else {
    endFlag = true;
  }
  checkPulseTotal();
}

void CSWSound::checkPulseTotal() {
  if (readAsVersionOne) {
    // No total is declared: the pulses found are the total.
    totalPulses = pulsesRead;
    declaredPulseTotal = pulsesRead;
    return;
  }
  if (totalPulses == pulsesRead) {
    return;
  }
  if (ignorePulseTotal) {
    // Every later check, the driver's count of samples among them, then
    // sees the file as if its header had declared the right total.
    totalPulses = pulsesRead;
    return;
  }
  throwError(CswError::wrongPulseTotal, pulseTotalDifference(totalPulses, pulsesRead));
}

std::string CSWSound::pulseTotalDifference(std::uint32_t declared, std::uint32_t found) {
  return std::to_string(static_cast<std::int32_t>(declared - found));
}
