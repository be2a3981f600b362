#include "conversion/Tape_report.h"

#include <algorithm>
#include <array>
#include <utility>

#include "conversion/Mainprogram.h"
#include "sound/Sound_error.h"
#include "tape/Rom_block.h"
#include "tape/Tape_place.h"

namespace {

using Tape_ns::bothField;
using Tape_ns::jsonBool;
using Tape_ns::jsonField;
using Tape_ns::jsonString;
using Tape_ns::textField;
using Tape_ns::TapeField;

constexpr double millisecondsPerSecond = 1000.0;
constexpr std::uint64_t secondsPerMinute = 60;
// The hint beside the edges the default rendering loses.
constexpr const char* keepEdgesHint = "--keep-edges keeps them";

// value written with at least two digits.
std::string twoDigits(std::uint64_t value) {
  constexpr std::uint64_t firstTwoDigitNumber = 10;
  return (value < firstTwoDigitNumber ? "0" : "") + std::to_string(value);
}

// Seconds with three decimals, and minutes:seconds from a minute on.
std::string durationText(std::uint64_t samples, std::uint32_t sampleRate) {
  const double seconds = playingSeconds(samples, sampleRate);
  std::string text = Tape_ns::fixedDecimals(seconds, 3) + " s";
  if (sampleRate != 0 && samples / sampleRate >= secondsPerMinute) {
    text += " (" + minutesAndSeconds(samples, sampleRate) + ")";
  }
  return text;
}

// Seconds of a stretch of ticks of clock with count decimals.
std::string tickDecimals(std::uint64_t ticks, std::uint64_t clock, int count) {
  return Tape_ns::fixedDecimals(
      clock == 0 ? 0.0 : static_cast<double>(ticks) / static_cast<double>(clock), count);
}

// The name of a ROM header's type byte.
std::string headerTypeName(std::uint8_t type) {
  constexpr std::array<const char*, 4> names{"program", "number array", "character array", "bytes"};
  return type < names.size() ? names[type] : "type " + std::to_string(type);
}

// What a ROM block holds, in words: "ROM header: bytes "name", 6912 bytes
// follow, checksum ok" or "ROM data, flag 0xFF, checksum bad".
std::string romText(const Tape_ns::RomBlockInfo& rom) {
  std::string text;
  if (rom.headerType) {
    text = "ROM header: " + headerTypeName(*rom.headerType) + " \"" +
           Tape_ns::printableAscii(rom.name) + "\", " + std::to_string(rom.dataLength.value_or(0)) +
           " bytes follow";
  } else {
    text = "ROM " + std::string(rom.flag < Tape_ns::rom_encoding::dataFlag ? "header" : "data") +
           ", flag " + Tape_ns::hexNumber(rom.flag);
  }
  return text + ", checksum " + (rom.checksumOk ? "ok" : "bad");
}

// One block of a tape image on one line; the passes of a loop over it
// after its time in all of them.
std::string blockText(const MainProgram_ns::LoadedBlock& loaded, std::uint64_t clock) {
  const Tape_ns::TimedBlock& timed = loaded.timed;
  const Tape_ns::TapeBlock& block = timed.block;
  std::string text = Tape_ns::hexNumber(block.offset) + " " + Tape_ns::printableAscii(block.kind) +
                     ", " + tickDecimals(timed.duration, clock, 3) + " s";
  if (loaded.passes > 1) {
    text += " in " + std::to_string(loaded.passes) + " passes";
  }
  if (block.rom) {
    text += "; " + romText(*block.rom);
  }
  if (!block.text.empty()) {
    text += "; \"" + Tape_ns::printableAscii(block.text) + "\"";
  }
  if (timed.stops > 0) {
    text += "; the tape stops";
  }
  return text;
}

// Writes the members of one JSON object, separating them with commas.
class JsonObject {
public:
  // One member whose value is already JSON.
  void member(std::string_view name, const std::string& json) {
    text += (text.empty() ? "" : ", ") + jsonString(name) + ": " + json;
  }
  // The object.
  std::string json() const { return "{" + text + "}"; }

private:
  std::string text;
};

// One block of a tape image as JSON; "passes" only for a block that
// played more than once in a row.
std::string blockJson(const MainProgram_ns::LoadedBlock& loaded, std::uint64_t clock) {
  const Tape_ns::TimedBlock& timed = loaded.timed;
  JsonObject block;
  block.member("number", std::to_string(timed.block.number));
  block.member("offset", std::to_string(timed.block.offset));
  block.member("kind", jsonString(timed.block.kind));
  block.member("seconds", tickDecimals(timed.duration, clock, 6));
  if (loaded.passes > 1) {
    block.member("passes", std::to_string(loaded.passes));
  }
  block.member("stops", std::to_string(timed.stops));
  if (!timed.block.text.empty()) {
    block.member("text", jsonString(timed.block.text));
  }
  if (const auto& rom = timed.block.rom) {
    JsonObject romObject;
    romObject.member("flag", std::to_string(unsigned{rom->flag}));
    if (rom->headerType) {
      romObject.member("headerType", std::to_string(unsigned{*rom->headerType}));
      romObject.member("name", jsonString(rom->name));
      romObject.member("dataLength", std::to_string(unsigned{rom->dataLength.value_or(0)}));
    }
    romObject.member("checksumOk", jsonBool(rom->checksumOk));
    block.member("rom", romObject.json());
  }
  return block.json();
}

// The fields of a tape image's blocks and stops.
void addImageFields(std::vector<TapeField>& fields, const MainProgram_ns::TapeLoad& load) {
  std::string blocks;
  for (const MainProgram_ns::LoadedBlock& block : load.blocks) {
    fields.push_back(textField("block " + std::to_string(block.timed.block.number),
                               blockText(block, load.clock)));
    blocks += (blocks.empty() ? "" : ", ") + blockJson(block, load.clock);
  }
  fields.push_back(jsonField("blocks", "[" + blocks + "]"));
  std::string stopsText;
  std::string stopsJson;
  for (const std::uint64_t stop : load.stops) {
    stopsText += (stopsText.empty() ? "at " : ", ") + tickDecimals(stop, load.clock, 3) + " s";
    stopsJson += (stopsJson.empty() ? "" : ", ") + tickDecimals(stop, load.clock, 6);
  }
  if (!stopsText.empty()) {
    fields.push_back(textField("stops", stopsText));
  }
  fields.push_back(jsonField("stopsAtSeconds", "[" + stopsJson + "]"));
  fields.push_back(jsonField("tapeSeconds", tickDecimals(load.ticks, load.clock, 6)));
}

// The reader's warnings, each on a line of its own and all in one JSON
// list; nothing when it gave none.
void addWarningFields(std::vector<TapeField>& fields, const std::vector<std::string>& warnings) {
  if (warnings.empty()) {
    return;
  }
  std::string json;
  for (const std::string& warning : warnings) {
    fields.push_back(textField("warning", Tape_ns::printableAscii(warning)));
    json += (json.empty() ? "" : ", ") + jsonString(warning);
  }
  fields.push_back(jsonField("warnings", "[" + json + "]"));
}

// The statistics of the load's pulses as a conversion at sampleRate draws
// them, in the rendering that keeps every edge when keepEdges.
TapePulseReport pulseStatistics(const MainProgram_ns::TapeLoad& load, std::uint32_t rate,
                                bool keepEdges) {
  const std::vector<std::uint32_t>& pulses = load.pulses;
  const auto sampleRate = static_cast<std::int32_t>(rate);
  TapePulseReport data;
  data.complete = true;
  data.pulses = static_cast<std::uint32_t>(pulses.size());
  data.samples = MainProgram_ns::renderedSamples(pulses, sampleRate, keepEdges);
  // A half-wave that a silence follows, or that ends the tape, returns to
  // the rest level: its end is no edge, and the pulse it ends is lost to a
  // loader that times it. One that no loader times (a pause's, a tail) only
  // finishes the edge before it, which its start keeps: nothing is lost.
  auto untimed = load.untimedPulses.begin();
  bool endWouldBeLost = false;
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    const std::uint32_t pulse = pulses[i];
    const bool timed = untimed == load.untimedPulses.end() || *untimed != i;
    if (!timed) {
      ++untimed;
    }
    data.longestPulse = std::max(data.longestPulse, pulse);
    const bool silent = MainProgram_ns::drawnAsSilence(pulse, sampleRate);
    data.silentPulses += silent ? 1 : 0;
    data.lostEdges += silent && endWouldBeLost ? 1 : 0;
    endWouldBeLost = !silent && timed;
  }
  data.lostEdges += endWouldBeLost ? 1 : 0;
  return data;
}

// The fields of the pulse data.
void addDataFields(std::vector<TapeField>& fields, const TapePulseReport& data,
                   std::uint32_t rate) {
  fields.push_back(jsonField("dataComplete", jsonBool(data.complete)));
  const std::string pulses = std::to_string(data.pulses);
  if (!data.complete) {
    fields.push_back(bothField("pulses read", pulses + " before the error", "pulses", pulses));
    return;
  }
  fields.push_back(bothField("pulses in the data", pulses, "pulses", pulses));
  const std::string samples = std::to_string(data.samples);
  fields.push_back(bothField("samples", samples, "samples", samples));
  fields.push_back(bothField("playing time", durationText(data.samples, rate), "seconds",
                             Tape_ns::fixedDecimals(playingSeconds(data.samples, rate), 6)));
  fields.push_back(
      bothField("longest pulse",
                std::to_string(data.longestPulse) + " samples (" +
                    Tape_ns::fixedDecimals(
                        playingSeconds(data.longestPulse, rate) * millisecondsPerSecond, 1) +
                    " ms)",
                "longestPulse", std::to_string(data.longestPulse)));
  const std::string silent = std::to_string(data.silentPulses);
  fields.push_back(bothField("silent pulses", silent, "silentPulses", silent));
  const std::string lost = std::to_string(data.lostEdges);
  fields.push_back(bothField(
      "edges lost", lost + (data.lostEdges != 0 ? " (" + std::string(keepEdgesHint) + ")" : ""),
      "lostEdges", lost));
  if (data.lostEdges != 0) {
    fields.push_back(jsonField("lostEdgesHint", jsonString(keepEdgesHint)));
  }
}

// The result line: what converting the file gives.
std::string resultText(const TapeReport& report, bool ignoring) {
  if (report.error.empty()) {
    return report.onlyThePulseTotalIsWrong ? "converts, with the pulse total of the data"
                                           : "converts";
  }
  if (report.onlyThePulseTotalIsWrong && !ignoring) {
    return report.error + " (converts with --ignore-pulse-total)";
  }
  if (report.convertsAsVersionOne) {
    return report.error + " (converts with --accept-v1)";
  }
  return report.error;
}

// The output name a report's settings give, or none for a stream.
std::optional<std::string> reportedOutput(const std::string& name, const ReportSettings& settings) {
  if (settings.outputIsStream) {
    return std::nullopt;
  }
  return settings.outputName.empty() ? MainProgram_ns::outputFileName(name) : settings.outputName;
}

// The first refusal a conversion with allowances meets, from the load to
// the synthesis; none when it converts.
std::exception_ptr conversionRefusal(const MainProgram_ns::TapeLoad& load,
                                     const MainProgram_ns::Allowances& allowances,
                                     const std::string& name, const ReportSettings& settings,
                                     const std::optional<TapePulseReport>& data) {
  if (const std::exception_ptr refused = MainProgram_ns::loadRefusal(load, allowances)) {
    return refused;
  }
  MainProgram_ns::TapeFacts tape;
  tape.inputName = name;
  tape.outputName = reportedOutput(name, settings);
  tape.samples = load.tooLong ? MainProgram_ns::maxWavSamples + 1 : data ? data->samples : 0;
  tape.channels = settings.stereoInverted ? WaveFormat_ns::stereoChannels
                                          : WaveFormat_ns::monoChannels;
  tape.pulsesDrawn = load.pulses.size();
  tape.endedShortOfTotal = load.endedShortOfTotal;
  if (const auto refusal = MainProgram_ns::refusalOf(tape)) {
    try {
      throwError(refusal->code, {}, refusal->reason);
    } catch (const ErrorFamily&) {
      return std::current_exception();
    }
  }
  return nullptr;
}

// Makes the error refused the report's error.
void setError(TapeReport& report, const std::exception_ptr& refused) {
  try {
    std::rethrow_exception(refused);
  } catch (const std::exception& error) {
    report.error = error.what();
    report.errorCode =
        errorCodeOf<SoundFileError, CswError, MainProgram_ns::DriverError, Tap_ns::TapError,
                    Tape_ns::TzxError, Pzx_ns::PzxError, C64_ns::C64TapError, Uef_ns::UefError,
                    Cas_ns::CasError, Zx81_ns::Zx81Error>(error);
  }
}

} // namespace

TapeReport describeTape(const std::string& name, bool ignorePulseTotal, bool keepEdges) {
  ReportSettings settings;
  settings.ignorePulseTotal = ignorePulseTotal;
  settings.keepEdges = keepEdges;
  return describeTape(name, settings);
}

TapeReport describeTape(const std::string& name, const ReportSettings& settings) {
  MainProgram_ns::LoadChoices choices;
  choices.rate = settings.rate;
  choices.room = MainProgram_ns::roomForPulses();
  return describeLoad(MainProgram_ns::loadTape(name, choices), name, settings);
}

TapeReport describeLoad(const MainProgram_ns::TapeLoad& load, const std::string& name,
                        const ReportSettings& settings) {
  TapeReport report;
  const bool read = load.format != nullptr;
  // A recording is drawn at its own rate; a tape image's blocks are listed.
  const bool image = read && !load.format->ownRate;
  if (read) {
    report.format = load.format->name;
  }
  // A tape too long for the output was not played to its end.
  const bool loaded =
      read && !load.error && !load.allocationFailed && !load.outOfRoom && !load.tooLong;
  if (image) {
    report.drawnRate = load.rate;
  } else if (settings.rate) {
    report.drawnRate = *settings.rate;
  } else {
    report.drawnRate = static_cast<std::uint32_t>(load.clock);
  }
  if (loaded) {
    TapePulseReport data = pulseStatistics(load, load.rate, settings.keepEdges);
    // A recording's pulses are its own, however they are drawn.
    if (!image) {
      data.pulses = static_cast<std::uint32_t>(load.events);
    }
    report.data = data;
  } else if (load.playing && !image) {
    report.data = TapePulseReport{};
    report.data->pulses = static_cast<std::uint32_t>(load.events);
  }

  MainProgram_ns::Allowances allowances;
  allowances.pulseTotal = settings.ignorePulseTotal;
  allowances.versionOne = settings.acceptVersion1;
  if (const std::exception_ptr refused =
          conversionRefusal(load, allowances, name, settings, report.data)) {
    setError(report, refused);
  }
  // Whether the file converts once the fault of allowance is allowed too.
  const auto convertsAllowing = [&](bool MainProgram_ns::Allowances::*allowance) {
    MainProgram_ns::Allowances more = allowances;
    more.*allowance = true;
    return !conversionRefusal(load, more, name, settings, report.data);
  };
  report.onlyThePulseTotalIsWrong =
      load.passedOver(Tape_ns::Allowance::wrongPulseTotal) &&
      convertsAllowing(&MainProgram_ns::Allowances::pulseTotal);
  report.convertsAsVersionOne = load.passedOver(Tape_ns::Allowance::versionOne) &&
                                !settings.acceptVersion1 &&
                                convertsAllowing(&MainProgram_ns::Allowances::versionOne);

  std::vector<TapeField>& fields = report.fields;
  const std::string rateText = std::to_string(report.drawnRate) + " Hz";
  const std::string rateJson = std::to_string(report.drawnRate);
  if (image) {
    fields.push_back(textField("format", report.format));
    fields.push_back(textField("output rate", rateText));
  }
  fields.insert(fields.end(), load.fields.begin(), load.fields.end());
  addWarningFields(fields, load.warnings);
  if (image) {
    if (loaded) {
      const std::string polarity = load.startsHigh ? "high" : "low";
      fields.push_back(
          bothField("initial polarity", polarity, "initialPolarity", jsonString(polarity)));
    }
    fields.push_back(jsonField("format", jsonString(report.format)));
    fields.push_back(jsonField("outputRate", rateJson));
    addImageFields(fields, load);
  } else if (report.drawnRate != load.clock &&
             std::any_of(load.fields.begin(), load.fields.end(),
                         [](const TapeField& field) { return field.key == "sampleRate"; })) {
    // A recording is written at its header's rate unless another is chosen.
    fields.push_back(bothField("output rate", rateText, "outputRate", rateJson));
  }
  if (report.data) {
    addDataFields(fields, *report.data, report.drawnRate);
  }
  const bool converts = report.error.empty();
  fields.push_back(
      textField(converts ? "result" : "error", resultText(report, settings.ignorePulseTotal)));
  fields.push_back(jsonField("converts", jsonBool(converts)));
  fields.push_back(
      jsonField("error", converts ? std::string(Tape_ns::jsonNull) : jsonString(report.error)));
  fields.push_back(
      jsonField("onlyThePulseTotalIsWrong", jsonBool(report.onlyThePulseTotalIsWrong)));
  return report;
}

std::string minutesAndSeconds(std::uint64_t samples, std::uint32_t sampleRate) {
  const std::uint64_t whole = sampleRate == 0 ? 0 : samples / sampleRate;
  return std::to_string(whole / secondsPerMinute) + ":" + twoDigits(whole % secondsPerMinute);
}

double playingSeconds(std::uint64_t samples, std::uint32_t sampleRate) {
  return sampleRate == 0 ? 0.0 : static_cast<double>(samples) / static_cast<double>(sampleRate);
}
