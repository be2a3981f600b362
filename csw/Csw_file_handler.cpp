#include "csw/Csw_file_handler.h"

#include <algorithm>
#include <array>
#include <string>

#include "csw/Csw_errors.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"

namespace {

using namespace csw_format;

// A single byte read from the file, stored into an 8-bit field: a read at
// the end of the file (-1) gives 255.
std::uint8_t toByteField(std::int32_t value) { return static_cast<std::uint8_t>(value); }

// One part of a header: where it ends in the file, and its name.
struct HeaderPart {
  std::int32_t end;  // the offset one past its last byte
  const char* name;  // what the refusal of a file that ends inside it calls it
};

// The parts of a version 2 header up to its extension, in file order.
constexpr std::array versionTwoParts{
    HeaderPart{signatureSize + 1, "the header's signature"},
    HeaderPart{0x19, "the header's version"},
    HeaderPart{0x1D, "the header's sample rate"},
    HeaderPart{0x21, "the header's pulse total"},
    HeaderPart{0x22, "the header's compression type"},
    HeaderPart{0x23, "the header's flags"},
    HeaderPart{0x24, "the header's extension length"},
    HeaderPart{headerSizeV2, "the header's encoding application"},
};
// What follows them: the extension, whose walk may read past its length.
constexpr const char* extensionPart = "the header extension";

// The parts of a version 1 header, in file order.
constexpr std::array versionOneParts{
    HeaderPart{signatureSize + 1, "the header's signature"},
    HeaderPart{0x19, "the header's version"},
    HeaderPart{0x1B, "the header's sample rate"},
    HeaderPart{0x1C, "the header's compression type"},
    HeaderPart{0x1D, "the header's flags"},
    HeaderPart{0x20, "the header's reserved bytes"},
};

// The part of a header of parts in which a file of length bytes ends; past
// them, after.
template <std::size_t N>
const char* partEndedIn(const std::array<HeaderPart, N>& parts, std::int32_t length,
                        const char* after) {
  const auto found = std::find_if(parts.begin(), parts.end(),
                                  [length](const HeaderPart& part) { return length < part.end; });
  return found != parts.end() ? found->name : after;
}

} // namespace

CSWSound::~CSWSound() { CSWSound::closeFiles(); }

void CSWSound::resetReadState() { pulseData.resetReadState(); }

bool CSWSound::closeFiles() noexcept {
  inputFile.clearState();
  if (!inputFile.isOpen()) {
    return false;
  }
  CSWSound::resetReadState();
  pulseData.endInflation();
  const bool closed = inputFile.close();
  memoryInput.reset();
  return !closed || inputFile.failed();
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

bool CSWSound::metTheEndOfFile() const {
  return inputFile.failed() && inputFile.atEndOfFile() && !inputFile.isBad();
}

void CSWSound::failureTest() {
  if (metTheEndOfFile()) {
    throwError(SoundFileError::fileReadingError, {}, headerEndReason());
  }
  throwIfReadFailed(inputFile);
}

void CSWSound::refuseVersion() {
  // A version byte read at the end of the file is 255: where it ends is said.
  if (metTheEndOfFile()) {
    throwError(CswError::unsupportedVersion, {}, headerEndReason());
  }
  throwError(CswError::unsupportedVersion);
}

std::string CSWSound::headerEndReason() {
  const std::int32_t length = lengthForRefusal(inputFile);
  const char* part = readAsVersionOne
                         ? partEndedIn(versionOneParts, length, extensionPart)
                         : partEndedIn(versionTwoParts, length, extensionPart);
  return fileEndsInside(length, part);
}

std::uint32_t CSWSound::readHeaderUInt32() {
  constexpr std::uint32_t wordRange = 65536;
  const std::uint32_t low = inputFile.readUInt16();
  const std::uint32_t high = inputFile.readUInt16();
  failureTest();
  return high * wordRange + low;
}

void CSWSound::openInputFile(const std::string& name) {
  if (inputFile.isOpen()) {
    throwError(CswError::alreadyOpen);
  }
  pulsesScanned = 0;
  readStage = CswReadStage::nothing;
  inputFile.open(name);
  openHeader();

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
    pulseData.compressedDataEnded = true;
  }
}

void CSWSound::openInputBytes(std::span<const std::uint8_t> bytes) {
  if (inputFile.isOpen()) {
    throwError(CswError::alreadyOpen);
  }
  pulsesScanned = 0;
  readStage = CswReadStage::nothing;
  memoryInput.emplace(bytes);
  inputFile.openOn(*memoryInput);
  openHeader();
  readStage = CswReadStage::pulses;
}

void CSWSound::openHeader() {
  clearHeaderState();
  readHeader();
  dataStart = inputFile.tell();
  pulseData.refuseCutStream = refuseCutFiles;
  pulseData.restart(compressionType);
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
    refuseVersion();
  }

  sampleRate = static_cast<std::int32_t>(readHeaderUInt32());
  readStage = CswReadStage::sampleRate;
  totalPulses = readHeaderUInt32();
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
    refuseVersion();
  }
  readAsVersionOne = true;
  sampleRate = inputFile.readUInt16();
  failureTest();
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
  pulseData.restart(compressionType);
}

std::uint32_t CSWSound::readPulse() { return pulseData.readPulse(); }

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
  // Both totals as 64-bit numbers: their true difference, whatever they are.
  return std::to_string(std::int64_t{declared} - std::int64_t{found});
}
