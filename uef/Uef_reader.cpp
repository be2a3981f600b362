#include "uef/Uef_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tape/Byte_order.h"
#include "tape/Tape_place.h"
#include "uef/Uef_format.h"
#include "uef/Uef_gzip.h"

namespace Uef_ns {

namespace {

using namespace uef_format;
using Tape_ns::Level;
using Tape_ns::u16At;
using Tape_ns::u24At;
using Tape_ns::u32At;

static_assert(std::numeric_limits<float>::is_iec559, "UEF floats are IEEE 754 singles");

constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
constexpr unsigned hexDigitBits = 4;
constexpr unsigned idDigits = 4;
constexpr std::uint8_t highNibbleShift = 4;
// The base frequency is rounded, and a gap's units too, by adding a half.
constexpr double half = 0.5;

// One chunk of the data.
struct Chunk {
  std::size_t number = 0;             // counted from 1
  std::size_t offset = 0;             // of its ID in the data
  std::uint16_t id = 0;               // its ID
  std::span<const std::uint8_t> body; // its body
  std::uint32_t frequency = defaultBaseFrequency; // F where it plays
  std::uint32_t baud = fastBaud;                  // the baud where it plays
  std::optional<std::size_t> frequencySetBy;      // index of the 0x0113 that set F
  std::uint64_t units = 0;                        // its signal, in units of 1/(4F)
};

// A chunk ID as four hexadecimal digits: 0x0110.
std::string idText(std::uint16_t id) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  constexpr unsigned digitMask = 0xF;
  std::string text = "0x";
  for (unsigned digit = idDigits; digit-- > 0;) {
    text += digits[(unsigned{id} >> (digit * hexDigitBits)) & digitMask];
  }
  return text;
}

// "UEF chunk 3 (0x0110) at offset 0x1A"; without the parentheses when the
// ID's text is empty.
std::string place(std::size_t number, std::string_view id, std::size_t offset) {
  std::string text = std::string(name) + " chunk " + std::to_string(number);
  if (!id.empty()) {
    text += " (" + std::string(id) + ")";
  }
  return text + " at offset " + Tape_ns::hexNumber(offset);
}

std::string place(const Chunk& chunk) {
  return place(chunk.number, idText(chunk.id), chunk.offset);
}

[[noreturn]] void refuse(UefError error, const Chunk& chunk, const std::string& detail = "") {
  throw UefReadError(error, place(chunk) + " " + errorText(error) + detail);
}

// The float of the four bytes at p.
float floatAt(const std::uint8_t* p) { return std::bit_cast<float>(u32At(p)); }

// value as its shortest exact decimal text.
std::string floatText(float value) {
  constexpr std::size_t room = 32;
  std::array<char, room> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// "1 byte" or "n bytes".
std::string quantity(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The text of a body up to its first 0x00.
std::string textOf(std::span<const std::uint8_t> body) {
  const auto end = std::find(body.begin(), body.end(), std::uint8_t{0});
  return std::string(body.begin(), end);
}

// Bit k of value, counted from the least significant.
bool bitOf(unsigned value, std::uint64_t k) { return ((value >> k) & 1U) != 0; }

// a * b, or nothing when it passes 64 bits.
std::optional<std::uint64_t> product(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > largest / a) {
    return std::nullopt;
  }
  return a * b;
}

// Units of one bit at baud: 4 at 1200 baud (one cycle of F), 16 at 300.
std::uint64_t bitUnits(std::uint32_t baud) { return unitsPerCycleOfF * (fastBaud / baud); }

// ---------------------------------------------------------------- checks

// Refuses a body of another length than size.
void needLength(const Chunk& chunk, std::size_t size) {
  if (chunk.body.size() != size) {
    refuse(UefError::wrongLength, chunk,
           quantity(chunk.body.size(), "byte", "bytes") + ", not " + std::to_string(size));
  }
}

// Refuses a body shorter than size.
void needAtLeast(const Chunk& chunk, std::size_t size) {
  if (chunk.body.size() < size) {
    refuse(UefError::wrongLength, chunk,
           quantity(chunk.body.size(), "byte", "bytes") + ", fewer than " + std::to_string(size));
  }
}

// The base frequency a 0x0113 sets: its float rounded, halves up.
std::uint32_t frequencyOf(const Chunk& chunk) {
  const double value = floatAt(chunk.body.data());
  constexpr double lowest = half;
  constexpr double beyond = highestBaseFrequency + half;
  if (!(value >= lowest && value < beyond)) {
    refuse(UefError::badFrequency, chunk, floatText(floatAt(chunk.body.data())));
  }
  return static_cast<std::uint32_t>(std::floor(value + half));
}

// The units of silence a 0x0116 plays at frequency: floor(g * 4F + 1/2).
// g * 4F is exact in a double (24 bits of the float times 18 of 4F), and so
// is adding the half where it can change the result.
std::uint64_t gapUnits(const Chunk& chunk, std::uint32_t frequency) {
  const double seconds = floatAt(chunk.body.data());
  if (!(seconds >= 0.0 && seconds <= longestGapSeconds)) {
    refuse(UefError::badGap, chunk, floatText(floatAt(chunk.body.data())));
  }
  const double units = seconds * static_cast<double>(unitsPerCycleOfF * frequency);
  return static_cast<std::uint64_t>(std::floor(units + half));
}

// The bits a 0x0102 plays.
std::uint64_t rawBitCount(const Chunk& chunk) {
  return std::uint64_t{dataBitsPerByte} * (chunk.body.size() - 1) -
         (chunk.body[0] & unusedBitsMask);
}

// The stop bits of a 0x0104, as the signed byte stores them.
int stopBitsOf(const Chunk& chunk) {
  return static_cast<std::int8_t>(chunk.body[stopBitsOffset]);
}

// Bit k of a 0x0114's cycles, most significant first: 1 for a cycle of 2F.
bool securityBit(const Chunk& chunk, std::uint64_t k) {
  constexpr unsigned topBit = dataBitsPerByte - 1;
  const std::uint8_t byte = chunk.body[securityFields + k / dataBitsPerByte];
  return bitOf(byte, topBit - k % dataBitsPerByte);
}

// The half-cycle units of cycle k of a 0x0114.
std::uint64_t securityHalf(const Chunk& chunk, std::uint64_t k) {
  return securityBit(chunk, k) ? halfOfHighCycle : halfOfLowCycle;
}

// Checks a 0x0104 and counts its units at baud.
std::uint64_t definedFormatUnits(const Chunk& chunk, std::uint32_t baud) {
  needAtLeast(chunk, definedFormatFields);
  const std::uint8_t bits = chunk.body[dataBitsOffset];
  if (bits != sevenBits && bits != eightBits) {
    refuse(UefError::dataBits, chunk, std::to_string(bits));
  }
  const auto parity = static_cast<char>(chunk.body[parityOffset]);
  if (parity != noParity && parity != evenParity && parity != oddParity) {
    refuse(UefError::parity, chunk, Tape_ns::hexNumber(chunk.body[parityOffset]));
  }
  const int stops = stopBitsOf(chunk);
  if (stops == 0 || std::abs(stops) > mostStopBits) {
    refuse(UefError::stopBits, chunk, std::to_string(stops));
  }
  const std::uint64_t frame = std::uint64_t{1} + bits + (parity == noParity ? 0U : 1U) +
                              static_cast<std::uint64_t>(std::abs(stops));
  const std::uint64_t extra = stops < 0 ? 2 * halfOfHighCycle : 0;
  return (chunk.body.size() - definedFormatFields) * (frame * bitUnits(baud) + extra);
}

// Checks a 0x0114 and counts its units.
std::uint64_t securityUnits(const Chunk& chunk) {
  needAtLeast(chunk, securityFields);
  const std::uint64_t cycles = u24At(chunk.body.data());
  const auto first = static_cast<char>(chunk.body[firstLetterOffset]);
  const auto last = static_cast<char>(chunk.body[lastLetterOffset]);
  const auto letter = [](char c) { return c == partCycle || c == wholeCycle; };
  if (!letter(first) || !letter(last)) {
    refuse(UefError::securityLetters, chunk);
  }
  const std::uint64_t bytes = (cycles + dataBitsPerByte - 1) / dataBitsPerByte;
  if (chunk.body.size() != securityFields + bytes) {
    refuse(UefError::wrongLength, chunk,
           quantity(chunk.body.size(), "byte", "bytes") + ", not " +
               std::to_string(securityFields + bytes) + " for " +
               quantity(cycles, "cycle", "cycles"));
  }
  if (cycles == 1 && first == partCycle && last == partCycle) {
    refuse(UefError::securityHalves, chunk);
  }
  std::uint64_t units = 0;
  for (std::uint64_t k = 0; k < cycles; ++k) {
    units += 2 * securityHalf(chunk, k);
  }
  if (cycles > 0 && first == partCycle) {
    units -= securityHalf(chunk, 0);
  }
  if (cycles > 0 && last == partCycle) {
    units -= securityHalf(chunk, cycles - 1);
  }
  return units;
}

// Where the chunks play: the base frequency and the baud in force, and the
// chunk that set the frequency.
struct Setting {
  std::uint32_t frequency = defaultBaseFrequency;
  std::uint32_t baud = fastBaud;
  std::optional<std::size_t> frequencySetBy; // index of the 0x0113 in force
};

// Checks chunk against its length rules and its fields, notes the setting
// it plays in and counts its units; a 0x0113 or 0x0117 changes setting.
void check(Chunk& chunk, Setting& setting, std::size_t index) {
  chunk.frequency = setting.frequency;
  chunk.baud = setting.baud;
  chunk.frequencySetBy = setting.frequencySetBy;
  const auto u16Body = [&chunk] {
    needLength(chunk, u16BodySize);
    return std::uint64_t{u16At(chunk.body.data())};
  };
  switch (chunk.id) {
  case id::data:
    needAtLeast(chunk, shortestDataBody);
    chunk.units = chunk.body.size() * bitsPer8N1Byte * bitUnits(chunk.baud);
    break;
  case id::multiplexed:
  case id::multiplexedBits:
    refuse(UefError::multiplexed, chunk);
  case id::rawBits:
    needAtLeast(chunk, shortestDataBody);
    if (chunk.body[0] >= unusedBitsLimit) {
      refuse(UefError::unusedBitsTooMany, chunk, std::to_string(chunk.body[0]));
    }
    if (std::uint64_t{dataBitsPerByte} * (chunk.body.size() - 1) <
        (chunk.body[0] & unusedBitsMask)) {
      refuse(UefError::unusedBitsPastData, chunk);
    }
    chunk.units = rawBitCount(chunk) * bitUnits(chunk.baud);
    break;
  case id::definedFormat:
    chunk.units = definedFormatUnits(chunk, chunk.baud);
    break;
  case id::carrier:
    chunk.units = 2 * halfOfHighCycle * u16Body();
    break;
  case id::carrierWithByte: {
    needLength(chunk, carrierWithByteSize);
    const std::uint64_t cycles =
        std::uint64_t{u16At(chunk.body.data())} + u16At(chunk.body.data() + secondCountOffset);
    chunk.units = 2 * halfOfHighCycle * cycles + bitsPer8N1Byte * bitUnits(fastBaud);
    break;
  }
  case id::integerGap:
    chunk.units = unitsPerGapStep * u16Body();
    break;
  case id::baseFrequency:
    needLength(chunk, floatBodySize);
    setting.frequency = frequencyOf(chunk);
    setting.frequencySetBy = index;
    break;
  case id::securityCycles:
    chunk.units = securityUnits(chunk);
    break;
  case id::phaseChange:
    u16Body();
    break;
  case id::floatGap:
    needLength(chunk, floatBodySize);
    chunk.units = gapUnits(chunk, chunk.frequency);
    break;
  case id::dataEncoding: {
    const std::uint64_t baud = u16Body();
    if (baud != fastBaud && baud != slowBaud) {
      refuse(UefError::badBaud, chunk, std::to_string(baud));
    }
    setting.baud = static_cast<std::uint32_t>(baud);
    break;
  }
  default:
    break;
  }
}

// The chunks of the data after its header, each with its place.
std::vector<Chunk> chunksOf(std::span<const std::uint8_t> data) {
  std::vector<Chunk> chunks;
  for (std::size_t at = headerSize; at < data.size();) {
    const std::size_t number = chunks.size() + 1;
    const std::size_t left = data.size() - at;
    if (left < chunkHeaderSize) {
      // The ID, when its two bytes are there.
      const std::string id =
          left >= idSize ? idText(static_cast<std::uint16_t>(u16At(data.data() + at))) : "";
      throw UefReadError(UefError::chunkHeaderCut,
                         place(number, id, at) + " " + errorText(UefError::chunkHeaderCut));
    }
    Chunk chunk;
    chunk.number = number;
    chunk.offset = at;
    chunk.id = static_cast<std::uint16_t>(u16At(data.data() + at));
    const std::uint32_t length = u32At(data.data() + at + idSize);
    if (left - chunkHeaderSize < length) {
      refuse(UefError::chunkBodyCut, chunk);
    }
    chunk.body = data.subspan(at + chunkHeaderSize, length);
    if (number > mostChunks) {
      refuse(UefError::tooManyChunks, chunk);
    }
    chunks.push_back(chunk);
    at += chunkHeaderSize + length;
  }
  return chunks;
}

// The tape's timing, once every chunk is checked.
struct Clock {
  std::uint64_t ticksPerSecond = 0;      // 4 * the lcm of the frequencies used
  std::vector<std::uint64_t> frequencies; // the base frequencies of sound, in order of use
};

// The clock of the chunks that make sound; refuses a tape with none, with a
// clock past fastestClock or with more ticks than 64 bits count.
Clock clockOf(const std::vector<Chunk>& chunks) {
  Clock clock;
  std::uint64_t common = 1;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const Chunk& chunk = chunks[i];
    if (chunk.units == 0 ||
        std::find(clock.frequencies.begin(), clock.frequencies.end(), chunk.frequency) !=
            clock.frequencies.end()) {
      continue;
    }
    clock.frequencies.push_back(chunk.frequency);
    const std::uint64_t next = common / std::gcd(common, std::uint64_t{chunk.frequency}) *
                               chunk.frequency;
    if (next > fastestClock / unitsPerCycleOfF) {
      // Only a 0x0113 gives a frequency that can make the clock too fast.
      refuse(UefError::clockTooFast, chunks[chunk.frequencySetBy.value_or(i)]);
    }
    common = next;
  }
  if (clock.frequencies.empty()) {
    throw UefReadError(UefError::noSound, errorText(UefError::noSound));
  }
  clock.ticksPerSecond = unitsPerCycleOfF * common;
  std::uint64_t total = 0;
  for (const Chunk& chunk : chunks) {
    const auto ticks = product(chunk.units, common / chunk.frequency);
    if (!ticks || *ticks > largest - total) {
      refuse(UefError::tooLong, chunk);
    }
    total += *ticks;
  }
  return clock;
}

// ---------------------------------------------------------------- texts

// What a chunk is, in words; nothing for a chunk of a kind not known.
std::optional<std::string> kindWords(std::uint16_t chunkId) {
  switch (chunkId) {
  case id::origin:
    return "Origin";
  case id::instructions:
    return "Instructions";
  case id::inlayScan:
    return "Inlay scan";
  case id::targetMachine:
    return "Target machine";
  case id::bitMultiplexing:
    return "Bit multiplexing";
  case id::extraPalette:
    return "Extra palette";
  case id::romHint:
    return "ROM hint";
  case id::shortTitle:
    return "Short title";
  case id::visibleArea:
    return "Visible area";
  case id::data:
    return "Data";
  case id::rawBits:
    return "Raw bits";
  case id::definedFormat:
    return "Defined-format data";
  case id::carrier:
    return "Carrier tone";
  case id::carrierWithByte:
    return "Carrier tone with dummy byte";
  case id::integerGap:
    return "Integer gap";
  case id::baseFrequency:
    return "Base frequency";
  case id::securityCycles:
    return "Security cycles";
  case id::phaseChange:
    return "Phase change";
  case id::floatGap:
    return "Gap";
  case id::dataEncoding:
    return "Data encoding";
  case id::positionMarker:
    return "Position marker";
  case id::tapeSetInfo:
    return "Tape set info";
  case id::tapeSide:
    return "Start of tape side";
  default:
    break;
  }
  switch (unsigned{chunkId} >> groupShift) {
  case discGroup:
    return "Disc chunk";
  case romGroup:
    return "ROM chunk";
  case stateGroup:
    return "Machine state chunk";
  default:
    return std::nullopt;
  }
}

// The machine a 0x0005 names, or nothing.
std::optional<std::string> machineOf(std::span<const std::uint8_t> body) {
  constexpr std::array<const char*, 5> machines{"BBC Micro Model A", "Acorn Electron",
                                                "BBC Micro Model B", "BBC Master", "Acorn Atom"};
  if (body.empty() || (unsigned{body[0]} >> highNibbleShift) >= machines.size()) {
    return std::nullopt;
  }
  return machines[unsigned{body[0]} >> highNibbleShift];
}

// " at 1200 baud".
std::string atBaud(std::uint32_t baud) { return " at " + std::to_string(baud) + " baud"; }

// What a checked chunk says, for the report.
std::string chunkText(const Chunk& chunk) {
  const std::uint8_t* body = chunk.body.data();
  const std::string highCycles = " of " + std::to_string(2 * chunk.frequency) + " Hz";
  switch (chunk.id) {
  case id::origin:
  case id::instructions:
  case id::shortTitle:
  case id::positionMarker:
    return textOf(chunk.body);
  case id::targetMachine:
    return machineOf(chunk.body).value_or("");
  case id::data:
    return quantity(chunk.body.size(), "byte", "bytes") + atBaud(chunk.baud);
  case id::rawBits:
    return quantity(rawBitCount(chunk), "bit", "bits") + atBaud(chunk.baud);
  case id::definedFormat: {
    const int stops = stopBitsOf(chunk);
    return quantity(chunk.body.size() - definedFormatFields, "byte", "bytes") + " of " +
           std::to_string(body[dataBitsOffset]) + static_cast<char>(body[parityOffset]) +
           std::to_string(std::abs(stops)) + (stops < 0 ? " and a cycle" + highCycles : "") +
           atBaud(chunk.baud);
  }
  case id::carrier:
    return quantity(u16At(body), "cycle", "cycles") + highCycles;
  case id::carrierWithByte:
    return quantity(u16At(body), "cycle", "cycles") + highCycles + ", the byte 0xAA, " +
           quantity(u16At(body + secondCountOffset), "cycle", "cycles");
  case id::integerGap:
    return std::to_string(u16At(body)) + "/" + std::to_string(2 * chunk.frequency) + " s";
  case id::baseFrequency: {
    const float value = floatAt(body);
    const std::string hertz = std::to_string(frequencyOf(chunk)) + " Hz";
    return value == std::floor(value) ? hertz : floatText(value) + " rounded to " + hertz;
  }
  case id::securityCycles:
    return quantity(u24At(body), "cycle", "cycles") + ", first " +
           static_cast<char>(body[firstLetterOffset]) + ", last " +
           static_cast<char>(body[lastLetterOffset]);
  case id::phaseChange:
    return std::to_string(u16At(body)) + " degrees, not applied";
  case id::floatGap:
    return floatText(floatAt(body)) + " s, " + std::to_string(chunk.units) + "/" +
           std::to_string(unitsPerCycleOfF * chunk.frequency) + " s";
  case id::dataEncoding:
    return std::to_string(u16At(body)) + " baud";
  default:
    return "";
  }
}

// The warning a chunk gives, or nothing.
std::optional<std::string> chunkWarning(const Chunk& chunk) {
  if (!kindWords(chunk.id)) {
    return place(chunk) + " is of a kind not known, and is skipped";
  }
  if (chunk.id == id::targetMachine && !machineOf(chunk.body)) {
    return place(chunk) + " names no machine known";
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- playing

// The signal of the chunks as events: stretches of one level in units,
// joined while their level stays, the last of a chunk marked so.
class Signal {
public:
  explicit Signal(Tape_ns::TapeEventSink& sink) : out(sink) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // The ticks of one unit from now on.
  void ticksPerUnit(std::uint64_t ticks) { unit = ticks; }
  // A stretch of units at level; none for 0 units.
  void stretch(std::uint64_t units, Level level) {
    if (units == 0) {
      return;
    }
    if (held.duration != 0 && held.level == level) {
      held.duration += units * unit;
      return;
    }
    flush(false);
    held = Tape_ns::TapeEvent{units * unit, level, false, false};
  }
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
  // The chunk ends: its last stretch goes out marked so.
  void endChunk() { flush(true); }

private:
  void flush(bool blockEnd) {
    if (held.duration != 0) {
      held.blockEnd = blockEnd;
      out.event(held);
      held = Tape_ns::TapeEvent{};
    }
  }

  Tape_ns::TapeEventSink& out; // where the events go
  std::uint64_t unit = 1;      // ticks of one unit
  Tape_ns::TapeEvent held{};   // the stretch not yet sent; none while of 0 ticks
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

// ---------------------------------------------------------------- the file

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
  return std::equal(signature.begin(), signature.begin() + static_cast<std::ptrdiff_t>(compared),
                    data.begin(), [](char expected, std::uint8_t got) {
                      return static_cast<std::uint8_t>(expected) == got;
                    });
}

// Refuses data whose header is cut or of a version not read; tells the
// version.
void checkHeader(std::span<const std::uint8_t> data, Tape_ns::TapeEventSink& sink) {
  if (data.size() < headerSize) {
    throwError(UefError::headerCut);
  }
  const std::string version = versionText(data);
  sink.field(Tape_ns::bothField("format version", version, "version", Tape_ns::jsonString(version)));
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
    sink.field(Tape_ns::bothField(
        "compression", "gzip, " + quantity(inflated.size(), "byte", "bytes") + " inflated",
        "compression", Tape_ns::jsonString("gzip")));
    sink.field(Tape_ns::jsonField("inflatedBytes", std::to_string(inflated.size())));
  }
  if (!beginsAsUef(data)) {
    throwError(UefError::notUef);
  }
  if (!compressed) {
    sink.field(Tape_ns::bothField("compression", "none", "compression", Tape_ns::jsonString("none")));
  }
  checkHeader(data, sink);

  std::vector<Chunk> chunks = chunksOf(data);
  Setting setting;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    check(chunks[i], setting, i);
  }
  const Clock clock = clockOf(chunks);

  sink.tapeClock(clock.ticksPerSecond);
  std::string frequencies;
  for (const std::uint64_t frequency : clock.frequencies) {
    frequencies += (frequencies.empty() ? "" : ", ") + std::to_string(frequency) + " Hz";
  }
  sink.field(Tape_ns::bothField(clock.frequencies.size() == 1 ? "base frequency" : "base frequencies",
                                frequencies, "baseFrequencies",
                                Tape_ns::jsonNumbers(clock.frequencies)));
  const std::string ticks = std::to_string(clock.ticksPerSecond);
  sink.field(Tape_ns::bothField("tape clock", ticks + " ticks per second", "clock", ticks));

  Signal signal(sink);
  const std::uint64_t common = clock.ticksPerSecond / unitsPerCycleOfF;
  for (const Chunk& chunk : chunks) {
    Tape_ns::TapeBlock block;
    block.number = chunk.number;
    block.offset = chunk.offset;
    block.kind = kindWords(chunk.id).value_or("Unknown chunk") + " (" + idText(chunk.id) + ")";
    block.text = chunkText(chunk);
    sink.blockStart(block);
    if (const auto warning = chunkWarning(chunk)) {
      sink.warning(*warning);
    }
    signal.ticksPerUnit(common / chunk.frequency);
    play(signal, chunk);
    signal.endChunk();
  }
}

} // namespace Uef_ns
