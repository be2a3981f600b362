// The fuzz harnesses of the tape image readers (TAP, PZX, Commodore TAP,
// UEF, ZX81 and ZX80, MSX CAS): each reads its input as a tape of its
// format into the rule that draws the pulse list, and checks what the
// readers promise.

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
#include "cas/Cas_format.h"
#include "cas/Cas_reader.h"
#include "conversion/Mainprogram.h"
#include "fuzz/Fuzz_harness.h"
#include "fuzz/Fuzz_plumbing.h"
#include "pzx/Pzx_reader.h"
#include "tap/Tap_reader.h"
#include "tape/Tape_events.h"
#include "tape/Tape_player.h"
#include "tape/Tape_pulses.h"
#include "uef/Uef_format.h"
#include "uef/Uef_gzip.h"
#include "uef/Uef_reader.h"
#include "zx81/Zx81_format.h"
#include "zx81/Zx81_reader.h"

namespace fuzz_harness {

namespace {

using Tape_ns::Level;
using Tape_ns::TapeBlock;
using Tape_ns::TapeEvent;

constexpr std::string_view offsetMark = " at offset 0x";
constexpr int hexBase = 16;

// Thrown by the sink when a tape plays more events than the harness
// allows; the input is then skipped.
struct BudgetSpent {};

// What one read played, to compare with another read, and the promises of
// each event and block as they come.
class CheckingSink : public Tape_ns::TapeEventSink {
public:
  // Blocks lie at offsets below placesSize: the file's bytes, or the data
  // they inflate to.
  explicit CheckingSink(std::size_t placesSize)
      : size(placesSize), renderer(tapeHarnessRate, MainProgram_ns::maxWavSamples) {}

  void tapeClock(std::uint64_t ticksPerSecond) override {
    if (clockNamed || !offsets.empty()) {
      broken("the clock is named twice or after a block");
    }
    clockNamed = true;
    clock = ticksPerSecond;
    digest.mix(ticksPerSecond);
    renderer.tapeClock(ticksPerSecond);
  }

  void blockStart(const TapeBlock& block) override {
    if (block.number != offsets.size() + 1) {
      broken("block " + std::to_string(block.number) + " follows block " +
             std::to_string(offsets.size()));
    }
    if (block.offset >= size || (!offsets.empty() && block.offset <= offsets.back())) {
      broken("block " + std::to_string(block.number) + " lies at offset " +
             std::to_string(block.offset));
    }
    if (!offsets.empty() && playedInBlock && !lastEnded) {
      broken("block " + std::to_string(offsets.size()) + " ended without an event marked so");
    }
    offsets.push_back(block.offset);
    playedInBlock = false;
    digest.mix(block.number);
    digest.mix(block.offset);
    renderer.blockStart(block);
  }

  void event(const TapeEvent& tapeEvent) override {
    if (++events > maxTapeEvents) {
      throw BudgetSpent{};
    }
    if (offsets.empty()) {
      broken("an event before the first block");
    }
    if (tapeEvent.level == Level::toggle || (tapeEvent.duration == 0 && !tapeEvent.stop)) {
      broken("an event that states no level or lasts no time");
    }
    // A stop of 0 ticks is drawn as the pause that stands for a stop.
    const std::uint64_t duration = tapeEvent.stop && tapeEvent.duration == 0
                                       ? Tape_ns::ticksInMs(Tape_ns::stopPauseMs, clock)
                                       : tapeEvent.duration;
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
  // The events played.
  std::size_t eventCount() const { return events; }
  // The offsets of the blocks announced, in order.
  const std::vector<std::uint64_t>& blockOffsets() const { return offsets; }
  // Whether anything was announced or played.
  bool anything() const { return !offsets.empty() || events > 0; }

private:
  // Keeps the first broken promise.
  void broken(std::string text) {
    if (problem.empty()) {
      problem = std::move(text);
    }
  }

  std::size_t size;                // bytes the blocks' offsets count in
  bool clockNamed = false;         // the reader named its clock
  std::uint64_t clock = Tape_ns::tStatesPerSecond; // its ticks per second
  Tape_ns::PulseRenderer renderer; // the pulse rule at the harnesses' rate
  std::size_t events = 0;          // events played so far
  std::uint64_t time = 0;          // ticks played, a stop of 0 T as its pause
  bool playedInBlock = false;      // the latest block played an event
  bool lastEnded = false;          // the latest event ended its block
  PlayDigest digest;               // of everything played
  std::string problem;             // the first broken promise, or empty
  // The offset of every block announced, in order: as many as the blocks
  // announced so far, the latest last.
  std::vector<std::uint64_t> offsets;
};

// What one read gave.
struct TapeOutcome {
  bool skipped = false; // the tape spent the event budget
  std::string refusal;  // the refusal's text; empty when the tape was read
  std::uint64_t fingerprint = 0;
  std::uint64_t ticks = 0;            // the ticks played
  std::size_t events = 0;             // the events played
  std::vector<std::uint64_t> offsets; // of every block
};

// Whether a refusal names a place: "UNIT N ... at offset 0xHEX" (unit
// "TAP block", "UEF chunk") with the offset below size.
bool namesAPlaceIn(std::string_view text, std::string_view unit, std::size_t size) {
  if (text.substr(0, unit.size() + 1) != std::string(unit) + " ") {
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

// Whether a refusal names a place in the file: "FORMAT block N ... at
// offset 0xHEX" with the offset inside the file, or is the file's own text.
bool namesAPlace(std::string_view text, std::string_view format, std::string_view fileText,
                 std::size_t size) {
  return text == fileText || namesAPlaceIn(text, std::string(format) + " block", size);
}

// Reads the tape once; a refusal must satisfy namesPlace, and blocks lie
// below placesSize.
template <class ReadError, class Read, class Places>
Verdict readOnce(Read read, Places namesPlace, std::size_t placesSize, const std::uint8_t* data,
                 std::size_t size, TapeOutcome& outcome) {
  CheckingSink sink(placesSize);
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
    if (!namesPlace(outcome.refusal)) {
      return fault("\"" + outcome.refusal + "\" names no place in the file");
    }
    return {};
  } catch (const std::exception& error) {
    return fault(std::string("the reader failed with a foreign error: \"") + error.what() + "\"");
  }
  outcome.fingerprint = sink.fingerprint();
  outcome.ticks = sink.ticks();
  outcome.events = sink.eventCount();
  outcome.offsets = sink.blockOffsets();
  return sink.finish();
}

// Reads the tape twice: both reads must keep every promise and agree.
template <class ReadError, class Read, class Places>
Verdict fuzzTape(Read read, Places namesPlace, std::size_t placesSize, const std::uint8_t* data,
                 std::size_t size, TapeOutcome& first) {
  if (Verdict verdict = readOnce<ReadError>(read, namesPlace, placesSize, data, size, first);
      !verdict.ok() || first.skipped) {
    return verdict;
  }
  TapeOutcome second;
  if (Verdict verdict = readOnce<ReadError>(read, namesPlace, placesSize, data, size, second);
      !verdict.ok()) {
    return verdict;
  }
  if (second.refusal != first.refusal || second.fingerprint != first.fingerprint) {
    return fault("a second read of the same bytes played another tape");
  }
  return {};
}

// The place rule of a format whose blocks are named "FORMAT block" and
// whose one refusal of the whole file is fileText.
auto blockPlaces(std::string_view format, std::string_view fileText, std::size_t size) {
  return [=](std::string_view text) { return namesAPlace(text, format, fileText, size); };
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
      Tap_ns::readTap, blockPlaces("TAP", errorText(Tap_ns::TapError::empty), size), size, data,
      size, outcome);
  if (verdict.ok() && !outcome.skipped && outcome.refusal.empty() != tapFrames(data, size)) {
    verdict = fault(outcome.refusal.empty() ? "a file its blocks do not frame was read"
                                            : "a file its blocks frame was refused");
  }
  return verdict;
}

Verdict fuzzPzxReader(const std::uint8_t* data, std::size_t size) {
  TapeOutcome outcome;
  return fuzzTape<Pzx_ns::PzxReadError>(
      Pzx_ns::readPzx, blockPlaces("PZX", errorText(Pzx_ns::PzxError::noHeader), size), size, data,
      size, outcome);
}

Verdict fuzzC64TapReader(const std::uint8_t* data, std::size_t size) {
  using C64_ns::C64TapError;
  // A refusal names the header or a value at an offset, or is one of the
  // file's own texts.
  const auto places = [size](std::string_view text) {
    return text == errorText(C64TapError::tooShort) ||
           text == errorText(C64TapError::noSignature) ||
           namesAPlaceIn(text, "Commodore TAP header", size) ||
           namesAPlaceIn(text, "Commodore TAP value", size);
  };
  TapeOutcome outcome;
  Verdict verdict = fuzzTape<C64_ns::C64TapReadError>(C64_ns::readC64Tap, places, size, data,
                                                      size, outcome);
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

Verdict fuzzUefReader(const std::uint8_t* data, std::size_t size) {
  using Uef_ns::UefError;
  const std::span<const std::uint8_t> file(data, size);
  // A chunk's offset counts in the data a gzip stream inflates to.
  std::size_t placesSize = size;
  bool inflates = true;
  if (Uef_ns::isGzip(file)) {
    try {
      placesSize = Uef_ns::inflateGzip(file).size();
    } catch (const Uef_ns::UefReadError&) {
      inflates = false;
      placesSize = 0;
    }
  }
  // A refusal of the whole file begins with its text (some add a version or
  // an offset); every other names a chunk.
  const auto places = [placesSize](std::string_view text) {
    for (const UefError whole :
         {UefError::notUef, UefError::gzipCut, UefError::gzipCorrupt, UefError::gzipFollowed,
          UefError::inflatesTooFar, UefError::headerCut, UefError::unsupportedVersion,
          UefError::noSound}) {
      if (text.starts_with(errorText(whole))) {
        return true;
      }
    }
    return namesAPlaceIn(text, std::string(uef_format::name) + " chunk", placesSize);
  };
  TapeOutcome outcome;
  Verdict verdict =
      fuzzTape<Uef_ns::UefReadError>(Uef_ns::readUef, places, placesSize, data, size, outcome);
  if (verdict.ok() && !outcome.skipped && outcome.refusal.empty() && !inflates) {
    verdict = fault("a gzip stream that does not inflate was read");
  }
  return verdict;
}

namespace {

// Reads the tape twice (fuzzTape), which must refuse it exactly when its
// layout has the fault expected, with the text opening + that error's text
// and, perhaps, more.
template <class ReadError, class Code, class Read>
Verdict fuzzByLayout(Read read, const std::optional<Code>& expected, const std::string& opening,
                     const std::uint8_t* data, std::size_t size, TapeOutcome& outcome) {
  const auto placed = [&](std::string_view text) {
    const std::string refusal = expected ? opening + errorText(*expected) : std::string();
    return expected && text.substr(0, refusal.size()) == refusal;
  };
  if (Verdict verdict = fuzzTape<ReadError>(read, placed, size, data, size, outcome);
      !verdict.ok() || outcome.skipped) {
    return verdict;
  }
  if (outcome.refusal.empty() == expected.has_value()) {
    return fault(outcome.refusal.empty() ? "a file whose layout has a fault was read"
                                         : "a file whose layout has no fault was refused");
  }
  return {};
}

// The E_LINE of a file of machine that holds it.
std::size_t eLineOf(const std::uint8_t* data, const zx81_format::Machine& machine) {
  return data[machine.eLineOffset] | std::size_t{data[machine.eLineOffset + 1]} << 8U;
}

// The refusal a ZX81 or ZX80 file gets from its layout alone, if any.
std::optional<Zx81_ns::Zx81Error> zx81Fault(const std::uint8_t* data, std::size_t size,
                                            const zx81_format::Machine& machine) {
  const std::size_t least = zx81_format::leastBytes(machine);
  if (size < least) {
    return Zx81_ns::Zx81Error::tooShort;
  }
  const std::size_t eLine = eLineOf(data, machine);
  if (eLine < machine.start + least) {
    return Zx81_ns::Zx81Error::eLineTooSmall;
  }
  if (size < eLine - machine.start) {
    return Zx81_ns::Zx81Error::cut;
  }
  return std::nullopt;
}

// Reads the bytes as a file of machine and checks the refusal or the tape
// against the layout.
Verdict fuzzZx81As(const std::uint8_t* data, std::size_t size,
                   const zx81_format::Machine& machine) {
  constexpr std::string_view fileName = "fuzz 81.p";
  const std::optional<Zx81_ns::Zx81Error> expected = zx81Fault(data, size, machine);
  const std::string opening = "The " + std::string(machine.name) + " file ";
  const auto read = [&machine, fileName](std::span<const std::uint8_t> file,
                                         Tape_ns::TapeEventSink& sink) {
    if (machine.addsName) {
      Zx81_ns::readZx81(file, fileName, sink);
    } else {
      Zx81_ns::readZx80(file, sink);
    }
  };
  TapeOutcome outcome;
  if (Verdict verdict =
          fuzzByLayout<Zx81_ns::Zx81ReadError>(read, expected, opening, data, size, outcome);
      !verdict.ok() || outcome.skipped || expected) {
    return verdict;
  }
  // The lead-in, then every bit of the name and the saved bytes: a 0 bit
  // 4 pulses, a 1 bit 9, two events each, 300 us each and 1300 us after.
  std::vector<std::uint8_t> played =
      machine.addsName ? Zx81_ns::tapeName(fileName) : std::vector<std::uint8_t>{};
  const std::size_t eLine = eLineOf(data, machine);
  played.insert(played.end(), data, data + (eLine - machine.start));
  std::uint64_t ticks = zx81_format::leadIn;
  std::size_t events = 1;
  for (const std::uint8_t byte : played) {
    for (unsigned bit = 0; bit < zx81_format::bitsPerByte; ++bit) {
      const std::uint64_t pulses = ((static_cast<unsigned>(byte) >> bit) & 1U) != 0
                                       ? zx81_format::onePulses
                                       : zx81_format::zeroPulses;
      ticks += pulses * 2 * zx81_format::halfPulse + zx81_format::bitGap;
      events += 2 * pulses;
    }
  }
  if (outcome.ticks != ticks || outcome.events != events || outcome.offsets.size() != 1) {
    return fault("the tape is not its lead-in and the bits of its name and bytes");
  }
  return {};
}

} // namespace

Verdict fuzzZx81Reader(const std::uint8_t* data, std::size_t size) {
  if (Verdict verdict = fuzzZx81As(data, size, zx81_format::zx81); !verdict.ok()) {
    return verdict;
  }
  return fuzzZx81As(data, size, zx81_format::zx80);
}

Verdict fuzzCasReader(const std::uint8_t* data, std::size_t size) {
  const auto& marker = cas_format::marker;
  // The markers, from the layout alone: one at 0, each next one found
  // from the end of the last.
  std::vector<std::uint64_t> markers;
  const std::uint8_t* const end = data + size;
  if (size >= marker.size() && std::equal(marker.begin(), marker.end(), data)) {
    for (const std::uint8_t* at = data; at != end;
         at = std::search(at + marker.size(), end, marker.begin(), marker.end())) {
      markers.push_back(static_cast<std::uint64_t>(at - data));
    }
  }
  if (markers.size() > maxCasBlocks) {
    return {};
  }
  const std::size_t dataBytes = size - markers.size() * marker.size();
  const std::optional<Cas_ns::CasError> expected =
      size == 0         ? std::optional{Cas_ns::CasError::empty}
      : markers.empty() ? std::optional{Cas_ns::CasError::noMarker}
      : dataBytes == 0  ? std::optional{Cas_ns::CasError::markersOnly}
                        : std::nullopt;
  TapeOutcome outcome;
  if (Verdict verdict =
          fuzzByLayout<Cas_ns::CasReadError>(Cas_ns::readCas, expected, "", data, size, outcome);
      !verdict.ok() || outcome.skipped || expected) {
    return verdict;
  }
  if (outcome.offsets != markers) {
    return fault("the blocks are not the markers' blocks");
  }
  // At 1200 baud: a byte 11 bits of 4 ticks; a long silence and header
  // 41,600 ticks, a short one 12,800.
  constexpr std::uint64_t clock =
      cas_format::ticksPerBit * static_cast<std::uint64_t>(cas_format::Baud::b1200);
  constexpr std::uint64_t byteTicks =
      cas_format::ticksPerBit * (1 + cas_format::dataBits + cas_format::stopBits);
  constexpr std::uint64_t longLead =
      cas_format::longSilenceSeconds * clock + cas_format::ticksPerBit * cas_format::longHeaderBits;
  constexpr std::uint64_t shortLead = cas_format::shortSilenceSeconds * clock +
                                      cas_format::ticksPerBit * cas_format::shortHeaderBits;
  const std::uint64_t leads = outcome.ticks - dataBytes * byteTicks;
  const std::uint64_t allShort = markers.size() * shortLead;
  if (outcome.ticks < dataBytes * byteTicks || leads < allShort ||
      (leads - allShort) % (longLead - shortLead) != 0 ||
      (leads - allShort) / (longLead - shortLead) == 0 ||
      (leads - allShort) / (longLead - shortLead) > markers.size()) {
    return fault("the tape does not last its bytes and a header a block");
  }
  return {};
}

} // namespace fuzz_harness
