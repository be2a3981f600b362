#include "conversion/Tape_load.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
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

// No entry of the list.
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// The blocks of a tape as they play, consecutive passes over the same
// blocks folded into one entry each. When a block starts that the list
// holds already, the list from that entry to its end is a pass that may
// come round again: the blocks that follow are held while they match it,
// and added to it once the pass is whole; a block that does not match ends
// the repetition, and what was held joins the list as it is.
class BlockPasses {
public:
  // A block begins, now ticks into the tape.
  void start(const Tape_ns::TapeBlock& block, std::uint64_t now) {
    close(now);
    if (passWhole()) {
      fold();
    }
    if (passStart != none && isBlock(list[passStart + held.size()], block)) {
      held.push_back(LoadedBlock{Tape_ns::TimedBlock{block, now, 0, 0}});
      return;
    }
    release();
    const auto found = lastEntry.find(keyOf(block));
    if (found != lastEntry.end()) {
      passStart = found->second;
      held.push_back(LoadedBlock{Tape_ns::TimedBlock{block, now, 0, 0}});
    } else {
      append(LoadedBlock{Tape_ns::TimedBlock{block, now, 0, 0}});
    }
  }
  // The tape stops inside the block playing.
  void stop() {
    if (LoadedBlock* block = playing()) {
      ++block->timed.stops;
    }
  }
  // The tape ends, now ticks into it; returns the list.
  std::vector<LoadedBlock> finish(std::uint64_t now) {
    close(now);
    if (passWhole()) {
      fold();
    }
    release();
    return std::move(list);
  }

private:
  // What tells one block of a file from another.
  using Key = std::pair<std::size_t, std::uint64_t>;
  static Key keyOf(const Tape_ns::TapeBlock& block) { return {block.number, block.offset}; }
  // Whether entry is of block.
  static bool isBlock(const LoadedBlock& entry, const Tape_ns::TapeBlock& block) {
    return keyOf(entry.timed.block) == keyOf(block);
  }

  // The entry of the block playing, if any.
  LoadedBlock* playing() {
    return !held.empty() ? &held.back() : !list.empty() ? &list.back() : nullptr;
  }
  // Ends the block playing now.
  void close(std::uint64_t now) {
    if (LoadedBlock* block = playing()) {
      block->timed.duration = now - block->timed.start;
    }
  }
  // Whether the blocks held are a whole pass.
  bool passWhole() const { return passStart != none && held.size() == list.size() - passStart; }
  // Adds the whole pass held to the pass it repeats.
  void fold() {
    for (std::size_t index = 0; index < held.size(); ++index) {
      LoadedBlock& block = list[passStart + index];
      if (block.passes == 1) {
        block.period = held[index].timed.start - block.timed.start;
      }
      block.timed.duration += held[index].timed.duration;
      block.timed.stops += held[index].timed.stops;
      ++block.passes;
    }
    held.clear();
  }
  // Ends a repetition: the blocks held join the list as they are.
  void release() {
    for (LoadedBlock& block : held) {
      append(std::move(block));
    }
    held.clear();
    passStart = none;
  }
  // Adds an entry to the list.
  void append(LoadedBlock block) {
    lastEntry[keyOf(block.timed.block)] = list.size();
    list.push_back(std::move(block));
  }

  std::vector<LoadedBlock> list;        // the entries so far
  std::vector<LoadedBlock> held;        // the blocks of the pass that may repeat one in the list
  std::size_t passStart = none;         // where in the list that pass begins
  std::map<Key, std::size_t> lastEntry; // the last entry of each block in the list
};

// Stops a tape once it is known to be too long for the output.
struct TooLongForTheOutput {};

// The reader's sink: its events go to the pulse rule, its facts to the
// load. A tape that the rule finds too long, or whose reader says it will
// be, is not played on.
class LoadSink : public Tape_ns::TapeEventSink {
public:
  LoadSink(TapeLoad& into, Tape_ns::PulseRenderer& rule, std::uint64_t maxSamples,
           bool heedExpectation)
      : load(into), renderer(rule), limit(maxSamples), heeding(heedExpectation) {}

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
  void expectTicks(std::uint64_t ticks) override {
    if (Tape_ns::edgeSample(ticks, renderer.clock(), renderer.rate()) > limit) {
      knownTooLong = true;
      throw TooLongForTheOutput{};
    }
  }
  void blockStart(const Tape_ns::TapeBlock& block) override {
    load.playing = true;
    passes.start(block, renderer.time());
  }
  void event(const Tape_ns::TapeEvent& tapeEvent) override { take(tapeEvent); }
  void eventRun(std::span<const Tape_ns::TapeEvent> stretches) override {
    for (const Tape_ns::TapeEvent& tapeEvent : stretches) {
      take(tapeEvent);
    }
  }
  // Whether the tape is too long for the output.
  bool tooLong() const { return knownTooLong || renderer.tooLong(); }
  // The blocks played, once the tape ended at the rule's time.
  std::vector<LoadedBlock> blocks() { return passes.finish(renderer.time()); }

private:
  // One stretch to the rule; a tape too long is played no further.
  void take(const Tape_ns::TapeEvent& tapeEvent) {
    ++load.events;
    renderer.event(tapeEvent);
    if (tapeEvent.stop) {
      passes.stop();
    }
    if (renderer.tooLong()) {
      throw TooLongForTheOutput{};
    }
  }

  TapeLoad& load;
  Tape_ns::PulseRenderer& renderer;
  std::uint64_t limit;       // the most samples the output holds
  bool heeding;              // the reader's expectation makes room or counts
  bool clockNamed = false;   // the reader named its clock
  bool knownTooLong = false; // the reader said the tape lasts longer than the output holds
  BlockPasses passes;        // the blocks played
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
              const std::string& name, const LoadChoices& choices, bool heedExpectation) {
  // A recording at its own rate keeps every pulse: its samples are counted
  // as the output's header counts them, once drawn. Every other tape stops
  // where a WAV file ends.
  const bool ownRate = format.ownRate && !choices.rate;
  const std::uint64_t limit = ownRate ? std::numeric_limits<std::uint64_t>::max() : maxWavSamples;
  Tape_ns::PulseRenderer renderer(drawingRate(format, choices), limit, choices.room);
  LoadSink sink(load, renderer, limit, heedExpectation);
  try {
    format.play(bytes, name, sink);
  } catch (const TooLongForTheOutput&) {
    // Played no further: the sink tells the load that the tape is too long.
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
  load.blocks = sink.blocks();
  load.stops = renderer.stops();
  load.startsHigh = renderer.startsHigh();
  load.tooLong = sink.tooLong();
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

// Warns of every ROM block played whose checksum fails, once a block.
void warnOfChecksums(TapeLoad& load) {
  std::vector<std::size_t> warned;
  for (const LoadedBlock& loaded : load.blocks) {
    const Tape_ns::TapeBlock& block = loaded.timed.block;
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
                            Tape_ns::fixedDecimals(seconds, figureDecimals) + " s): " + headerRate);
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
  std::string text = "the shortest pulses (" +
                     Tape_ns::fixedDecimals(seconds * msInASecond, figureDecimals) +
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
  // A tape from standard input has no name to tell its format by.
  const TapeFormatRow* recognised =
      recognisedFormat(bytes, Tape_ns::namesStandardInput(name) ? std::string_view() : name);
  const TapeFormatRow& format = recognised != nullptr ? *recognised : tapeFormatRow(TapeFormat::csw);
  load.format = &format;
  playInto(load, format, bytes, name, choices, true);
  // A total the list could not hold made the pulses counted, not kept; when
  // the data hold fewer, they fit after all and are read again, kept.
  if (load.outOfRoom && load.pulseCount <= choices.room && !load.error) {
    const TapeLoad counted = std::move(load);
    load = TapeLoad{};
    load.format = &format;
    load.closeFailed = counted.closeFailed;
    playInto(load, format, bytes, name, choices, false);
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
