#include "conversion/Tape_report.h"

#include <algorithm>

#include "conversion/Mainprogram.h"
#include "conversion/Mainprogram_errors.h"
#include "csw/Csw_file_handler.h"
#include "sound/Sound_error.h"

namespace {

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

// The header fields of a device's summary up to the last part it read in
// full; sampleRate is the device's.
TapeHeaderReport headerOf(const CswHeaderSummary& summary, std::int32_t sampleRate) {
  const auto reached = [&summary](CswReadStage stage) { return summary.readStage >= stage; };
  TapeHeaderReport header;
  if (reached(CswReadStage::version)) {
    header.versionMajor = summary.versionMajor;
    header.versionMinor = summary.versionMinor;
  }
  if (reached(CswReadStage::sampleRate)) {
    header.sampleRate = static_cast<std::uint32_t>(sampleRate);
  }
  header.versionOne = summary.versionOne;
  if (reached(CswReadStage::pulseTotal) && !summary.versionOne) {
    header.declaredPulses = summary.declaredPulseTotal;
  }
  if (reached(CswReadStage::compression)) {
    header.compressionType = summary.compressionType;
  }
  if (reached(CswReadStage::flags)) {
    header.startsHigh = summary.startsHigh;
  }
  if (reached(CswReadStage::application) && !summary.versionOne) {
    header.application = printableText(summary.encodingApplication);
    header.extensionLength = summary.extensionLength;
  }
  header.extensionEntryTypes = summary.extensionEntryTypes;
  return header;
}

// Reads every pulse of the opened csw as a conversion would, in the
// rendering that keeps every edge when keepEdges.
TapePulseReport pulsesOf(CSWSound& csw, bool keepEdges) {
  TapePulseReport data;
  bool afterHalfWave = false; // the pulse before was drawn as a sine half-wave
  for (std::uint32_t pulse = csw.readPulse(); pulse != 0; pulse = csw.readPulse()) {
    ++data.pulses;
    data.samples += pulse;
    data.longestPulse = std::max(data.longestPulse, pulse);
    const bool silent = MainProgram_ns::drawnAsSilence(pulse, csw.sampleRate);
    if (silent) {
      ++data.silentPulses;
    }
    if (silent && afterHalfWave) {
      ++data.lostEdges;
    }
    afterHalfWave = !silent;
  }
  if (afterHalfWave) {
    ++data.lostEdges;
    if (keepEdges) {
      data.samples += MainProgram_ns::edgeHalfWaveLength(csw.sampleRate);
    }
  }
  data.complete = true;
  return data;
}

// Makes code, with detail appended to its text, the report's error.
template <class Code> void setError(TapeReport& report, Code code, const std::string& detail = {}) {
  report.error = errorText(code) + detail;
  report.errorCode = code;
}

} // namespace

TapeReport describeTape(const std::string& name, bool ignorePulseTotal, bool keepEdges) {
  ReportSettings settings;
  settings.ignorePulseTotal = ignorePulseTotal;
  settings.keepEdges = keepEdges;
  return describeTape(name, settings);
}

TapeReport describeTape(const std::string& name, const ReportSettings& settings) {
  const bool ignorePulseTotal = settings.ignorePulseTotal;
  const bool keepEdges = settings.keepEdges;
  TapeReport report;
  CSWSound csw;
  // The file is always read past a wrong total and as version 1, so that
  // its data can be reported; whether those are errors is decided below.
  csw.ignorePulseTotal = true;
  csw.acceptVersion1 = true;
  try {
    csw.openInputFile(name);
    report.data = pulsesOf(csw, keepEdges);
  } catch (const ErrorFamily& error) {
    report.error = error.what();
    report.errorCode = errorCodeOf<SoundFileError, CswError, MainProgram_ns::DriverError>(error);
  }
  const CswHeaderSummary summary = csw.headerSummary();
  report.header = headerOf(summary, csw.sampleRate);
  if (!report.data && summary.readStage >= CswReadStage::extension) {
    report.data = TapePulseReport{};
    report.data->pulses = summary.pulsesRead;
  }
  csw.closeFiles();

  // What the driver refuses after the load, with the total taken from the
  // data: the driver's own decision.
  if (report.error.empty() && report.data) {
    MainProgram_ns::TapeFacts tape;
    tape.inputName = name;
    if (!settings.outputIsStream) {
      tape.outputName = settings.outputName.empty() ? MainProgram_ns::outputFileName(name)
                                                    : settings.outputName;
    }
    tape.pulses = std::min<std::uint64_t>(summary.pulseTotal, summary.pulsesScanned);
    tape.samples = report.data->samples;
    // A pulse of length 0 may end the data before the total.
    tape.pulsesDrawn = report.data->pulses;
    tape.pulseTotal = summary.pulseTotal;
    if (const auto refusal = MainProgram_ns::refusalOf(tape)) {
      setError(report, refusal->code);
      if (!refusal->reason.empty()) {
        report.error += " (" + refusal->reason + ")";
      }
    }
  }
  // A total that disagrees is met before anything that follows it in the
  // data, so a conversion that does not ignore it stops there.
  const bool totalDisagrees = summary.declaredPulseTotal != summary.pulseTotal;
  report.onlyThePulseTotalIsWrong = totalDisagrees && report.error.empty();
  if (totalDisagrees && !ignorePulseTotal) {
    setError(report, CswError::wrongPulseTotal,
             CSWSound::pulseTotalDifference(summary.declaredPulseTotal, summary.pulseTotal));
  }
  // A version 1 file is refused before anything else is read.
  if (summary.versionOne && !settings.acceptVersion1) {
    report.convertsAsVersionOne = report.error.empty();
    setError(report, CswError::unsupportedVersion);
  }
  return report;
}

double playingSeconds(std::uint64_t samples, std::uint32_t sampleRate) {
  return sampleRate == 0 ? 0.0 : static_cast<double>(samples) / static_cast<double>(sampleRate);
}
