// The fuzz harnesses of the tape image readers (TAP, PZX, Commodore TAP):
// each reads its input as a tape of its format into the rule that draws the
// pulse list, and checks what the readers promise.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "c64/C64_reader.h"
#include "conversion/Mainprogram.h"
#include "fuzz/Fuzz_harness.h"
#include "fuzz/Fuzz_plumbing.h"
#include "pzx/Pzx_reader.h"
#include "tap/Tap_reader.h"
#include "tape/Tape_events.h"
#include "tape/Tape_pulses.h"

namespace fuzz_harness {

namespace {

using Tape_ns::Level;
using Tape_ns::TapeBlock;
using Tape_ns::TapeEvent;

using Tape_ns::tStatesPerSecond;
constexpr std::uint64_t stopPause = 2 * tStatesPerSecond;
constexpr std::string_view offsetMark = " at offset 0x";
constexpr int hexBase = 16;

// Thrown by the sink when a tape plays more events than the harness
// allows; the input is then skipped.
struct BudgetSpent {};

// What one read played, to compare with another read, and the promises of
// each event and block as they come.
class CheckingSink : public Tape_ns::TapeEventSink {
public:
  explicit CheckingSink(std::size_t fileSize)
      : size(fileSize), renderer(tapeHarnessRate, MainProgram_ns::maxWavSamples) {}

  void tapeClock(std::uint64_t ticksPerSecond) override {
    digest.mix(ticksPerSecond);
    renderer.tapeClock(ticksPerSecond);
  }

  void blockStart(const TapeBlock& block) override {
    if (block.number != blocks + 1) {
      broken("block " + std::to_string(block.number) + " follows block " + std::to_string(blocks));
    }
    if (block.offset >= size || (blocks > 0 && block.offset <= lastOffset)) {
      broken("block " + std::to_string(block.number) + " lies at offset " +
             std::to_string(block.offset));
    }
    if (blocks > 0 && playedInBlock && !lastEnded) {
      broken("block " + std::to_string(blocks) + " ended without an event marked so");
    }
    ++blocks;
    lastOffset = block.offset;
    playedInBlock = false;
    digest.mix(block.number);
    digest.mix(block.offset);
    renderer.blockStart(block);
  }

  void event(const TapeEvent& tapeEvent) override {
    if (++events > maxTapeEvents) {
      throw BudgetSpent{};
    }
    if (blocks == 0) {
      broken("an event before the first block");
    }
    if (tapeEvent.level == Level::toggle || (tapeEvent.duration == 0 && !tapeEvent.stop)) {
      broken("an event that states no level or lasts no time");
    }
    // A stop of 0 T is drawn as a pause of 2 s.
    const std::uint64_t duration =
        tapeEvent.stop && tapeEvent.duration == 0 ? stopPause : tapeEvent.duration;
    if (duration > std::numeric_limits<std::uint64_t>::max() - time) {
      broken("the tape's time overflows");
    }
    time += duration;
    playedInBlock = true;
    lastEnded = tapeEvent.blockEnd;
    digest.mix(tapeEvent);
    renderer.event(tapeEvent);
  }

  // The checks once the reader returned.
  Verdict finish() {
    renderer.finish();
    if (playedInBlock && !lastEnded) {
      broken("the last block ended without an event marked so");
    }
    if (!problem.empty()) {
      return fault(problem);
    }
    if (const std::string drawn = drawnPulsesFault(renderer); !drawn.empty()) {
      return fault(drawn);
    }
    if (renderer.time() != time) {
      return fault("the pulse list does not add up to the tape's time");
    }
    return {};
  }

  // A fingerprint of everything played.
  std::uint64_t fingerprint() const { return digest.value(); }
  // The ticks played, a stop of 0 T as its pause.
  std::uint64_t ticks() const { return time; }
  // Whether anything was announced or played.
  bool anything() const { return blocks > 0 || events > 0; }

private:
  // Keeps the first broken promise.
  void broken(std::string text) {
    if (problem.empty()) {
      problem = std::move(text);
    }
  }

  std::size_t size;                // bytes of the file read
  Tape_ns::PulseRenderer renderer; // the pulse rule at the harnesses' rate
  std::size_t blocks = 0;          // blocks announced so far
  std::size_t events = 0;          // events played so far
  std::uint64_t lastOffset = 0;    // offset of the latest block
  std::uint64_t time = 0;          // T-states played, a stop of 0 T as its pause
  bool playedInBlock = false;      // the latest block played an event
  bool lastEnded = false;          // the latest event ended its block
  PlayDigest digest;               // of everything played
  std::string problem;             // the first broken promise, or empty
};

// What one read gave.
struct TapeOutcome {
  bool skipped = false; // the tape spent the event budget
  std::string refusal;  // the refusal's text; empty when the tape was read
  std::uint64_t fingerprint = 0;
  std::uint64_t ticks = 0; // the ticks played
};

// How a reader's refusals name their place: the beginnings of the texts
// that name a place by its offset ("TAP block "), and the texts of a
// refusal of the whole file.
struct RefusalForms {
  std::vector<std::string_view> places;
  std::vector<std::string_view> fileTexts;
};

// Whether a refusal names a place in the file: "FORMAT block N ... at
// offset 0xHEX" (or another beginning of forms) with the offset inside the
// file, or is one of the file's own texts.
bool namesAPlace(std::string_view text, const RefusalForms& forms, std::size_t size) {
  const auto is = [text](std::string_view fileText) { return text == fileText; };
  if (std::any_of(forms.fileTexts.begin(), forms.fileTexts.end(), is)) {
    return true;
  }
  const auto begins = [text](std::string_view place) {
    return text.substr(0, place.size()) == place;
  };
  if (std::none_of(forms.places.begin(), forms.places.end(), begins)) {
    return false;
  }
  const std::size_t mark = text.find(offsetMark);
  if (mark == std::string_view::npos) {
    return false;
  }
  const std::string_view hex = text.substr(mark + offsetMark.size());
  std::uint64_t offset = 0;
  const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), offset, hexBase);
  return error == std::errc{} && end != hex.data() && offset < size;
}

template <class ReadError, class Read>
Verdict readOnce(Read read, const RefusalForms& forms, const std::uint8_t* data, std::size_t size,
                 TapeOutcome& outcome) {
  CheckingSink sink(size);
  try {
    read(std::span<const std::uint8_t>(data, size), sink);
  } catch (const BudgetSpent&) {
    outcome.skipped = true;
    return {};
  } catch (const ReadError& error) {
    outcome.refusal = error.what();
    if (sink.anything()) {
      return fault("\"" + outcome.refusal + "\" came after the tape had begun to play");
    }
    if (!namesAPlace(outcome.refusal, forms, size)) {
      return fault("\"" + outcome.refusal + "\" names no place in the file");
    }
    return {};
  } catch (const std::exception& error) {
    return fault(std::string("the reader failed with a foreign error: \"") + error.what() + "\"");
  }
  outcome.fingerprint = sink.fingerprint();
  outcome.ticks = sink.ticks();
  return sink.finish();
}

// Reads the tape twice: both reads must keep every promise and agree.
template <class ReadError, class Read>
Verdict fuzzTape(Read read, const RefusalForms& forms, const std::uint8_t* data, std::size_t size,
                 TapeOutcome& first) {
  if (Verdict verdict = readOnce<ReadError>(read, forms, data, size, first);
      !verdict.ok() || first.skipped) {
    return verdict;
  }
  TapeOutcome second;
  if (Verdict verdict = readOnce<ReadError>(read, forms, data, size, second); !verdict.ok()) {
    return verdict;
  }
  if (second.refusal != first.refusal || second.fingerprint != first.fingerprint) {
    return fault("a second read of the same bytes played another tape");
  }
  return {};
}

// Whether the TAP blocks frame the bytes exactly, from the layout alone.
bool tapFrames(const std::uint8_t* data, std::size_t size) {
  constexpr unsigned bitsPerByte = 8;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::size_t length = data[at] | std::size_t{data[at + 1]} << bitsPerByte;
    if (length < 2 || size - at - 2 < length) {
      return false;
    }
    at += 2 + length;
  }
  return size > 0 && at == size;
}

// The ticks a Commodore TAP file plays, from the layout alone (twice the
// machine cycles of its declared data); none when a reader must refuse it.
std::optional<std::uint64_t> c64TapTicks(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view signature = "C64-TAPE-RAW";
  constexpr std::size_t versionAt = 12;
  constexpr std::size_t machineAt = 13;
  constexpr std::size_t videoAt = 14;
  constexpr std::size_t sizeAt = 16;
  constexpr std::size_t header = 20;
  constexpr unsigned lastVersion = 2;
  constexpr unsigned lastMachine = 2;
  constexpr unsigned lastVideo = 1;
  constexpr std::uint64_t ticksPerStep = 16;    // 8 cycles of 2 ticks
  constexpr std::uint64_t overflowTicks = 4096; // 2048 cycles
  constexpr std::size_t lengthBytes = 3;
  constexpr unsigned bitsPerByte = 8;
  // The number of count bytes at at, the lowest first.
  const auto number = [data](std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = count; i > 0; --i) {
      value = value << bitsPerByte | data[at + i - 1];
    }
    return value;
  };
  if (size < header ||
      !std::equal(signature.begin(), signature.end(), data,
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    return std::nullopt;
  }
  const unsigned version = data[versionAt];
  const std::uint64_t declared = number(sizeAt, header - sizeAt);
  if (version > lastVersion || data[machineAt] > lastMachine || data[videoAt] > lastVideo ||
      declared == 0 || declared > size - header) {
    return std::nullopt;
  }
  const std::size_t end = header + static_cast<std::size_t>(declared);
  std::uint64_t ticks = 0;
  for (std::size_t at = header; at < end;) {
    const std::uint8_t value = data[at++];
    if (value != 0) {
      ticks += ticksPerStep * value;
    } else if (version == 0) {
      ticks += overflowTicks;
    } else {
      if (end - at < lengthBytes) {
        return std::nullopt;
      }
      const std::uint64_t cycles = number(at, lengthBytes);
      if (cycles == 0) {
        return std::nullopt;
      }
      ticks += 2 * cycles;
      at += lengthBytes;
    }
  }
  return ticks;
}

} // namespace

Verdict fuzzTapReader(const std::uint8_t* data, std::size_t size) {
  TapeOutcome outcome;
  Verdict verdict = fuzzTape<Tap_ns::TapReadError>(
      Tap_ns::readTap, {{"TAP block "}, {errorText(Tap_ns::TapError::empty)}}, data, size, outcome);
  if (verdict.ok() && !outcome.skipped && outcome.refusal.empty() != tapFrames(data, size)) {
    verdict = fault(outcome.refusal.empty() ? "a file its blocks do not frame was read"
                                            : "a file its blocks frame was refused");
  }
  return verdict;
}

Verdict fuzzPzxReader(const std::uint8_t* data, std::size_t size) {
  TapeOutcome outcome;
  return fuzzTape<Pzx_ns::PzxReadError>(Pzx_ns::readPzx,
                                        {{"PZX block "}, {errorText(Pzx_ns::PzxError::noHeader)}},
                                        data, size, outcome);
}

Verdict fuzzC64TapReader(const std::uint8_t* data, std::size_t size) {
  TapeOutcome outcome;
  Verdict verdict = fuzzTape<C64_ns::C64TapReadError>(
      C64_ns::readC64Tap,
      {{"Commodore TAP header ", "Commodore TAP value "},
       {errorText(C64_ns::C64TapError::tooShort), errorText(C64_ns::C64TapError::noSignature)}},
      data, size, outcome);
  if (!verdict.ok() || outcome.skipped) {
    return verdict;
  }
  const std::optional<std::uint64_t> ticks = c64TapTicks(data, size);
  if (outcome.refusal.empty() != ticks.has_value()) {
    return fault(outcome.refusal.empty() ? "a file its layout makes bad was read"
                                         : "a file its layout makes good was refused");
  }
  if (ticks && *ticks != outcome.ticks) {
    return fault("the tape's time is not that of its values");
  }
  return {};
}

} // namespace fuzz_harness
