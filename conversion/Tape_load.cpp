#include "conversion/Tape_load.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <span>
#include <utility>

#include "conversion/Mainprogram.h"
#include "csw/Csw_errors.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"
#include "tape/Tape_file.h"

namespace MainProgram_ns {

namespace {

// The reader's sink: its events go to the pulse rule, its facts to the load.
class LoadSink : public Tape_ns::TapeEventSink {
public:
  LoadSink(TapeLoad& into, Tape_ns::PulseRenderer& rule, bool heedExpectation)
      : load(into), renderer(rule), heeding(heedExpectation) {}

  void tapeClock(std::uint64_t ticksPerSecond) override {
    clockNamed = true;
    renderer.tapeClock(ticksPerSecond);
  }
  // Whether the reader named its clock.
  bool namedClock() const { return clockNamed; }
  void expectPulses(std::uint64_t count) override {
    load.expectedPulses = count;
    if (heeding) {
      renderer.expectPulses(count);
    }
  }
  void field(const Tape_ns::TapeField& tapeField) override { load.fields.push_back(tapeField); }
  void warning(const std::string& text) override { load.warnings.push_back(text); }
  void passedOver(const Tape_ns::PassedFault& fault) override { load.passed.push_back(fault); }
  void endedShortOfTotal() override { load.endedShortOfTotal = true; }
  void blockStart(const Tape_ns::TapeBlock& block) override {
    load.playing = true;
    renderer.blockStart(block);
  }
  void event(const Tape_ns::TapeEvent& tapeEvent) override {
    ++load.events;
    renderer.event(tapeEvent);
  }

private:
  TapeLoad& load;
  Tape_ns::PulseRenderer& renderer;
  bool heeding;            // the reader's expectation makes room or counts
  bool clockNamed = false; // the reader named its clock
};

// The rate the pulses of format are drawn at.
std::uint32_t drawingRate(const TapeFormatRow& format, const LoadChoices& choices) {
  if (choices.rate) {
    return *choices.rate;
  }
  return format.ownRate ? Tape_ns::PulseRenderer::atTheTapesClock : defaultTapeRate;
}

// Plays the file's bytes as format into load; the reader's expectation of
// its pulses is heeded when heedExpectation.
void playInto(TapeLoad& load, const TapeFormatRow& format, std::span<const std::uint8_t> bytes,
              const LoadChoices& choices, bool heedExpectation) {
  // A recording at its own rate keeps every pulse: its samples are counted
  // as the output's header counts them, once drawn. Every other tape stops
  // where a WAV file ends.
  const bool ownRate = format.ownRate && !choices.rate;
  const std::uint64_t limit = ownRate ? std::numeric_limits<std::uint64_t>::max() : maxWavSamples;
  Tape_ns::PulseRenderer renderer(drawingRate(format, choices), limit, choices.room);
  LoadSink sink(load, renderer, heedExpectation);
  try {
    format.read(bytes, sink);
  } catch (const std::bad_alloc&) {
    load.allocationFailed = true;
  } catch (const ErrorFamily&) {
    load.error = std::current_exception();
  }
  renderer.finish();
  load.clock = sink.namedClock() ? renderer.clock() : 0;
  load.rate = renderer.rate();
  load.ticks = renderer.time();
  load.shortestPulse = renderer.shortestPulse();
  load.blocks = renderer.blocks();
  load.stops = renderer.stops();
  load.startsHigh = renderer.startsHigh();
  load.tooLong = renderer.tooLong();
  load.outOfRoom = renderer.outOfRoom();
  load.pulseCount = renderer.pulseCount();
  load.untimedPulses = renderer.untimedPulses();
  load.pulses = renderer.takePulses();
}

// The rates the warning of a rate too low for the tape suggests, lowest
// first; each can be chosen.
constexpr std::array suggestedRates{11025U, 22050U, 44100U, 48000U, 96000U, highestRate};
// The fewest samples that draw a pulse: a 0 and one sample off it.
constexpr std::uint64_t fewestSamplesDrawn = 2;
// The highest sample rate a WAV file holds: its readers take it as signed.
constexpr std::uint64_t highestWavRate = std::numeric_limits<std::int32_t>::max();
// Milliseconds in a second, for the warnings' figures.
constexpr double msInASecond = 1000.0;

// Decimals of the warnings' figures.
constexpr int figureDecimals = 3;

// value with three decimals, in the C locale.
std::string threeDecimals(double value) { return Tape_ns::fixedDecimals(value, figureDecimals); }

// Warns of every ROM block played whose checksum fails, once a block.
void warnOfChecksums(TapeLoad& load) {
  std::vector<std::size_t> warned;
  for (const Tape_ns::TimedBlock& timed : load.blocks) {
    const Tape_ns::TapeBlock& block = timed.block;
    if (!block.rom || block.rom->checksumOk ||
        std::find(warned.begin(), warned.end(), block.number) != warned.end()) {
      continue;
    }
    warned.push_back(block.number);
    load.warnings.push_back("block " + std::to_string(block.number) +
                            ": checksum bad: the machine will report a loading error");
  }
}

// Warns when the rate draws the tape's shortest pulses with fewer than 2
// samples, naming a rate that draws them; and when a recording's shortest
// pulses last more than a second, which its header's rate makes them.
void warnOfTheRate(TapeLoad& load) {
  const std::uint64_t shortest = load.shortestPulse;
  if (shortest == 0 || load.clock == 0 || load.rate == 0) {
    return;
  }
  const double seconds = static_cast<double>(shortest) / static_cast<double>(load.clock);
  const std::string headerRate =
      "the header's sample rate of " + std::to_string(load.clock) + " Hz is likely wrong";
  if (load.format->ownRate && shortest > load.clock) {
    load.warnings.push_back("the shortest pulses last more than a second (" +
                            threeDecimals(seconds) + " s): " + headerRate);
    return;
  }
  // Drawn at its own rate, a recording of a rate no WAV file holds (its
  // readers take the rate as a signed number) is drawn as silence.
  if (load.format->ownRate && load.rate == load.clock && load.clock > highestWavRate) {
    load.warnings.push_back("a WAV file holds at most " + std::to_string(highestWavRate) +
                            " Hz: " + headerRate + ", and its pulses are drawn as silence");
    return;
  }
  // shortest * rate < 2 * clock, without a product that may not fit: the
  // least rate that draws them is the ceiling of 2 * clock / shortest.
  const std::uint64_t twoSamples = fewestSamplesDrawn * load.clock;
  const std::uint64_t leastRate = (twoSamples + shortest - 1) / shortest;
  if (load.rate >= leastRate) {
    return;
  }
  std::string text = "the shortest pulses (" + threeDecimals(seconds * msInASecond) +
                     " ms) come to fewer than 2 samples at " + std::to_string(load.rate) +
                     " Hz, too few to be drawn";
  const auto* rate = std::find_if(suggestedRates.begin(), suggestedRates.end(),
                                  [leastRate](std::uint32_t r) { return r >= leastRate; });
  text += rate != suggestedRates.end()
              ? ": use --rate " + std::to_string(*rate) + " or more"
              : ", at every rate up to " + std::to_string(highestRate) + " Hz";
  load.warnings.push_back(text);
}

} // namespace

bool TapeLoad::passedOver(Tape_ns::Allowance allowance) const {
  return passedRefusal(allowance) != nullptr;
}

std::exception_ptr TapeLoad::passedRefusal(Tape_ns::Allowance allowance) const {
  const auto found =
      std::find_if(passed.begin(), passed.end(), [allowance](const Tape_ns::PassedFault& fault) {
        return fault.allowance == allowance;
      });
  return found != passed.end() ? found->refusal : nullptr;
}

TapeLoad loadTape(const std::string& name, const LoadChoices& choices) {
  TapeLoad load;
  std::vector<std::uint8_t> bytes;
  try {
    Tape_ns::TapeFileBytes file = Tape_ns::readTapeFileClosing(name);
    bytes = std::move(file.bytes);
    load.closeFailed = file.closeFailed;
  } catch (const ErrorFamily&) {
    load.error = std::current_exception();
    return load;
  }
  const TapeFormatRow* recognised = recognisedFormat(bytes, name);
  const TapeFormatRow& format = recognised != nullptr ? *recognised : tapeFormatRow(TapeFormat::csw);
  load.format = &format;
  playInto(load, format, bytes, choices, true);
  // A total the list could not hold made the pulses counted, not kept; when
  // the data hold fewer, they fit after all and are read again, kept.
  if (load.outOfRoom && load.pulseCount <= choices.room && !load.error) {
    const TapeLoad counted = std::move(load);
    load = TapeLoad{};
    load.format = &format;
    load.closeFailed = counted.closeFailed;
    playInto(load, format, bytes, choices, false);
  }
  // A file no row recognises is refused by the CSW reader at its signature;
  // the refusal says what the file lacks, unless it is empty and says so.
  if (recognised == nullptr && !bytes.empty() && load.error) {
    load.error = withReason<SoundFileError, CswError>(load.error, unrecognisedReason());
  }
  warnOfChecksums(load);
  warnOfTheRate(load);
  return load;
}

} // namespace MainProgram_ns
