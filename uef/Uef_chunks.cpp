/*
 * Splits the bytes of a UEF file into chunks, checks each one's fields and works out how long it
 * plays and which clock can time the whole tape. Durations are first counted in units of a quarter
 * cycle of the base frequency F, which a 0x0113 chunk can change midway. checkedChunks must run
 * first, because clockOf relies on the units and frequency it stores in each chunk. clockOf then
 * picks a tick rate in which a unit at each sounding frequency is a whole number of ticks. Faults
 * are thrown as UefReadError, naming the chunk where there is one.
 */
#include "uef/Uef_chunks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "tape/Byte_order.h"
#include "tape/Tape_place.h"

namespace Uef_ns {

namespace {

using namespace uef_format;
using Tape_ns::u16At;
using Tape_ns::u24At;
using Tape_ns::u32At;

// floatAt reinterprets four file bytes as a float, which gives the right value only with this
// representation.
static_assert(std::numeric_limits<float>::is_iec559, "UEF floats are IEEE 754 singles");

constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
constexpr unsigned hexDigitBits = 4;
constexpr unsigned idDigits = 4;
// The base frequency is rounded, and a gap's units too, by adding a half.
constexpr double half = 0.5;

// "UEF chunk 3 (0x0110) at offset 0x1A"; without the parentheses when the
// ID's text is empty.
std::string place(std::size_t number, std::string_view id, std::size_t offset) {
  std::string text = std::string(name) + " chunk " + std::to_string(number);
  if (!id.empty()) {
    text += " (" + std::string(id) + ")";
  }
  return text + " at offset " + Tape_ns::hexNumber(offset);
}

// Never returns, so checks can go on as if their condition held, and a case ending in it needs no
// break. The detail is appended without a space.
[[noreturn]] void refuse(UefError error, const Chunk& chunk, const std::string& detail = "") {
  throw UefReadError(error, place(chunk) + " " + errorText(error) + detail);
}

// a * b, or nothing when it passes 64 bits.
std::optional<std::uint64_t> product(std::uint64_t a, std::uint64_t b) {
  // Dividing tests for overflow without causing it; a of 0 is excluded first because it would be
  // the divisor.
  if (a != 0 && b > largest / a) {
    return std::nullopt;
  }
  return a * b;
}

// Units of one bit at baud: 4 at 1200 baud (one cycle of F), 16 at 300.
std::uint64_t bitUnits(std::uint32_t baud) { return unitsPerCycleOfF * (fastBaud / baud); }

// Refuses a body of another length than size.
void needLength(const Chunk& chunk, std::size_t size) {
  if (chunk.body.size() != size) {
    refuse(UefError::wrongLength, chunk,
           Tape_ns::byteCount(chunk.body.size()) + ", not " + std::to_string(size));
  }
}

// Refuses a body shorter than size.
void needAtLeast(const Chunk& chunk, std::size_t size) {
  if (chunk.body.size() < size) {
    refuse(UefError::wrongLength, chunk,
           Tape_ns::byteCount(chunk.body.size()) + ", fewer than " + std::to_string(size));
  }
}

// The units of silence a 0x0116 plays at frequency: floor(g * 4F + 1/2).
// g * 4F is exact in a double (24 bits of the float times 18 of 4F), and so
// is adding the half where it can change the result.
std::uint64_t gapUnits(const Chunk& chunk, std::uint32_t frequency) {
  const double seconds = floatAt(chunk.body.data());
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (!(seconds >= 0.0 && seconds <= longestGapSeconds)) {
    refuse(UefError::badGap, chunk, floatText(floatAt(chunk.body.data())));
  }
  // At a base frequency of 1200, half a second gives 0.5 * 4800 = 2400 units.
  const double units = seconds * static_cast<double>(unitsPerCycleOfF * frequency);
  return static_cast<std::uint64_t>(std::floor(units + half));
}

// Bit k of a 0x0114's cycles, most significant first: 1 for a cycle of 2F.
bool securityBit(const Chunk& chunk, std::uint64_t k) {
  constexpr unsigned topBit = dataBitsPerByte - 1;
  // Cycle 9 is in the second byte (9 / 8 = 1), at bit 7 - 1 = 6.
  const std::uint8_t byte = chunk.body[securityFields + k / dataBitsPerByte];
  return bitOf(byte, topBit - k % dataBitsPerByte);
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
  // Start bit, data bits, optional parity bit and stop bits: 8 data bits, no parity and 1 stop bit
  // make 10, or 40 units a byte at 1200 baud.
  const std::uint64_t frame = std::uint64_t{1} + bits + (parity == noParity ? 0U : 1U) +
                              static_cast<std::uint64_t>(std::abs(stops));
  // A negative stop count adds one cycle of 2F after each byte, so -1 in the same format makes 42
  // units.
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
  // Rounds up to whole bytes: 9 cycles need (9 + 7) / 8 = 2.
  const std::uint64_t bytes = (cycles + dataBitsPerByte - 1) / dataBitsPerByte;
  if (chunk.body.size() != securityFields + bytes) {
    refuse(UefError::wrongLength, chunk,
           Tape_ns::byteCount(chunk.body.size()) + ", not " +
               std::to_string(securityFields + bytes) + " for " +
               Tape_ns::quantity(cycles, "cycle", "cycles"));
  }
  // Both ends would take their half off the same cycle and leave nothing of it.
  if (cycles == 1 && first == partCycle && last == partCycle) {
    refuse(UefError::securityHalves, chunk);
  }
  std::uint64_t units = 0;
  // A cycle of 2F lasts 2 units and one of F lasts 4. Cycles 1, 0, 1 make 2 + 4 + 2 = 8, and a
  // partial first cycle takes off 1, leaving 7.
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
  // Copied before the switch, so a chunk that changes the setting still carries the old one and
  // the change counts from the next chunk on.
  chunk.frequency = setting.frequency;
  chunk.baud = setting.baud;
  chunk.frequencySetBy = setting.frequencySetBy;
  // Checks the length before reading, and widens to 64 bits so that the products below are not
  // computed in a narrower type.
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
    // Must come before rawBitCount, whose unsigned subtraction would wrap: a body of the count
    // byte alone with 1 unused bit has 0 bits to take it from.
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
    // The byte inside the carrier is timed at the fast baud, whatever baud is in force.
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
    // Called for its length check; the value is dropped.
    u16Body();
    break;
  case id::floatGap:
    needLength(chunk, floatBodySize);
    chunk.units = gapUnits(chunk, chunk.frequency);
    break;
  case id::dataEncoding: {
    const std::uint64_t baud = u16Body();
    // bitUnits divides by the baud, so 0 must not get through, and both accepted rates divide
    // fastBaud exactly.
    if (baud != fastBaud && baud != slowBaud) {
      refuse(UefError::badBaud, chunk, std::to_string(baud));
    }
    setting.baud = static_cast<std::uint32_t>(baud);
    break;
  }
  // Chunks with other IDs are kept in the list without any check of their body.
  default:
    break;
  }
}

} // namespace

// Frames the whole file before checking any field, so a cut chunk near the end is reported ahead
// of a bad field near the start. Bodies are views into data, which must outlive the chunks. Data
// no longer than the file header gives an empty list.
std::vector<Chunk> checkedChunks(std::span<const std::uint8_t> data) {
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
    // Compared by subtraction, which cannot wrap because left is at least chunkHeaderSize here;
    // adding a huge length to an offset could.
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
  Setting setting;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    check(chunks[i], setting, i);
  }
  return chunks;
}

// The common rate is the least common multiple of the sounding frequencies. For 1200 and 1000 it
// is 6000, so the clock runs at 24000 ticks a second and a unit lasts 5 ticks at 1200 and 6 at
// 1000.
Clock clockOf(const std::vector<Chunk>& chunks) {
  Clock clock;
  std::uint64_t common = 1;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const Chunk& chunk = chunks[i];
    // Chunks of no duration do not affect the clock, and a repeated frequency is listed once, in
    // order of first use.
    if (chunk.units == 0 || std::find(clock.frequencies.begin(), clock.frequencies.end(),
                                      chunk.frequency) != clock.frequencies.end()) {
      continue;
    }
    clock.frequencies.push_back(chunk.frequency);
    const std::uint64_t next =
        common / std::gcd(common, std::uint64_t{chunk.frequency}) * chunk.frequency;
    if (next > fastestClock / unitsPerCycleOfF) {
      // Only a 0x0113 gives a frequency that can make the clock too fast.
      refuse(UefError::clockTooFast, chunks[chunk.frequencySetBy.value_or(i)]);
    }
    common = next;
  }
  // Also reached when there are no chunks at all.
  if (clock.frequencies.empty()) {
    throw UefReadError(UefError::noSound, errorText(UefError::noSound));
  }
  clock.ticksPerSecond = unitsPerCycleOfF * common;
  std::uint64_t total = 0;
  for (const Chunk& chunk : chunks) {
    // The division is exact for a chunk with units, as its frequency went into common; for the
    // others the product is 0 anyway. The total serves just to prove that the tape's length fits
    // 64 bits.
    const auto ticks = product(chunk.units, common / chunk.frequency);
    if (!ticks || *ticks > largest - total) {
      refuse(UefError::tooLong, chunk);
    }
    total += *ticks;
  }
  return clock;
}

std::string idText(std::uint16_t id) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  constexpr unsigned digitMask = 0xF;
  std::string text = "0x";
  // Goes from the top digit down and keeps leading zeros, so the text always has four digits, as
  // in 0x0110.
  for (unsigned digit = idDigits; digit-- > 0;) {
    text += digits[(unsigned{id} >> (digit * hexDigitBits)) & digitMask];
  }
  return text;
}

std::string place(const Chunk& chunk) {
  return place(chunk.number, idText(chunk.id), chunk.offset);
}

float floatAt(const std::uint8_t* p) { return std::bit_cast<float>(u32At(p)); }

std::string floatText(float value) {
  constexpr std::size_t room = 32;
  std::array<char, room> text{};
  // Writes the shortest text that reads back as the same float, without a terminator, so
  // result.ptr marks the end.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

bool bitOf(unsigned value, std::uint64_t k) { return ((value >> k) & 1U) != 0; }

// Needs a body already checked to hold the float. The lower limit of 0.5 rounds up to 1, so the
// result is never 0 and clockOf can divide by it; 1200.4 gives 1200. A NaN fails the range test.
std::uint32_t frequencyOf(const Chunk& chunk) {
  const double value = floatAt(chunk.body.data());
  constexpr double lowest = half;
  constexpr double beyond = highestBaseFrequency + half;
  if (!(value >= lowest && value < beyond)) {
    refuse(UefError::badFrequency, chunk, floatText(floatAt(chunk.body.data())));
  }
  return static_cast<std::uint32_t>(std::floor(value + half));
}

// The first byte holds the unused bit count, not data: 3 bytes with 3 unused bits give 16 - 3 =
// 13.
std::uint64_t rawBitCount(const Chunk& chunk) {
  return std::uint64_t{dataBitsPerByte} * (chunk.body.size() - 1) -
         (chunk.body[0] & unusedBitsMask);
}

// The byte is signed: 0xFF is -1.
int stopBitsOf(const Chunk& chunk) { return static_cast<std::int8_t>(chunk.body[stopBitsOffset]); }

std::uint64_t securityHalf(const Chunk& chunk, std::uint64_t k) {
  return securityBit(chunk, k) ? halfOfHighCycle : halfOfLowCycle;
}

} // namespace Uef_ns
