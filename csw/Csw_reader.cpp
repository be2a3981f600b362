#include "csw/Csw_reader.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "csw/Csw_errors.h"
#include "csw/Csw_file_handler.h"
#include "csw/Csw_format.h"
#include "sound/Sound_error.h"

namespace Csw_ns {

namespace {

using Tape_ns::bothField;
using Tape_ns::jsonField;
using Tape_ns::jsonString;
using Tape_ns::TapeField;

// The most bytes of RLE data one inflated byte of Z-RLE data can come
// from: deflate's largest ratio.
constexpr std::uint64_t largestInflation = 1032;
// What the report calls the one block of a CSW file.
constexpr const char* blockKind = "CSW recording";
// The pulses handed to the sink at a time.
constexpr std::size_t pulsesPerRun = 256;
// The report's word for a field a version 1 header lacks.
constexpr const char* absent = "absent";

// Printable characters of the encoding application field, up to its first
// zero byte.
std::string printableText(const std::vector<std::uint8_t>& field) {
  constexpr std::uint8_t firstPrintable = 0x20;
  constexpr std::uint8_t lastPrintable = 0x7E;
  std::string text;
  for (const std::uint8_t byte : field) {
    if (byte == 0) {
      break;
    }
    if (byte >= firstPrintable && byte <= lastPrintable) {
      text.push_back(static_cast<char>(byte));
    }
  }
  return text;
}

// value written with at least two digits.
std::string twoDigits(unsigned value) {
  constexpr unsigned firstTwoDigitNumber = 10;
  return (value < firstTwoDigitNumber ? "0" : "") + std::to_string(value);
}

// Whether the reader knows the compression type.
bool isSupportedCompression(std::uint8_t type) {
  return type == csw_format::compressionRle || type == csw_format::compressionZrle;
}

// "RLE", "Z-RLE", or "unsupported" for a type the reader does not know.
std::string compressionName(std::uint8_t type) {
  if (!isSupportedCompression(type)) {
    return "unsupported";
  }
  return type == csw_format::compressionRle ? "RLE" : "Z-RLE";
}

// The header fields of a device's summary, up to the last part it read in
// full; sampleRate is the device's.
std::vector<TapeField> headerFields(const CswHeaderSummary& summary, std::int32_t sampleRate) {
  const auto reached = [&summary](CswReadStage stage) { return summary.readStage >= stage; };
  std::vector<TapeField> fields;
  if (reached(CswReadStage::version)) {
    const std::string version =
        std::to_string(unsigned{summary.versionMajor}) + "." + twoDigits(summary.versionMinor);
    fields.push_back(bothField("format version", version, "version", jsonString(version)));
  }
  const bool rateRead = reached(CswReadStage::sampleRate);
  if (rateRead) {
    // The rate's 32 bits as stored, 2^31 and above included.
    const std::string rate = std::to_string(static_cast<std::uint32_t>(sampleRate));
    fields.push_back(bothField("sample rate", rate + " Hz", "sampleRate", rate));
  }
  // A version 1 header has no such fields: they are told as absent.
  const bool absentFields = summary.versionOne && rateRead;
  if (absentFields) {
    fields.push_back(bothField("declared pulses", absent, "declaredPulses",
                               std::string(Tape_ns::jsonNull)));
  }
  if (reached(CswReadStage::pulseTotal) && !summary.versionOne) {
    const std::string total = std::to_string(summary.declaredPulseTotal);
    fields.push_back(bothField("declared pulses", total, "declaredPulses", total));
  }
  if (reached(CswReadStage::compression)) {
    const std::uint8_t type = summary.compressionType;
    std::string text = compressionName(type);
    if (!isSupportedCompression(type)) {
      text += " (" + std::to_string(type) + ")";
    }
    fields.push_back(bothField("compression", text, "compression",
                               jsonString(compressionName(type))));
    fields.push_back(jsonField("compressionType", std::to_string(type)));
  }
  const bool flagsRead = reached(CswReadStage::flags);
  if (flagsRead) {
    const std::string polarity = summary.startsHigh ? "high" : "low";
    fields.push_back(
        bothField("initial polarity", polarity, "initialPolarity", jsonString(polarity)));
  }
  if (absentFields && flagsRead) {
    fields.push_back(
        bothField("application", absent, "application", std::string(Tape_ns::jsonNull)));
    fields.push_back(
        bothField("header extension", absent, "extensionLength", std::string(Tape_ns::jsonNull)));
  }
  if (reached(CswReadStage::application) && !summary.versionOne) {
    const std::string application = printableText(summary.encodingApplication);
    fields.push_back(bothField("application", "\"" + application + "\"", "application",
                               jsonString(application)));
    std::string extension = std::to_string(summary.extensionLength) + " bytes";
    std::vector<std::uint64_t> types(summary.extensionEntryTypes.begin(),
                                     summary.extensionEntryTypes.end());
    if (!types.empty()) {
      const std::string list = Tape_ns::jsonNumbers(types);
      extension += ", entry types " + list.substr(1, list.size() - 2);
    }
    fields.push_back(bothField("header extension", extension, "extensionLength",
                               std::to_string(summary.extensionLength)));
    fields.push_back(jsonField("extensionEntryTypes", Tape_ns::jsonNumbers(types)));
  }
  return fields;
}

// The pulses to make room for: the declared total when the data can hold
// that many (a total they cannot hold is wrong, and the list grows as the
// pulses come), for a version 1 file none.
std::uint64_t roomToMake(const CswHeaderSummary& summary, std::size_t dataBytes) {
  const std::uint64_t encodable = summary.compressionType == csw_format::compressionZrle
                                      ? largestInflation * dataBytes
                                      : std::uint64_t{dataBytes};
  const bool plausible = !summary.versionOne && summary.declaredPulseTotal <= encodable;
  return plausible ? summary.declaredPulseTotal : 0;
}

} // namespace

void readCsw(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  CSWSound csw;
  // Read past a wrong total and a version 1 header, so that the data can be
  // drawn and reported; whether they are refused is the caller's choice.
  csw.ignorePulseTotal = true;
  csw.acceptVersion1 = true;
  // A cut file is refused whatever the options.
  csw.refuseCutFiles = true;
  // The header's facts, and a version 1 header as soon as it is known: it
  // is refused before anything after it is read.
  const auto logHeader = [&] {
    const CswHeaderSummary summary = csw.headerSummary();
    for (const TapeField& field : headerFields(summary, csw.sampleRate)) {
      sink.field(field);
    }
    if (summary.versionOne) {
      sink.passedOver({Tape_ns::Allowance::versionOne,
                       std::make_exception_ptr(CodedError<CswError>(
                           CswError::unsupportedVersion, errorText(CswError::unsupportedVersion))),
                       {}});
    }
  };
  // The clock, once a sample rate that can be one was read.
  const auto nameClock = [&] {
    // The rate's 32 bits as stored, 2^31 and above included.
    const auto rate = static_cast<std::uint32_t>(csw.sampleRate);
    if (csw.headerSummary().readStage >= CswReadStage::sampleRate && rate != 0) {
      sink.tapeClock(rate);
    }
  };
  try {
    csw.openInputBytes(file);
  } catch (...) {
    logHeader();
    nameClock();
    throw;
  }
  logHeader();
  nameClock();
  const CswHeaderSummary header = csw.headerSummary();
  const auto dataStart = static_cast<std::size_t>(csw.dataStart);
  sink.expectPulses(roomToMake(header, file.size() - std::min(file.size(), dataStart)));
  Tape_ns::TapeBlock block;
  block.number = 1;
  block.offset = dataStart;
  block.kind = blockKind;
  sink.blockStart(block);

  // A total that disagrees with the data, found when the data end: told
  // even when a fault in the last pulse follows, which it comes before.
  const auto tellTotal = [&] {
    const CswHeaderSummary read = csw.headerSummary();
    if (read.declaredPulseTotal != read.pulseTotal) {
      sink.passedOver(
          {Tape_ns::Allowance::wrongPulseTotal,
           std::make_exception_ptr(CodedError<CswError>(
               CswError::wrongPulseTotal,
               errorText(CswError::wrongPulseTotal) +
                   CSWSound::pulseTotalDifference(read.declaredPulseTotal, read.pulseTotal))),
           "the header declares " + std::to_string(read.declaredPulseTotal) +
               " pulses, the data holds " + std::to_string(read.pulseTotal)});
    }
  };
  // The pulses go to the sink a run at a time; the last read is held back
  // until the next shows whether it ends the block.
  std::array<Tape_ns::TapeEvent, pulsesPerRun> run;
  std::size_t inRun = 0;
  bool high = header.startsHigh;
  std::uint64_t pulses = 0;
  try {
    for (std::uint32_t pulse = csw.readPulse(); pulse != 0; pulse = csw.readPulse()) {
      if (inRun == run.size()) {
        const Tape_ns::TapeEvent last = run.back();
        // Handed over: a fault of the sink's own plays none of them again.
        inRun = 0;
        sink.eventRun(std::span(run).first(run.size() - 1));
        run.front() = last;
        inRun = 1;
      }
      run[inRun++] = Tape_ns::TapeEvent{pulse, high ? Tape_ns::Level::high : Tape_ns::Level::low};
      high = !high;
      ++pulses;
    }
  } catch (...) {
    // Every pulse read before the fault was played.
    sink.eventRun(std::span(run).first(inRun));
    tellTotal();
    throw;
  }
  if (inRun > 0) {
    run[inRun - 1].blockEnd = true;
    sink.eventRun(std::span(run).first(inRun));
  }
  if (pulses != csw.headerSummary().pulseTotal) {
    sink.endedShortOfTotal();
  }
  tellTotal();
}

} // namespace Csw_ns
