#include "conversion/Tape_report.h"

#include <algorithm>
#include <utility>

#include "conversion/Mainprogram.h"
#include "conversion/Mainprogram_errors.h"
#include "conversion/Tape_image.h"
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

// The code of error in the tables a report names.
std::optional<TapeErrorCode> reportCodeOf(const std::exception& error) {
  return errorCodeOf<SoundFileError, CswError, MainProgram_ns::DriverError, Tap_ns::TapError,
                     Tape_ns::TzxError, Pzx_ns::PzxError>(error);
}

// Makes code, with detail appended to its text, the report's error.
template <class Code> void setError(TapeReport& report, Code code, const std::string& detail = {}) {
  report.error = errorText(code) + detail;
  report.errorCode = code;
}

// The statistics of pulses as a conversion at sampleRate draws them, in the
// rendering that keeps every edge when keepEdges; add each pulse in turn.
class PulseTally {
public:
  PulseTally(std::int32_t sampleRate, bool keepEdges) : rate(sampleRate), keeping(keepEdges) {}

  void add(std::uint32_t pulse) {
    ++data.pulses;
    data.samples += pulse;
    data.longestPulse = std::max(data.longestPulse, pulse);
    const bool silent = MainProgram_ns::drawnAsSilence(pulse, rate);
    if (silent) {
      ++data.silentPulses;
    }
    if (silent && afterHalfWave) {
      ++data.lostEdges;
    }
    afterHalfWave = !silent;
  }

  // The statistics of all pulses added.
  TapePulseReport finish() {
    if (afterHalfWave) {
      ++data.lostEdges;
      if (keeping) {
        data.samples += MainProgram_ns::edgeHalfWaveLength(rate);
      }
    }
    data.complete = true;
    return data;
  }

private:
  std::int32_t rate;          // samples per second
  bool keeping;               // the rendering keeps every edge
  bool afterHalfWave = false; // the pulse before was drawn as a sine half-wave
  TapePulseReport data;
};

// The statistics of a pulse list.
TapePulseReport pulsesOf(const std::vector<std::uint32_t>& pulses, std::int32_t rate,
                         bool keepEdges) {
  PulseTally tally(rate, keepEdges);
  for (const std::uint32_t pulse : pulses) {
    tally.add(pulse);
  }
  return tally.finish();
}

// Reads every pulse of the opened csw as a conversion would: at its own
// rate, or redrawn at rate when one is given.
TapePulseReport pulsesOf(CSWSound& csw, bool keepEdges, std::optional<std::uint32_t> rate,
                         bool& tooLong) {
  if (!rate) {
    PulseTally tally(csw.sampleRate, keepEdges);
    for (std::uint32_t pulse = csw.readPulse(); pulse != 0; pulse = csw.readPulse()) {
      tally.add(pulse);
    }
    return tally.finish();
  }
  std::vector<std::uint32_t> pulses;
  for (std::uint32_t pulse = csw.readPulse(); pulse != 0; pulse = csw.readPulse()) {
    pulses.push_back(pulse);
  }
  const auto redrawn = Tape_ns::resamplePulses(pulses, csw.headerSummary().startsHigh,
                                               static_cast<std::uint32_t>(csw.sampleRate), *rate,
                                               MainProgram_ns::maxWavSamples);
  tooLong = redrawn.tooLong;
  TapePulseReport data = pulsesOf(redrawn.pulses, static_cast<std::int32_t>(*rate), keepEdges);
  // The count check of the synthesis compares the file's own pulses.
  data.pulses = static_cast<std::uint32_t>(pulses.size());
  return data;
}

// The output name a report's settings give, or none for a stream.
std::optional<std::string> reportedOutput(const std::string& name, const ReportSettings& settings) {
  if (settings.outputIsStream) {
    return std::nullopt;
  }
  return settings.outputName.empty() ? MainProgram_ns::outputFileName(name) : settings.outputName;
}

// The report on a tape image: its blocks and stops as its reader plays
// them, and its pulses at the rate.
TapeReport describeTapeImage(const std::string& name, MainProgram_ns::TapeFormat format,
                             const ReportSettings& settings) {
  const std::uint32_t rate = settings.rate.value_or(MainProgram_ns::defaultTapeRate);
  TapeReport report;
  report.drawnRate = rate;
  TapeImageReport image;
  image.format = MainProgram_ns::formatName(format);
  Tape_ns::PulseRenderer renderer(rate, MainProgram_ns::maxWavSamples);
  try {
    MainProgram_ns::readTapeImage(name, format, renderer);
    renderer.finish();
    image.blocks = renderer.blocks();
    image.stops = renderer.stops();
    image.tStates = renderer.time();
    report.header.startsHigh = renderer.startsHigh();
    report.data =
        pulsesOf(renderer.pulses(), static_cast<std::int32_t>(rate), settings.keepEdges);
  } catch (const ErrorFamily& error) {
    report.error = error.what();
    report.errorCode = reportCodeOf(error);
  }
  report.image = std::move(image);
  if (report.error.empty()) {
    // What the driver refuses after the load: its own decision.
    MainProgram_ns::TapeFacts tape;
    tape.inputName = name;
    tape.outputName = reportedOutput(name, settings);
    tape.pulses = report.data->pulses;
    tape.samples =
        renderer.tooLong() ? MainProgram_ns::maxWavSamples + 1 : report.data->samples;
    if (const auto refusal = MainProgram_ns::refusalOf(tape)) {
      setError(report, refusal->code);
      if (!refusal->reason.empty()) {
        report.error += " (" + refusal->reason + ")";
      }
    }
  }
  return report;
}

} // namespace

TapeReport describeTape(const std::string& name, bool ignorePulseTotal, bool keepEdges) {
  ReportSettings settings;
  settings.ignorePulseTotal = ignorePulseTotal;
  settings.keepEdges = keepEdges;
  return describeTape(name, settings);
}

TapeReport describeTape(const std::string& name, const ReportSettings& settings) {
  const MainProgram_ns::TapeFormat format = MainProgram_ns::tapeFormatOf(name);
  if (format != MainProgram_ns::TapeFormat::csw) {
    return describeTapeImage(name, format, settings);
  }
  const bool ignorePulseTotal = settings.ignorePulseTotal;
  const bool keepEdges = settings.keepEdges;
  const std::optional<std::uint32_t> rate = settings.rate;
  TapeReport report;
  CSWSound csw;
  bool tooLong = false;
  // The file is always read past a wrong total and as version 1, so that
  // its data can be reported; whether those are errors is decided below.
  csw.ignorePulseTotal = true;
  csw.acceptVersion1 = true;
  try {
    csw.openInputFile(name);
    report.data = pulsesOf(csw, keepEdges, rate, tooLong);
  } catch (const ErrorFamily& error) {
    report.error = error.what();
    report.errorCode = reportCodeOf(error);
  }
  const CswHeaderSummary summary = csw.headerSummary();
  report.header = headerOf(summary, csw.sampleRate);
  if (report.header.sampleRate) {
    report.drawnRate = rate.value_or(*report.header.sampleRate);
  }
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
    tape.outputName = reportedOutput(name, settings);
    tape.pulses = std::min<std::uint64_t>(summary.pulseTotal, summary.pulsesScanned);
    tape.samples = tooLong ? MainProgram_ns::maxWavSamples + 1 : report.data->samples;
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
