/*
 * Builds the pieces of text that place a fault in a tape file, with blockPlace joining them into
 * one phrase.
 */
#include "tape/Tape_place.h"

namespace Tape_ns {

std::string hexNumber(std::uint64_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  constexpr unsigned digitBits = 4;
  constexpr std::uint64_t digitMask = 0xF;
  std::string text;
  // Digits come out lowest first and go in front: 0x1F4 grows as 4, F4, 1F4. Testing after the
  // first digit makes 0 give 0x0 instead of a bare prefix.
  do {
    text.insert(text.begin(), digits[value & digitMask]);
    value >>= digitBits;
  } while (value != 0);
  return "0x" + text;
}

std::string quantity(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string printableAscii(std::string_view text) {
  constexpr char firstPrintable = 0x20;
  constexpr char lastPrintable = 0x7E;
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Bytes from 0x80 up fail one of the two tests whether char is signed or not.
    shown.push_back(c >= firstPrintable && c <= lastPrintable ? c : '?');
  }
  return shown;
}

std::string blockPlace(std::string_view format, std::size_t number, std::string_view kind,
                       std::uint64_t offset) {
  std::string place = std::string(format) + " block " + std::to_string(number);
  if (!kind.empty()) {
    place += " (" + std::string(kind) + ")";
  }
  return place + " at offset " + hexNumber(offset);
}

} // namespace Tape_ns
