#include "uef/Uef_reader.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tape/Byte_order.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"
#include "uef/Uef_chunks.h"
#include "uef/Uef_format.h"
#include "uef/Uef_gzip.h"
#include "uef/Uef_texts.h"

namespace Uef_ns {

namespace {

using namespace uef_format;
using Tape_ns::Level;
using Tape_ns::u16At;
using Tape_ns::u24At;

// The signal of the chunks as stretches of one level in units, played on
// the tape's clock; each chunk's last stretch ends it.
class Signal {
public:
  Signal(Tape_ns::TapeEventSink& sink, std::uint64_t ticksPerSecond)
      : player(sink, ticksPerSecond) {}

  // The ticks of one unit from now on.
  void ticksPerUnit(std::uint64_t ticks) { unit = ticks; }
  // A stretch of units at level; none for 0 units.
  void stretch(std::uint64_t units, Level level) { player.stretch(units * unit, level); }
  // One cycle: halfUnits low, then halfUnits high.
  void cycle(std::uint64_t halfUnits) {
    stretch(halfUnits, Level::low);
    stretch(halfUnits, Level::high);
  }
  // count cycles of 2F.
  void highCycles(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      cycle(halfOfHighCycle);
    }
  }
  // One bit at baud: a 1 two cycles of 2F, a 0 one cycle of F, at 1200
  // baud; four times as many at 300.
  void bit(bool one, std::uint32_t baud) {
    const std::uint32_t repeats = fastBaud / baud;
    if (one) {
      highCycles(2 * std::uint64_t{repeats});
      return;
    }
    for (std::uint32_t i = 0; i < repeats; ++i) {
      cycle(halfOfLowCycle);
    }
  }
  // A byte as 8N1 at baud.
  void byte(std::uint8_t value, std::uint32_t baud) {
    bit(false, baud);
    for (unsigned k = 0; k < dataBitsPerByte; ++k) {
      bit(bitOf(value, k), baud);
    }
    bit(true, baud);
  }
  // A chunk begins; the one before it ends.
  void chunk(const Tape_ns::TapeBlock& block) { player.block(block); }
  // The tape ends with the last chunk's last stretch.
  void end() { player.endOnLastPulse(); }

private:
  Tape_ns::TapePlayer player; // the stretches' way to the sink
  std::uint64_t unit = 1;     // ticks of one unit
};

void playRawBits(Signal& signal, const Chunk& chunk) {
  const std::uint64_t bits = rawBitCount(chunk);
  for (std::uint64_t k = 0; k < bits; ++k) {
    const std::uint8_t byte = chunk.body[1 + k / dataBitsPerByte];
    signal.bit(bitOf(byte, k % dataBitsPerByte), chunk.baud);
  }
}

void playDefinedFormat(Signal& signal, const Chunk& chunk) {
  const unsigned bits = chunk.body[dataBitsOffset];
  const auto parity = static_cast<char>(chunk.body[parityOffset]);
  const int stops = stopBitsOf(chunk);
  for (const std::uint8_t value : chunk.body.subspan(definedFormatFields)) {
    signal.bit(false, chunk.baud);
    unsigned ones = 0;
    for (unsigned k = 0; k < bits; ++k) {
      const bool one = bitOf(value, k);
      ones += one ? 1 : 0;
      signal.bit(one, chunk.baud);
    }
    if (parity != noParity) {
      // The parity bit makes the ones even for E, odd for O.
      const bool oddOnes = ones % 2 != 0;
      signal.bit(parity == evenParity ? oddOnes : !oddOnes, chunk.baud);
    }
    for (int k = 0; k < std::abs(stops); ++k) {
      signal.bit(true, chunk.baud);
    }
    if (stops < 0) {
      signal.cycle(halfOfHighCycle);
    }
  }
}

void playSecurityCycles(Signal& signal, const Chunk& chunk) {
  const std::uint64_t cycles = u24At(chunk.body.data());
  const bool partFirst = chunk.body[firstLetterOffset] == partCycle;
  const bool partLast = chunk.body[lastLetterOffset] == partCycle;
  for (std::uint64_t k = 0; k < cycles; ++k) {
    const std::uint64_t halfUnits = securityHalf(chunk, k);
    if (!(k == 0 && partFirst)) {
      signal.stretch(halfUnits, Level::low);
    }
    if (!(k == cycles - 1 && partLast)) {
      signal.stretch(halfUnits, Level::high);
    }
  }
}

void play(Signal& signal, const Chunk& chunk) {
  const std::uint8_t* body = chunk.body.data();
  switch (chunk.id) {
  case id::data:
    for (const std::uint8_t value : chunk.body) {
      signal.byte(value, chunk.baud);
    }
    break;
  case id::rawBits:
    playRawBits(signal, chunk);
    break;
  case id::definedFormat:
    playDefinedFormat(signal, chunk);
    break;
  case id::carrier:
    signal.highCycles(u16At(body));
    break;
  case id::carrierWithByte:
    signal.highCycles(u16At(body));
    signal.byte(dummyByte, fastBaud);
    signal.highCycles(u16At(body + secondCountOffset));
    break;
  case id::securityCycles:
    playSecurityCycles(signal, chunk);
    break;
  case id::integerGap:
  case id::floatGap:
    signal.stretch(chunk.units, Level::low);
    break;
  default:
    break;
  }
}

// "0.10": the version of the header.
std::string versionText(std::span<const std::uint8_t> data) {
  constexpr unsigned firstTwoDigits = 10;
  const unsigned minor = data[minorVersionOffset];
  return std::to_string(data[majorVersionOffset]) + "." + (minor < firstTwoDigits ? "0" : "") +
         std::to_string(minor);
}

// Whether the data begin with the signature, as far as they go.
bool beginsAsUef(std::span<const std::uint8_t> data) {
  const std::size_t compared = std::min(data.size(), signature.size());
  return std::equal(
      signature.begin(), signature.begin() + static_cast<std::ptrdiff_t>(compared), data.begin(),
      [](char expected, std::uint8_t got) { return static_cast<std::uint8_t>(expected) == got; });
}

// Refuses data whose header is cut or of a version not read; tells the
// version.
void checkHeader(std::span<const std::uint8_t> data, Tape_ns::TapeEventSink& sink) {
  if (data.size() < headerSize) {
    throwError(UefError::headerCut);
  }
  const std::string version = versionText(data);
  sink.field(
      Tape_ns::bothField("format version", version, "version", Tape_ns::jsonString(version)));
  if (data[majorVersionOffset] != supportedMajorVersion) {
    throwError(UefError::unsupportedVersion, version);
  }
}

} // namespace

void readUef(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  std::vector<std::uint8_t> inflated;
  std::span<const std::uint8_t> data = file;
  const bool compressed = isGzip(file);
  if (compressed) {
    inflated = inflateGzip(file);
    data = inflated;
    sink.field(Tape_ns::bothField("compression",
                                  "gzip, " + Tape_ns::byteCount(inflated.size()) + " inflated",
                                  "compression", Tape_ns::jsonString("gzip")));
    sink.field(Tape_ns::jsonField("inflatedBytes", std::to_string(inflated.size())));
  }
  if (!beginsAsUef(data)) {
    throwError(UefError::notUef);
  }
  if (!compressed) {
    sink.field(
        Tape_ns::bothField("compression", "none", "compression", Tape_ns::jsonString("none")));
  }
  checkHeader(data, sink);

  const std::vector<Chunk> chunks = checkedChunks(data);
  const Clock clock = clockOf(chunks);

  Signal signal(sink, clock.ticksPerSecond);
  std::string frequencies;
  for (const std::uint64_t frequency : clock.frequencies) {
    frequencies += (frequencies.empty() ? "" : ", ") + std::to_string(frequency) + " Hz";
  }
  sink.field(
      Tape_ns::bothField(clock.frequencies.size() == 1 ? "base frequency" : "base frequencies",
                         frequencies, "baseFrequencies", Tape_ns::jsonNumbers(clock.frequencies)));
  const std::string ticks = std::to_string(clock.ticksPerSecond);
  sink.field(Tape_ns::bothField("tape clock", ticks + " ticks per second", "clock", ticks));

  const std::uint64_t common = clock.ticksPerSecond / unitsPerCycleOfF;
  for (const Chunk& chunk : chunks) {
    Tape_ns::TapeBlock block;
    block.number = chunk.number;
    block.offset = chunk.offset;
    block.kind = kindOf(chunk);
    block.text = chunkText(chunk);
    signal.chunk(block);
    if (const auto warning = chunkWarning(chunk)) {
      sink.warning(*warning);
    }
    signal.ticksPerUnit(common / chunk.frequency);
    play(signal, chunk);
  }
  signal.end();
}

} // namespace Uef_ns
