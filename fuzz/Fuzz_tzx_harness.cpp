// The TZX reader's harness (fuzzTzxReader): the bytes opened in memory and
// as a file, played twice, then read once more by readTzx, under the event
// model's promises; then the same as a CDT file, the CPC's dialect, which
// must refuse what TZX refuses and play under the same promises.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cdt/Cdt_reader.h"
#include "conversion/Mainprogram.h"
#include "fuzz/Fuzz_harness.h"
#include "fuzz/Fuzz_plumbing.h"
#include "tape/Tape_events.h"
#include "tape/Tape_player.h"
#include "tape/Tape_pulses.h"
#include "tests/support/Test_plumbing.h"
#include "tzx/Tzx_reader.h"

namespace fuzz_harness {

namespace {

using Tape_ns::Level;
using Tape_ns::TapeBlock;
using Tape_ns::TapeEvent;
using Tape_ns::TzxError;
using Tape_ns::TzxException;
using Tape_ns::TzxTape;

// Bytes of the file header; the first block follows.
constexpr std::size_t headerSize = 10;
// The first error of the table and one past the last.
constexpr auto firstError = static_cast<std::size_t>(TzxError::notTzx);
constexpr std::size_t errorCount = Tape_ns::tzxErrors.size();

// Ends a play that reached the harness's limit of events.
struct EnoughEvents {};

// The T-states of the pause a tape gets when it does not end on one.
constexpr std::uint64_t finalPause =
    Tape_ns::ticksInMs(Tape_ns::finalPauseMs, Tape_ns::tStatesPerSecond);

// Checks what a play yields against the event model's promises, draws it
// by the pulse rule and keeps a digest of it, up to maxTzxEvents events
// and announcements.
class CheckingSink : public Tape_ns::TapeEventSink {
public:
  explicit CheckingSink(const TzxTape& played)
      : tape(played), renderer(tapeHarnessRate, MainProgram_ns::maxWavSamples) {}

  void expectTicks(std::uint64_t ticks) override {
    if (announced) {
      note("the tape's length was told after its first block");
    }
    told = ticks;
  }

  void blockStart(const TapeBlock& block) override {
    const auto& blocks = tape.blocks();
    if (block.number == 0 || block.number > blocks.size()) {
      note("a block numbered " + std::to_string(block.number) + " was announced");
    } else if (block.offset != blocks[block.number - 1].offset || block.kind.empty()) {
      note("block " + std::to_string(block.number) + " was announced at another offset");
    }
    // The rule keeps every block announced: announcements count as events.
    spend();
    announced = true;
    blockEnded = false;
    digest.mix(block.number);
    renderer.blockStart(block);
  }

  void event(const TapeEvent& tapeEvent) override {
    if (!announced) {
      note("an event came before any block");
    }
    if (blockEnded) {
      note("an event came after its block's end");
    }
    if (tapeEvent.level == Level::toggle) {
      note("an event of the TZX reader did not state its level");
    }
    if ((tapeEvent.duration == 0) != tapeEvent.stop) {
      note("an event of 0 T that is no stop, or a stop that lasts");
    }
    blockEnded = tapeEvent.blockEnd;
    renderer.event(tapeEvent);
    digest.mix(tapeEvent);
    ++events;
    spend();
  }

  // The checks of a play that ended: the pulse list adds up to the tape's
  // time, its last edge at the sample of the tape's end, and the length
  // told before the play is the time played, but for the final 1 ms.
  void finish() {
    renderer.finish();
    note(drawnPulsesFault(renderer));
    const std::uint64_t played = renderer.time();
    if (!told) {
      note("the tape's length was not told");
    } else if (*told != std::numeric_limits<std::uint64_t>::max() && played != *told &&
               played != *told + finalPause) {
      note("the tape played " + std::to_string(played) + " T, its length was told as " +
           std::to_string(*told));
    }
  }

  std::string fault;      // the first broken promise, or empty
  PlayDigest digest;      // of everything yielded
  std::size_t events = 0; // events yielded

private:
  // Counts one announcement or event; stops the play at the limit.
  void spend() {
    if (++spent >= maxTzxEvents) {
      throw EnoughEvents{};
    }
  }
  // Keeps the first broken promise.
  void note(const std::string& text) {
    if (fault.empty()) {
      fault = text;
    }
  }

  const TzxTape& tape;               // the tape played
  Tape_ns::PulseRenderer renderer;   // the pulse rule at 44100 Hz
  std::size_t spent = 0;             // announcements and events so far
  std::optional<std::uint64_t> told; // the length the reader told
  bool announced = false;            // a block was announced
  bool blockEnded = false;           // the latest event ended its block
};

// A refusal at open must be an error of the table with its exact text
// (any detail follows in parentheses), naming a block whose ID byte stands
// at the offset it gives, after the dialect's name.
Verdict judgeTzxRefusal(const TzxException& error, const std::uint8_t* data, std::size_t size,
                        const Tape_ns::TzxDialect& dialect = Tape_ns::tzxDialect) {
  const auto code = static_cast<std::size_t>(error.code());
  if (code < firstError || code >= errorCount) {
    return fault("a refusal outside the TZX reader's table");
  }
  const std::string text = errorText(error.code());
  const std::string what = error.message();
  if (what == text) {
    return {};
  }
  std::size_t number = 0;
  unsigned id = 0;
  unsigned long long offset = 0;
  int consumed = 0;
  const std::string name(dialect.name);
  if (!what.starts_with(name + " ") ||
      std::sscanf(what.c_str() + name.size(), " block %zu (0x%2X) at offset 0x%llX %n", &number,
                  &id, &offset, &consumed) != 3 ||
      what.substr(name.size() + static_cast<std::size_t>(consumed)) != text) {
    return fault("a refusal whose text is not its table's: " + what);
  }
  if (number == 0 || offset < headerSize || offset >= size || data[offset] != id) {
    return fault("a refusal naming a block that is not there: " + what);
  }
  return {};
}

// Plays a tape into a checking sink by play.
Verdict playChecked(const std::function<void(CheckingSink&)>& play, CheckingSink& sink) {
  try {
    play(sink);
    sink.finish();
  } catch (const EnoughEvents&) {
  } catch (const std::exception& error) {
    return fault(std::string("a tape that opened failed to play: ") + error.what());
  }
  if (!sink.fault.empty()) {
    return fault(sink.fault);
  }
  return {};
}

// Plays tape again by again into a sink checked against the tape: it must
// keep the promises and yield what first did, else the verdict is
// difference.
Verdict playsAgainAlike(const CheckingSink& first, const TzxTape& tape,
                        const std::function<void(CheckingSink&)>& again,
                        const std::string& difference) {
  CheckingSink second(tape);
  if (Verdict verdict = playChecked(again, second); !verdict.ok()) {
    return verdict;
  }
  if (second.digest.value() != first.digest.value() || second.events != first.events) {
    return fault(difference);
  }
  return {};
}

// The bytes as a CDT file: refused as the TZX file was (refusal names its
// code), or played, once by the tape and once by readCdt, alike.
Verdict checkCdt(const std::uint8_t* data, std::size_t size,
                 const std::optional<TzxError>& refusal) {
  const Tape_ns::TzxDialect& dialect = Tape_ns::cdtDialect();
  TzxTape tape(dialect);
  try {
    tape.open(std::vector<std::uint8_t>(data, data + size));
  } catch (const TzxException& error) {
    if (error.code() != refusal) {
      return fault("the CDT reader refused what the TZX reader did not refuse so");
    }
    return judgeTzxRefusal(error, data, size, dialect);
  }
  if (refusal) {
    return fault("the CDT reader took what the TZX reader refused");
  }
  CheckingSink first(tape);
  if (Verdict verdict = playChecked([&](CheckingSink& sink) { tape.play(sink); }, first);
      !verdict.ok()) {
    return verdict;
  }
  return playsAgainAlike(
      first, tape, [&](CheckingSink& sink) { Tape_ns::readCdt(std::span(data, size), sink); },
      "readCdt yielded something else than the tape's play");
}

// The bytes as a TZX file, the checks of fuzzTzxReader but the CDT's.
Verdict checkTzx(const std::uint8_t* data, std::size_t size, std::optional<TzxError>& refusal) {
  TzxTape tape;
  try {
    tape.open(std::vector<std::uint8_t>(data, data + size));
  } catch (const TzxException& error) {
    refusal = error.code();
    if (!tape.blocks().empty()) {
      return fault("a refused tape kept its blocks");
    }
    return judgeTzxRefusal(error, data, size);
  } catch (const std::exception& error) {
    return fault(std::string("the open failed with no refusal of its own: ") + error.what());
  }
  // The blocks tile the file from the header to its end.
  std::size_t next = headerSize;
  for (const TzxTape::Block& block : tape.blocks()) {
    if (block.offset != next || data[block.offset] != block.id) {
      return fault("the blocks do not tile the file at offset " + std::to_string(next));
    }
    next = block.offset + 1 + block.bodySize;
  }
  if (next != size) {
    return fault("the blocks do not end at the end of the file");
  }
  // The same bytes as a file give the same blocks.
  const std::filesystem::path input = workFolder() / "input.tzx";
  if (!test_support::writeFile(input, data, size)) {
    return fault("cannot write the input file " + input.string());
  }
  TzxTape fromFile;
  fromFile.openInputFile(input.string());
  if (fromFile.blocks().size() != tape.blocks().size()) {
    return fault("the file gave other blocks than its bytes");
  }
  // Two plays yield the same.
  CheckingSink first(tape);
  if (Verdict verdict = playChecked([&](CheckingSink& sink) { tape.play(sink); }, first);
      !verdict.ok()) {
    return verdict;
  }
  if (Verdict verdict = playsAgainAlike(
          first, tape, [&](CheckingSink& sink) { fromFile.play(sink); },
          "a second play yielded something else");
      !verdict.ok()) {
    return verdict;
  }
  // The reader's one call, as a conversion makes it, yields the same.
  return playsAgainAlike(
      first, tape, [&](CheckingSink& sink) { Tape_ns::readTzx(std::span(data, size), sink); },
      "readTzx yielded something else than the tape's play");
}

} // namespace

Verdict fuzzTzxReader(const std::uint8_t* data, std::size_t size) {
  std::optional<TzxError> refusal;
  if (Verdict verdict = checkTzx(data, size, refusal); !verdict.ok()) {
    return verdict;
  }
  return checkCdt(data, size, refusal);
}

} // namespace fuzz_harness
