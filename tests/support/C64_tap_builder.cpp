#include "tests/support/C64_tap_builder.h"

#include <random>
#include <string_view>

#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

constexpr std::string_view signature = "C64-TAPE-RAW";
constexpr unsigned bitsPerByte = 8;
constexpr std::uint32_t byteMask = 0xFF;

// The ROM's three cycle lengths as value bytes (8 machine cycles a step):
// short, medium and long.
constexpr std::uint8_t shortCycle = 0x30;
constexpr std::uint8_t mediumCycle = 0x42;
constexpr std::uint8_t longCycle = 0x56;
constexpr std::uint64_t cyclesPerStep = 8;
// Short cycles between the copies of a file and after the second.
constexpr std::size_t interCopyPulses = 79;
constexpr std::size_t trailerPulses = 78;
// Sync bytes before the first copy (0x89 down to 0x81) and the second
// (0x09 down to 0x01).
constexpr std::uint8_t firstSync = 0x89;
constexpr std::uint8_t repeatSync = 0x09;
constexpr std::uint8_t syncBytes = 9;
// The long tape's files: a header block after its leader, a data block
// after its own, each followed by a silence.
constexpr std::uint64_t palC64Clock = 985248;
constexpr std::size_t headerLeaderPulses = 27136;
constexpr std::size_t dataLeaderPulses = 5376;
constexpr std::size_t headerBytes = 192;
constexpr std::size_t dataBytes = 4096;
constexpr std::uint32_t silenceCycles = palC64Clock * 3 / 10;

// Appends count short cycles.
void shortCycles(Bytes& data, std::size_t count) { data.insert(data.end(), count, shortCycle); }

// Appends one byte in the ROM's encoding: the new-data marker, the bits
// from the least significant, then the parity bit that makes the ones odd.
void romByte(Bytes& data, std::uint8_t byte) {
  data.push_back(longCycle);
  data.push_back(mediumCycle);
  unsigned ones = 0;
  const auto bit = [&data](bool one) {
    data.push_back(one ? mediumCycle : shortCycle);
    data.push_back(one ? shortCycle : mediumCycle);
  };
  for (unsigned i = 0; i < bitsPerByte; ++i) {
    const bool one = ((static_cast<unsigned>(byte) >> i) & 1U) != 0;
    ones += one ? 1 : 0;
    bit(one);
  }
  bit(ones % 2 == 0);
}

// Appends one copy of payload after its sync countdown from sync, then
// its checksum and the end-of-data marker.
void romCopy(Bytes& data, std::uint8_t sync, const Bytes& payload) {
  for (std::uint8_t i = 0; i < syncBytes; ++i) {
    romByte(data, static_cast<std::uint8_t>(sync - i));
  }
  std::uint8_t checksum = 0;
  for (const std::uint8_t byte : payload) {
    romByte(data, byte);
    checksum ^= byte;
  }
  romByte(data, checksum);
  data.push_back(longCycle);
  data.push_back(shortCycle);
}

// The bytes of the value at at of data, read as version 1, and its cycles.
std::size_t valueAt(const Bytes& data, std::size_t at, std::uint64_t& cycles) {
  constexpr std::size_t longValueBytes = 4;
  if (data[at] != 0) {
    cycles = cyclesPerStep * data[at];
    return 1;
  }
  cycles = littleEndianAt(data, at + 1, longValueBytes - 1);
  return longValueBytes;
}

} // namespace

Bytes c64Tap(std::uint8_t version, std::uint8_t machine, std::uint8_t video, const Bytes& data) {
  return c64TapClaiming(version, machine, video, static_cast<std::uint32_t>(data.size()), data);
}

Bytes c64TapClaiming(std::uint8_t version, std::uint8_t machine, std::uint8_t video,
                     std::uint32_t size, const Bytes& data) {
  Bytes file(signature.begin(), signature.end());
  file.push_back(version);
  file.push_back(machine);
  file.push_back(video);
  file.push_back(0);
  return file + le32(size) + data;
}

Bytes c64LongValue(std::uint32_t cycles) {
  return {0, static_cast<std::uint8_t>(cycles & byteMask),
          static_cast<std::uint8_t>((cycles >> bitsPerByte) & byteMask),
          static_cast<std::uint8_t>((cycles >> (2 * bitsPerByte)) & byteMask)};
}

Bytes c64RomBlock(std::size_t leaderPulses, const Bytes& payload) {
  Bytes data;
  shortCycles(data, leaderPulses);
  romCopy(data, firstSync, payload);
  shortCycles(data, interCopyPulses);
  romCopy(data, repeatSync, payload);
  shortCycles(data, trailerPulses);
  return data;
}

Bytes longC64Tap(std::uint64_t seconds) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> byte(0, static_cast<int>(byteMask));
  const auto randomBytes = [&](std::size_t count) {
    Bytes bytes(count);
    for (std::uint8_t& b : bytes) {
      b = static_cast<std::uint8_t>(byte(random));
    }
    return bytes;
  };
  const std::uint64_t target = seconds * palC64Clock;
  Bytes data;
  std::uint64_t cycles = 0;
  while (cycles < target) {
    const Bytes file =
        c64RomBlock(headerLeaderPulses, randomBytes(headerBytes)) + c64LongValue(silenceCycles) +
        c64RomBlock(dataLeaderPulses, randomBytes(dataBytes)) + c64LongValue(silenceCycles);
    // The file's values up to the first that reaches the length.
    std::size_t at = 0;
    while (at < file.size() && cycles < target) {
      std::uint64_t valueCycles = 0;
      at += valueAt(file, at, valueCycles);
      cycles += valueCycles;
    }
    data.insert(data.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return c64Tap(1, c64Machine, palVideo, data);
}

} // namespace test_support
