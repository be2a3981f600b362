#include "tests/support/Cas_builder.h"

#include <algorithm>
#include <random>

#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

constexpr std::size_t typeBytes = 10;
constexpr std::size_t nameBytes = 6;
constexpr std::size_t markerAlignment = 8;
// The end of an ASCII file, and the bytes of each of its blocks.
constexpr std::uint8_t asciiEnd = 0x1A;
constexpr std::size_t asciiBlock = 256;
// The seven zero bytes a BASIC program ends in.
constexpr std::size_t basicEnd = 7;
// Ticks of 1/4800 s at 1200 baud: a byte of 11 bits, the silences and
// headers before a descriptor (long) and a data block (short).
constexpr std::uint64_t ticksPerSecond = 4800;
constexpr std::uint64_t byteTicks = 44;
constexpr std::uint64_t longLeadTicks = 9600 + 32000;
constexpr std::uint64_t shortLeadTicks = 4800 + 8000;
// Bytes of data in each file of the long tape.
constexpr std::size_t fileBytes = 4000;
constexpr std::uint16_t loadAddress = 0x9000;

} // namespace

Bytes casMarker() { return {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74}; }

Bytes casBlock(const Bytes& data) {
  Bytes block = casMarker();
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

Bytes casPaddedBlock(const Bytes& data) {
  Bytes block = casBlock(data);
  block.resize((block.size() + markerAlignment - 1) / markerAlignment * markerAlignment, 0x00);
  return block;
}

Bytes casDescriptor(std::uint8_t type, std::string_view name) {
  Bytes descriptor(typeBytes, type);
  for (std::size_t i = 0; i < nameBytes; ++i) {
    descriptor.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
  }
  return descriptor;
}

Bytes casBinaryData(std::uint16_t start, std::uint16_t execution, const Bytes& bytes) {
  Bytes data = le16(start);
  for (const std::uint16_t address :
       {static_cast<std::uint16_t>(start + bytes.size() - 1), execution}) {
    const Bytes word = le16(address);
    data.insert(data.end(), word.begin(), word.end());
  }
  data.insert(data.end(), bytes.begin(), bytes.end());
  return data;
}

Bytes longCasFile(std::uint64_t seconds) {
  std::mt19937 random(1200);
  std::uniform_int_distribution<int> byte(0, 0xFF);
  const auto randomBytes = [&](std::size_t count) {
    Bytes bytes(count);
    std::generate(bytes.begin(), bytes.end(), [&] {
      const auto value = static_cast<std::uint8_t>(byte(random));
      return value == asciiEnd ? std::uint8_t{' '} : value;
    });
    return bytes;
  };
  Bytes file;
  std::uint64_t ticks = 0;
  // Adds a block after a long or a short header, padded.
  const auto add = [&](const Bytes& data, bool longHeader) {
    const Bytes block = casPaddedBlock(data);
    file.insert(file.end(), block.begin(), block.end());
    ticks += (longHeader ? longLeadTicks : shortLeadTicks) +
             (block.size() - casMarker().size()) * byteTicks;
  };
  for (unsigned kind = 0; ticks < seconds * ticksPerSecond; kind = (kind + 1) % 3) {
    const std::string name = "FILE" + std::to_string(kind);
    if (kind == 0) {
      add(casDescriptor(casBasic, name), true);
      Bytes program = randomBytes(fileBytes);
      program.insert(program.end(), basicEnd, 0x00);
      add(program, false);
    } else if (kind == 1) {
      add(casDescriptor(casBinary, name), true);
      add(casBinaryData(loadAddress, loadAddress, randomBytes(fileBytes)), false);
    } else {
      add(casDescriptor(casAscii, name), true);
      for (std::size_t at = 0; at < fileBytes; at += asciiBlock) {
        add(randomBytes(asciiBlock), false);
      }
      add(Bytes(asciiBlock, asciiEnd), false);
    }
  }
  return file;
}

} // namespace test_support
