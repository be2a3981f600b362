/*
 * Puts a chunk into words for the report: its kind with its ID, what it says, and a warning if it
 * gives one. The three public functions only read the chunk and keep no state. They rest on two
 * lookups, kindWords and machineOf, whose empty result means "not known": kindOf puts a general
 * phrase in its place, chunkText an empty text, and chunkWarning makes a sentence of it. chunkText
 * reads fields at fixed offsets without testing the body's length, so it must be given a chunk
 * that has passed the checks.
 */
#include "uef/Uef_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

#include "tape/Byte_order.h"
#include "tape/Tape_place.h"

namespace Uef_ns {

namespace {

using namespace uef_format;
using Tape_ns::u16At;
using Tape_ns::u24At;

constexpr std::uint8_t highNibbleShift = 4;

// The text of a body up to its first 0x00.
std::string textOf(std::span<const std::uint8_t> body) {
  // Without a 0x00, find gives the end and the whole body is the text; an empty body gives an
  // empty string.
  const auto end = std::find(body.begin(), body.end(), std::uint8_t{0});
  return std::string(body.begin(), end);
}

// What a chunk is, in words; nothing for a chunk of a kind not known.
std::optional<std::string> kindWords(std::uint16_t chunkId) {
  // IDs with a name of their own come first; the group is asked only when none of them matches.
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
  // The high bits of the ID choose the group, so an ID in one of these groups counts as known even
  // without its own name, and chunkWarning stays silent about it.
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
  // The order is the coding: the high nibble of the first byte is the index, so 0x20 gives "BBC
  // Micro Model B", and 0x50 gives 5, past the end, and so no machine.
  constexpr std::array<const char*, 5> machines{"BBC Micro Model A", "Acorn Electron",
                                                "BBC Micro Model B", "BBC Master", "Acorn Atom"};
  // The test for an empty body must stand first, since the second half reads body[0].
  if (body.empty() || (unsigned{body[0]} >> highNibbleShift) >= machines.size()) {
    return std::nullopt;
  }
  return machines[unsigned{body[0]} >> highNibbleShift];
}

// " at 1200 baud".
std::string atBaud(std::uint32_t baud) { return " at " + std::to_string(baud) + " baud"; }

} // namespace

std::string kindOf(const Chunk& chunk) {
  return kindWords(chunk.id).value_or("Unknown chunk") + " (" + idText(chunk.id) + ")";
}

std::string chunkText(const Chunk& chunk) {
  const std::uint8_t* body = chunk.body.data();
  // The high tone is twice the base frequency: 1200 gives " of 2400 Hz".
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
    return Tape_ns::byteCount(chunk.body.size()) + atBaud(chunk.baud);
  case id::rawBits:
    return Tape_ns::quantity(rawBitCount(chunk), "bit", "bits") + atBaud(chunk.baud);
  case id::definedFormat: {
    // The sign of the stop bits is a flag: below zero, a cycle of the high tone follows them. So
    // 8, 'N' and -1 read "8N1 and a cycle of 2400 Hz" at a base frequency of 1200.
    const int stops = stopBitsOf(chunk);
    // The size is unsigned, so a body shorter than its format fields would wrap to a huge count;
    // the checks before must rule that out.
    return Tape_ns::byteCount(chunk.body.size() - definedFormatFields) + " of " +
           std::to_string(body[dataBitsOffset]) + static_cast<char>(body[parityOffset]) +
           std::to_string(std::abs(stops)) + (stops < 0 ? " and a cycle" + highCycles : "") +
           atBaud(chunk.baud);
  }
  case id::carrier:
    return Tape_ns::quantity(u16At(body), "cycle", "cycles") + highCycles;
  case id::carrierWithByte:
    return Tape_ns::quantity(u16At(body), "cycle", "cycles") + highCycles + ", the byte 0xAA, " +
           Tape_ns::quantity(u16At(body + secondCountOffset), "cycle", "cycles");
  case id::integerGap:
    // The fraction is left unreduced, so its lower part shows the unit: 600 at a base frequency of
    // 1200 reads "600/2400 s".
    return std::to_string(u16At(body)) + "/" + std::to_string(2 * chunk.frequency) + " s";
  case id::baseFrequency: {
    const float value = floatAt(body);
    const std::string hertz = std::to_string(frequencyOf(chunk)) + " Hz";
    // A whole number is shown once; one with a fraction is shown as stored, beside the rounded
    // frequency.
    return value == std::floor(value) ? hertz : floatText(value) + " rounded to " + hertz;
  }
  case id::securityCycles:
    return Tape_ns::quantity(u24At(body), "cycle", "cycles") + ", first " +
           static_cast<char>(body[firstLetterOffset]) + ", last " +
           static_cast<char>(body[lastLetterOffset]);
  case id::phaseChange:
    return std::to_string(u16At(body)) + " degrees, not applied";
  case id::floatGap:
    // Gives the length as stored and then as the whole number of clock units in chunk.units.
    return floatText(floatAt(body)) + " s, " + std::to_string(chunk.units) + "/" +
           std::to_string(unitsPerCycleOfF * chunk.frequency) + " s";
  case id::dataEncoding:
    return std::to_string(u16At(body)) + " baud";
  default:
    return "";
  }
}

std::optional<std::string> chunkWarning(const Chunk& chunk) {
  if (!kindWords(chunk.id)) {
    return place(chunk) + " is of a kind not known, and is skipped";
  }
  // An empty body also ends here, as machineOf finds no machine in it.
  if (chunk.id == id::targetMachine && !machineOf(chunk.body)) {
    return place(chunk) + " names no machine known";
  }
  return std::nullopt;
}

} // namespace Uef_ns
