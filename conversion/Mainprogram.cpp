#include "conversion/Mainprogram.h"
#include "conversion/Mainprogram_errors.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <new>
#include <numeric>
#include <system_error>
#include <utility>

#include "conversion/Available_memory.h"
#include "conversion/Tape_load.h"
#include "sound/File_name.h"
#include "sound/Sound_error.h"
#include "tape/Tape_file.h"
#include "tape/Tape_pulses.h"
#include "wav/Wave_file_handler.h"

namespace MainProgram_ns {

namespace {

// The program's single output device and pulse list, made before the
// window and destroyed after it, in reverse order. A tape's input is read
// whole by the load; no device holds it open.
WAVSound wavOutput;
dataType pulses;
// Everything the last load found; its pulses are moved to the list once it
// loaded.
TapeLoad lastLoaded;
// Result of the most recent close of an input or of the output.
bool closeFailed = false;
// The window's progress step.
std::function<void()> progressCallback;
// The rate of the next loads: a tape image's, and a CSW file's instead of
// its own; none for a tape image at defaultTapeRate and a CSW file at its own.
std::optional<std::uint32_t> chosenRate;
// The faults the next loads read past instead of refusing.
Allowances allowed;

// What the synthesis takes from the last load besides its pulses.
struct LoadedTape {
  std::int32_t sampleRate = 0;   // samples per second of the pulses
  bool startsHigh = false;       // the first pulse is high: drawn as the positive half-wave
  bool endedShortOfTotal = false; // the data ended before their total: refused once drawn
  bool tooLong = false;          // the tape has more samples than a WAV file holds
};
LoadedTape loaded;

// The rendering the next createOutput chooses: whether it keeps every edge.
bool keepingEdges = false;
// The rendering the header of the open output counts, for the synthesis.
bool outputKeepsEdges = false;
// The level of the half-waves' peak the synthesis draws, in percent.
std::uint32_t chosenLevel = fullLevel;
// The channels the next createOutput chooses, and those of the open output.
std::uint16_t chosenChannels = WaveFormat_ns::monoChannels;
std::uint16_t outputChannels = WaveFormat_ns::monoChannels;
// The samples the header of the last output counts.
std::uint64_t headerSamples = 0;

// Replaces the system's figure of the memory available; empty: the system's.
std::function<std::optional<std::uint64_t>()> memoryProbe;
// Bytes in a mebibyte, the unit the memory refusal speaks in.
constexpr std::uint64_t mebibyte = 1024 * 1024;

std::optional<std::uint64_t> availableMemory() {
  return memoryProbe ? memoryProbe() : systemAvailableMemory();
}

// "N pulses need X MiB, Y MiB available": the pulse list's need rounded up,
// what is available rounded down, when that is known.
std::string memoryFigures(std::uint64_t pulseCount, std::optional<std::uint64_t> available) {
  const std::uint64_t need = pulseCount * sizeof(dataType::value_type);
  std::string figures = std::to_string(pulseCount) + " pulses need " +
                        std::to_string((need + mebibyte - 1) / mebibyte) + " MiB";
  if (available) {
    figures += ", " + std::to_string(*available / mebibyte) + " MiB available";
  }
  return figures;
}

// Throws what refusalOf says of tape, if anything.
void refuseWhenRefused(const TapeFacts& tape) {
  if (const std::optional<Refusal> refusal = refusalOf(tape)) {
    throwError(refusal->code, {}, refusal->reason);
  }
}

void closeWavOutputQuietly() { closeFailed = wavOutput.closeFiles(); }

// Runs step; when it throws an error of the program's family, closes the
// device concerned first and lets the same error go on. Other exceptions
// pass without a close.
template <class Step> void closingOnFailure(Step&& step, void (*closeQuietly)()) {
  try {
    step();
  } catch (const ErrorFamily&) {
    closeQuietly();
    throw;
  }
}

// Whether writing outputName would replace the file inputName names: the
// same text, or another path to the same file (a link). Standard input is
// no file an output could replace.
bool namesTheSameFile(const std::string& inputName, const std::string& outputName) {
  if (Tape_ns::namesStandardInput(inputName)) {
    return false;
  }
  if (inputName == outputName) {
    return true;
  }
  std::error_code error;
  return std::filesystem::equivalent(pathOfFileName(inputName), pathOfFileName(outputName),
                                     error) &&
         !error;
}


// The exception of a driver's refusal.
std::exception_ptr refusalException(const Refusal& refusal) {
  try {
    throwError(refusal.code, {}, refusal.reason);
  } catch (const ErrorFamily&) {
    return std::current_exception();
  }
}

} // namespace

std::size_t roomForPulses() {
  const std::optional<std::uint64_t> available = availableMemory();
  return available ? static_cast<std::size_t>(*available / sizeof(dataType::value_type))
                   : std::numeric_limits<std::size_t>::max();
}

std::exception_ptr loadRefusal(const TapeLoad& load, const Allowances& allowances) {
  // The faults read past come in the order met, each before anything the
  // read met later (a version 1 header before everything, a total that
  // disagrees before a fault in the last pulse).
  for (const Tape_ns::PassedFault& fault : load.passed) {
    if (!allowances.allows(fault.allowance)) {
      return fault.refusal;
    }
  }
  if (load.error) {
    return load.error;
  }
  if (load.allocationFailed) {
    const std::uint64_t count = std::max(load.expectedPulses, load.pulseCount);
    return refusalException(
        Refusal{DriverError::notEnoughMemory, memoryFigures(count, availableMemory())});
  }
  if (load.outOfRoom) {
    TapeFacts list;
    list.pulses = load.pulseCount;
    if (const std::optional<Refusal> refusal = refusalOf(list)) {
      return refusalException(*refusal);
    }
  }
  return nullptr;
}

void loadPulses(std::string inputName) {
  dataType().swap(pulses);
  loaded = LoadedTape{};
  closeFailed = false;
  lastLoaded = loadTape(inputName, LoadChoices{chosenRate, roomForPulses()});
  // A refused load keeps its pulses until the next load: what the refusal
  // says of the file (its hints) needs them.
  if (const std::exception_ptr refusal = loadRefusal(lastLoaded, allowed)) {
    std::rethrow_exception(refusal);
  }
  if (lastLoaded.closeFailed) {
    closeFailed = true;
    throwError(DriverError::couldNotCloseCsw);
  }
  pulses = std::move(lastLoaded.pulses);
  loaded = LoadedTape{static_cast<std::int32_t>(lastLoaded.rate), lastLoaded.startsHigh,
                      lastLoaded.endedShortOfTotal, lastLoaded.tooLong};
}

namespace {

} // namespace

void createOutput(std::string inputName) { createOutputAs(inputName, outputFileName(inputName)); }

namespace {

// Refuses an output of the loaded pulses that could not be written, named
// inputName and outputName in the refusal; gives its samples on each channel.
std::uint64_t refuseTheOutput(const std::string& inputName,
                              const std::optional<std::string>& outputName) {
  TapeFacts output;
  output.inputName = inputName;
  output.outputName = outputName;
  output.samples = renderedSamples(pulses, loaded.sampleRate, keepingEdges);
  output.channels = chosenChannels;
  refuseWhenRefused(output);
  if (loaded.tooLong) {
    throwError(DriverError::tooManySamples);
  }
  return output.samples;
}

// Refuses the loaded tape once drawn pulses of it are drawn.
void refuseTheDrawing(std::uint64_t drawn) {
  TapeFacts facts;
  facts.pulsesDrawn = drawn;
  facts.endedShortOfTotal = loaded.endedShortOfTotal;
  refuseWhenRefused(facts);
}

// The refusals of createOutput, then the output opened by openOutput and its
// header written for the loaded pulses.
template <class OpenOutput>
void createOutputWith(const std::string& inputName, const std::optional<std::string>& outputName,
                      OpenOutput&& openOutput) {
  const std::uint64_t sampleCount = refuseTheOutput(inputName, outputName);
  closingOnFailure(openOutput, closeWavOutputQuietly);
  // The header takes the count as a signed 32-bit value; its bits are
  // written unchanged, so counts above 2^31 - 1 come out right.
  const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(sampleCount));
  closingOnFailure([count] { wavOutput.writeHeader(loaded.sampleRate, count, chosenChannels); },
                   closeWavOutputQuietly);
  outputKeepsEdges = keepingEdges;
  outputChannels = chosenChannels;
  headerSamples = sampleCount;
}

} // namespace

void createOutputAs(const std::string& inputName, const std::string& outputName) {
  createOutputWith(inputName, outputName, [&] { wavOutput.openOutputFile(outputName); });
}

void createOutputOn(std::streambuf& stream, const std::string& shownName) {
  createOutputWith({}, std::nullopt, [&] { wavOutput.openOutputStream(stream, shownName); });
}

std::optional<Refusal> refusalOf(const TapeFacts& tape) {
  if (tape.pulses > 0) {
    const std::optional<std::uint64_t> available = availableMemory();
    if (available && tape.pulses * sizeof(dataType::value_type) > *available) {
      return Refusal{DriverError::notEnoughMemory, memoryFigures(tape.pulses, available)};
    }
  }
  if (tape.outputName && namesTheSameFile(tape.inputName, *tape.outputName)) {
    return Refusal{DriverError::outputWouldReplaceInput, {}};
  }
  // The header counts bytes: a stereo file holds two a sample.
  if (tape.samples > maxWavSamples / std::max<std::uint64_t>(tape.channels, 1)) {
    return Refusal{DriverError::tooManySamples, {}};
  }
  // An empty list is drawn without a check.
  if (tape.pulsesDrawn != 0 && tape.endedShortOfTotal) {
    return Refusal{DriverError::samplesIncorrect, {}};
  }
  return std::nullopt;
}

void setAvailableMemoryProbe(std::function<std::optional<std::uint64_t>()> probe) {
  memoryProbe = std::move(probe);
}

namespace {

// Draws the loaded pulses, the first on the side negate says, as rendering
// says, handing each sample to write, and signals the progress steps; then
// refuses a data that ended before their total.
template <class Write> void drawLoadedPulses(bool negate, const Rendering& rendering, Write write) {
  bool positive = loaded.startsHigh != negate;
  ProgressSchedule schedule(pulses.size());
  std::size_t pulsesDone = 0;
  for (const std::uint32_t n : pulses) {
    PulseShape(n, positive, rendering).draw(0, n, write);
    ++pulsesDone;
    if (schedule.stepDue(pulsesDone, !positive) && progressCallback) {
      progressCallback();
    }
    positive = !positive;
  }
  // The edge that ends the last pulse, drawn as the start of a half-wave on
  // the next side; it is no pulse of the tape.
  if (closesWithHalfWave(pulses, rendering.sampleRate, rendering.keepEdges)) {
    const PulseShape closing = PulseShape::closingHalfWave(positive, rendering);
    closing.draw(0, closing.length(), write);
  }
  refuseTheDrawing(pulsesDone);
}

} // namespace

void synthesiseSineWaves(bool negate) {
  if (pulses.empty()) {
    return;
  }
  closingOnFailure(
      [negate] {
        const Rendering rendering{loaded.sampleRate, outputKeepsEdges, chosenLevel};
        if (outputChannels == WaveFormat_ns::stereoChannels) {
          drawLoadedPulses(negate, rendering, [](std::int8_t sample) {
            wavOutput.writeSample(sample);
            wavOutput.writeSample(opposedSample(sample));
          });
        } else {
          drawLoadedPulses(negate, rendering,
                           [](std::int8_t sample) { wavOutput.writeSample(sample); });
        }
      },
      closeWavOutputQuietly);
}

void refuseWhatWouldNotConvert() {
  refuseTheOutput({}, {});
  refuseTheDrawing(pulses.size());
}

void closeOutput() {
  closeFailed = wavOutput.finishOutput();
  if (closeFailed) {
    throwError(DriverError::couldNotCloseWav, {}, wavOutput.outputFailureReason());
  }
}

const dataType& loadedPulses() { return pulses; }

dataType takeLoadedPulses() { return std::exchange(pulses, dataType()); }

std::int32_t loadedSampleRate() { return loaded.sampleRate; }

std::uint64_t writtenSamples() { return headerSamples; }

void chooseRate(std::optional<std::uint32_t> rate) { chosenRate = rate; }

void ignorePulseTotal(bool ignore) { allowed.pulseTotal = ignore; }

void acceptVersion1(bool accept) { allowed.versionOne = accept; }

Allowances allowances() { return allowed; }

std::vector<std::string> allowedFaultWarnings() {
  std::vector<std::string> warnings = lastLoaded.warnings;
  for (const Tape_ns::PassedFault& fault : lastLoaded.passed) {
    if (allowed.allows(fault.allowance) && !fault.warning.empty()) {
      warnings.push_back(fault.warning);
    }
  }
  return warnings;
}

const TapeLoad& lastLoad() { return lastLoaded; }

void keepEdges(bool keep) { keepingEdges = keep; }

void chooseStereoInverted(bool stereo) {
  chosenChannels = stereo ? WaveFormat_ns::stereoChannels : WaveFormat_ns::monoChannels;
}

void chooseLevel(std::uint32_t percent) {
  chosenLevel = std::clamp(percent, lowestLevel, fullLevel);
}

bool fileCloseFailed() { return closeFailed; }

void registerProgressCallback(std::function<void()> callback) {
  progressCallback = std::move(callback);
}

std::string outputFileName(const std::string& inputName) {
  constexpr char extensionDot = '.';
  const std::size_t separator = inputName.find_last_of(folderPartEnds);
  const std::size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = inputName.find_last_of(extensionDot);
  if (dot == std::string::npos || dot < fileStart) {
    return inputName + ".wav";
  }
  return inputName.substr(0, dot + 1) + "wav";
}

// The progress display counts in hundredths of the pulse list.
constexpr std::size_t progressSteps = 100;

ProgressSchedule::ProgressSchedule(std::size_t pulseCount)
    : count(pulseCount), unit(pulseCount / progressSteps) {}

bool ProgressSchedule::stepDue(std::size_t pulsesDone, bool drawnNegative) {
  if (!drawnNegative && pulsesDone != count) {
    return false;
  }
  if (nextStep * unit > pulsesDone) {
    return false;
  }
  ++nextStep;
  return true;
}

} // namespace MainProgram_ns
