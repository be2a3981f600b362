#include "tests/support/Zx81_builder.h"

#include <random>

#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

// System variables before E_LINE: 11 bytes on the ZX81, 10 on the ZX80.
constexpr std::size_t zx81VariablesBeforeELine = 11;
constexpr std::size_t zx80VariablesBeforeELine = 10;
// Bytes of E_LINE.
constexpr std::size_t eLineBytes = 2;

// A file of the given system variables before E_LINE, E_LINE and rest.
Bytes machineFile(std::uint16_t start, std::size_t variables, const Bytes& rest,
                  std::optional<std::uint16_t> eLine) {
  const auto end = static_cast<std::uint16_t>(start + variables + eLineBytes + rest.size());
  Bytes file(variables, 0x00);
  const Bytes line = le16(eLine.value_or(end));
  file.insert(file.end(), line.begin(), line.end());
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

// The ZX81's layout in memory.
constexpr std::uint16_t programStart = 0x407D; // the first BASIC line, after the variables
constexpr std::uint16_t highestAddress = 0xFFFF;
constexpr std::uint8_t newline = 0x76;
constexpr std::size_t displayLines = 24;
constexpr std::size_t lineCharacters = 32;
constexpr std::uint8_t variablesEnd = 0x80;
// Characters 0x00-0x3F and keywords 0xC0-0xFF, the codes a line holds.
constexpr std::uint8_t lastCharacter = 0x3F;
constexpr std::uint8_t firstKeyword = 0xC0;
constexpr std::size_t lineBytes = 30;
// A line's number, length and newline around its characters.
constexpr std::size_t lineFrame = 5;
constexpr std::uint16_t lineStep = 10;
constexpr unsigned bitsPerByte = 8;
constexpr unsigned highByteShift = 8;
// T-states on tape: 5 s of lead-in, a 0 bit 2.5 ms, a 1 bit 4 ms.
constexpr std::uint64_t tPerSecond = 3500000;
constexpr std::uint64_t leadInT = 5 * tPerSecond;
constexpr std::uint64_t zeroBitT = 8750;
constexpr std::uint64_t oneBitT = 14000;

// T-states of byte on tape.
std::uint64_t byteT(std::uint8_t byte) {
  std::uint64_t t = 0;
  for (unsigned bit = 0; bit < bitsPerByte; ++bit) {
    t += ((static_cast<unsigned>(byte) >> bit) & 1U) != 0 ? oneBitT : zeroBitT;
  }
  return t;
}

} // namespace

Bytes zx81File(const Bytes& rest, std::optional<std::uint16_t> eLine) {
  return machineFile(zx81Start, zx81VariablesBeforeELine, rest, eLine);
}

Bytes zx80File(const Bytes& rest, std::optional<std::uint16_t> eLine) {
  return machineFile(zx80Start, zx80VariablesBeforeELine, rest, eLine);
}

Bytes longZx81File(std::uint64_t seconds) {
  std::mt19937 random(81);
  std::uniform_int_distribution<int> code(0, lastCharacter + (0x100 - firstKeyword));
  const auto character = [&] {
    const int c = code(random);
    return static_cast<std::uint8_t>(c <= lastCharacter ? c : c - lastCharacter - 1 + firstKeyword);
  };
  // The display file and the variables, after the program.
  Bytes display{newline};
  for (std::size_t line = 0; line < displayLines; ++line) {
    for (std::size_t column = 0; column < lineCharacters; ++column) {
      display.push_back(character() & lastCharacter);
    }
    display.push_back(newline);
  }
  display.push_back(variablesEnd);
  // The variables from E_LINE's end to the program: zero bytes.
  const std::size_t variables = programStart - zx81Start - zx81VariablesBeforeELine - eLineBytes;
  Bytes rest(variables, 0x00);
  std::uint64_t t = leadInT;
  for (const std::uint8_t byte : rest) {
    t += byteT(byte);
  }
  for (const std::uint8_t byte : display) {
    t += byteT(byte);
  }
  const std::size_t room = highestAddress - zx81Start - display.size();
  std::uint16_t number = lineStep;
  const std::size_t head = zx81VariablesBeforeELine + eLineBytes;
  while (t < seconds * tPerSecond && head + rest.size() + lineBytes + lineFrame <= room) {
    Bytes line{static_cast<std::uint8_t>(number >> highByteShift),
               static_cast<std::uint8_t>(number & 0xFF)};
    const Bytes length = le16(static_cast<std::uint16_t>(lineBytes + 1));
    line.insert(line.end(), length.begin(), length.end());
    for (std::size_t i = 0; i < lineBytes; ++i) {
      line.push_back(character());
    }
    line.push_back(newline);
    for (const std::uint8_t byte : line) {
      t += byteT(byte);
    }
    rest.insert(rest.end(), line.begin(), line.end());
    number = static_cast<std::uint16_t>(number + lineStep);
  }
  rest.insert(rest.end(), display.begin(), display.end());
  return zx81File(rest);
}

} // namespace test_support
