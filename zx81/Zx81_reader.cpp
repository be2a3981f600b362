/*
 * Turns the memory image of a ZX81 or ZX80 program into the high and low stretches of its tape
 * signal. Both kinds of file run through play, and a Machine value carries what differs between
 * them. The length is checked first, so a refused file leaves the sink untouched; after that come
 * the report fields, the block, the lead-in, the name and the memory. A name travels as character
 * codes made by tapeName and is turned back into text for the report.
 */
#include "zx81/Zx81_reader.h"

#include <string>

#include "sound/File_name.h"
#include "tape/Byte_order.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"
#include "zx81/Zx81_format.h"

namespace Zx81_ns {

namespace {

using Tape_ns::bothField;
using Tape_ns::hexNumber;
using Tape_ns::Level;
using zx81_format::Machine;

// The digits and the letters of the ZX81 character set.
constexpr std::uint8_t digitCount = 10;
constexpr std::uint8_t letterCount = 26;
// The code without its inverse-video bit.
constexpr std::uint8_t codeMask = 0x7F;

// The detail is appended straight after the error's text, so a caller starts it with its own space
// or colon.
[[noreturn]] void refuse(const Machine& machine, Zx81Error error, const std::string& detail) {
  throw Zx81ReadError(error,
                      "The " + std::string(machine.name) + " file " + errorText(error) + detail);
}

// The bytes the machine reads of file: E_LINE - start, checked to lie
// past E_LINE itself and inside the file.
std::size_t savedLength(std::span<const std::uint8_t> file, const Machine& machine) {
  const std::size_t least = zx81_format::leastBytes(machine);
  const std::string eLinePlace = " at offset " + hexNumber(machine.eLineOffset);
  // This check comes before the two bytes of E_LINE are read, which would otherwise run past the
  // end of a short file.
  if (file.size() < least) {
    refuse(machine, Zx81Error::tooShort,
           eLinePlace + ": it holds " + Tape_ns::byteCount(file.size()));
  }
  const std::uint32_t eLine = Tape_ns::u16At(file.data() + machine.eLineOffset);
  // The smallest E_LINE accepted for the ZX81 is 0x4009 + 13 = 0x4016, for the ZX80 0x4000 + 12 =
  // 0x400C. The check also keeps the subtraction below from wrapping round zero.
  if (eLine < machine.start + least) {
    refuse(machine, Zx81Error::eLineTooSmall,
           ": " + hexNumber(eLine) + eLinePlace + ", at least " + hexNumber(machine.start + least) +
               " needed");
  }
  const std::size_t length = eLine - machine.start;
  if (file.size() < length) {
    refuse(machine, Zx81Error::cut,
           ": E_LINE " + hexNumber(eLine) + eLinePlace + " asks for " + Tape_ns::byteCount(length) +
               ", the file holds " + std::to_string(file.size()));
  }
  return length;
}

// The character a name's code stands for.
char nameCharacter(std::uint8_t code) {
  // Dropping bit 7 lets the last character of a name read like the others: 0xA6 becomes 0x26, an
  // 'A'.
  const auto plain = static_cast<std::uint8_t>(code & codeMask);
  if (plain >= zx81_format::letterACode && plain < zx81_format::letterACode + letterCount) {
    return static_cast<char>('A' + (plain - zx81_format::letterACode));
  }
  if (plain >= zx81_format::zeroCode && plain < zx81_format::zeroCode + digitCount) {
    return static_cast<char>('0' + (plain - zx81_format::zeroCode));
  }
  return ' ';
}

// The name as the machine shows it.
std::string nameText(const std::vector<std::uint8_t>& name) {
  std::string text;
  for (const std::uint8_t code : name) {
    text += nameCharacter(code);
  }
  return text;
}

// Logs the name for the report.
void logName(Tape_ns::TapeEventSink& sink, const std::vector<std::uint8_t>& name) {
  // A lone 0x80 can't be a real one-character name, since the lowest of those is '0' with bit 7
  // set, 0x9C.
  const bool inverseSpace = name.size() == 1 && name[0] == zx81_format::inverseSpace;
  const std::string text = nameText(name);
  sink.field(bothField("name on tape",
                       inverseSpace ? "an inverse space" : "\"" + text + "\", from the file name",
                       "tapeName", Tape_ns::jsonString(inverseSpace ? "" : text)));
  // The codes are reported as they are played, bit 7 included: the name "A" gives 166.
  sink.field(Tape_ns::jsonField(
      "tapeNameBytes", Tape_ns::jsonNumbers(std::vector<std::uint64_t>(name.begin(), name.end()))));
}

// Plays one byte, most significant bit first: each bit its pulses, high
// then low, the last low joined by the gap.
void playByte(Tape_ns::TapePlayer& player, std::uint8_t byte) {
  // The test comes before the decrement, so the body sees bits 7 down to 0 and the unsigned
  // counter is never used after it wraps.
  for (unsigned bit = zx81_format::bitsPerByte; bit-- > 0;) {
    const std::uint64_t pulses = ((static_cast<unsigned>(byte) >> bit) & 1U) != 0
                                     ? zx81_format::onePulses
                                     : zx81_format::zeroPulses;
    // Counting from 1 leaves the last pulse to the lines below, where its low and the gap form one
    // stretch of 525 + 4550 = 5075 T-states. A 0 bit thus lasts 8750 T-states and a 1 bit 14000.
    for (std::uint64_t pulse = 1; pulse < pulses; ++pulse) {
      player.stretch(zx81_format::halfPulse, Level::high);
      player.stretch(zx81_format::halfPulse, Level::low);
    }
    player.stretch(zx81_format::halfPulse, Level::high);
    player.stretch(zx81_format::halfPulse + zx81_format::bitGap, Level::low);
  }
}

// Checks the file of machine, then plays the lead-in, the name (when the
// machine writes one) and the memory up to E_LINE.
void play(std::span<const std::uint8_t> file, const Machine& machine,
          const std::vector<std::uint8_t>& name, Tape_ns::TapeEventSink& sink) {
  const std::size_t length = savedLength(file, machine);
  Tape_ns::TapePlayer player(sink, zx81_format::clock);
  if (machine.addsName) {
    logName(sink, name);
  }
  const std::uint32_t eLine = Tape_ns::u16At(file.data() + machine.eLineOffset);
  sink.field(bothField("E_LINE", hexNumber(eLine), "eLine", std::to_string(eLine)));
  sink.field(bothField("memory saved",
                       Tape_ns::byteCount(length) + " from " + hexNumber(machine.start),
                       "savedBytes", std::to_string(length)));
  if (file.size() > length) {
    const std::size_t after = file.size() - length;
    sink.warning("The " + std::string(machine.name) + " file holds " +
                 Tape_ns::byteCount(file.size()) + ", but E_LINE " + hexNumber(eLine) +
                 " ends it after " + std::to_string(length) + ": the last " +
                 (after == 1 ? std::string("byte is") : Tape_ns::byteCount(after) + " are") +
                 " not played");
  }
  Tape_ns::TapeBlock block;
  block.number = 1;
  block.offset = 0;
  block.kind = zx81_format::blockKind;
  if (machine.addsName) {
    block.text = nameText(name);
  }
  player.block(block);
  player.stretch(zx81_format::leadIn, Level::low);
  // Nothing separates the name from the memory; bit 7 of the last character marks where it ends.
  // This loop doesn't look at addsName, so a machine without a name must be given an empty one.
  for (const std::uint8_t byte : name) {
    playByte(player, byte);
  }
  for (const std::uint8_t byte : file.first(length)) {
    playByte(player, byte);
  }
  player.endOnLastPulse();
}

} // namespace

std::vector<std::uint8_t> tapeName(std::string_view fileName) {
  const std::size_t folder = fileName.find_last_of(folderPartEnds);
  std::string_view stem = folder == std::string_view::npos ? fileName : fileName.substr(folder + 1);
  // The folders are already gone, so a dot in a folder's name isn't taken for the extension's.
  // Only the last dot cuts: "a.b.p" leaves "a.b", which gives AB.
  if (const std::size_t dot = stem.rfind('.'); dot != std::string_view::npos) {
    stem = stem.substr(0, dot);
  }
  std::vector<std::uint8_t> name;
  // Characters without a branch here, spaces among them, are dropped and don't count towards the
  // limit. "Game 1.p" gives 0x2C 0x26 0x32 0x2A 0x1D, and the last then becomes 0x9D.
  for (const char c : stem) {
    if (name.size() == zx81_format::longestName) {
      break;
    }
    if (c >= '0' && c <= '9') {
      name.push_back(static_cast<std::uint8_t>(zx81_format::zeroCode + (c - '0')));
    } else if (c >= 'A' && c <= 'Z') {
      name.push_back(static_cast<std::uint8_t>(zx81_format::letterACode + (c - 'A')));
    } else if (c >= 'a' && c <= 'z') {
      name.push_back(static_cast<std::uint8_t>(zx81_format::letterACode + (c - 'a')));
    }
  }
  // An empty vector has no last element, so this return must precede the call of back().
  if (name.empty()) {
    return {zx81_format::inverseSpace};
  }
  name.back() |= zx81_format::lastCharacterBit;
  return name;
}

void readZx81(std::span<const std::uint8_t> file, std::string_view fileName,
              Tape_ns::TapeEventSink& sink) {
  play(file, zx81_format::zx81, tapeName(fileName), sink);
}

void readZx81Unnamed(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  readZx81(file, {}, sink);
}

void readZx80(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  play(file, zx81_format::zx80, {}, sink);
}

} // namespace Zx81_ns
