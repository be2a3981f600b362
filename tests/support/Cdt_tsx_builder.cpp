#include "tests/support/Cdt_tsx_builder.h"

#include <algorithm>
#include <bit>
#include <random>

#include "tests/support/Cas_builder.h"
#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

// Bits per byte.
constexpr unsigned bitsPerByte = 8;
// Mask of the low byte.
constexpr unsigned lowByte = 0xFF;
// T-states in one second and in one millisecond.
constexpr std::uint64_t tPerSecond = 3500000;
constexpr std::uint64_t tPerMs = 3500;

// The CPC firmware's block layout.
constexpr std::size_t cpcSegment = 256;
constexpr std::size_t cpcHeaderSize = 64;
constexpr std::size_t cpcNameSize = 16;
constexpr std::uint16_t cpcPilotPulses = 4096;
constexpr std::size_t cpcTrailer = 4;
constexpr unsigned crcPolynomial = 0x1021;
constexpr unsigned crcStart = 0xFFFF;
constexpr unsigned crcTopBit = 0x8000;
// The bytes of one CPC data block, and the pause 2CDT writes after a block.
constexpr std::size_t cpcDataBlock = 2048;
constexpr std::uint16_t cpcPauseMs = 2500;
// A binary file.
constexpr std::uint8_t cpcBinary = 2;

// The MSX BIOS's headers at 1200 baud: 16,000 cycles of 2400 Hz before a
// descriptor, 4,000 before a data block.
constexpr std::uint16_t msxLongHeader = 32000;
constexpr std::uint16_t msxShortHeader = 8000;
constexpr std::size_t msxDataBlock = 1024;
constexpr std::uint16_t msxPauseMs = 1000;
// Bits of an MSX byte: a start bit, eight data bits, two stop bits.
constexpr std::uint64_t msxStartBits = 1;
constexpr std::uint64_t msxStopBits = 2;
// Pulses of an MSX 0 bit and 1 bit.
constexpr std::uint64_t msxZeroPulses = 2;
constexpr std::uint64_t msxOnePulses = 4;

// The CRC of one segment as the firmware computes it, before inverting.
unsigned crcOf(const std::uint8_t* bytes, std::size_t size) {
  unsigned crc = crcStart;
  for (std::size_t index = 0; index < size; ++index) {
    crc ^= static_cast<unsigned>(bytes[index]) << bitsPerByte;
    for (unsigned bit = 0; bit < bitsPerByte; ++bit) {
      crc = ((crc & crcTopBit) != 0 ? (crc << 1) ^ crcPolynomial : crc << 1) & crcStart;
    }
  }
  return crc;
}

// The ones among bytes.
std::uint64_t onesOf(const Bytes& bytes) {
  std::uint64_t ones = 0;
  for (const std::uint8_t byte : bytes) {
    ones += static_cast<unsigned>(std::popcount(byte));
  }
  return ones;
}

// count random bytes.
Bytes randomBytes(std::mt19937& random, std::size_t count) {
  std::uniform_int_distribution<int> byte(0, static_cast<int>(lowByte));
  Bytes bytes(count);
  std::generate(bytes.begin(), bytes.end(),
                [&] { return static_cast<std::uint8_t>(byte(random)); });
  return bytes;
}

// The T-states a turbo block of data at timing plays.
std::uint64_t turboT(const Bytes& data, const TzxTurbo& timing) {
  const std::uint64_t ones = onesOf(data);
  const std::uint64_t zeros = data.size() * bitsPerByte - ones;
  return std::uint64_t{timing.pilotPulse} * timing.pilotCount + timing.firstSync +
         timing.secondSync + 2 * (ones * timing.onePulse + zeros * timing.zeroPulse) +
         timing.pauseMs * tPerMs;
}

// The T-states an MSX 0x4B block plays: its pilot, then each byte as a
// start bit 0, its bits and two stop bits 1; a 0 bit two pulses, a 1 bit four.
std::uint64_t msxT(const TzxKansasCity& block) {
  const std::uint64_t bytes = block.data.size();
  const std::uint64_t ones = onesOf(block.data) + msxStopBits * bytes;
  const std::uint64_t zeros = bytes * bitsPerByte - onesOf(block.data) + msxStartBits * bytes;
  return std::uint64_t{block.pilotPulse} * block.pilotCount + msxOnePulses * block.onePulse * ones +
         msxZeroPulses * block.zeroPulse * zeros + block.pauseMs * tPerMs;
}

} // namespace

Bytes cpcFirmwareData(std::uint8_t sync, const Bytes& payload) {
  Bytes data{sync};
  for (std::size_t start = 0; start < std::max<std::size_t>(payload.size(), 1);
       start += cpcSegment) {
    Bytes segment(cpcSegment, 0x00);
    std::copy(payload.begin() + static_cast<std::ptrdiff_t>(start),
              payload.begin() +
                  static_cast<std::ptrdiff_t>(std::min(payload.size(), start + cpcSegment)),
              segment.begin());
    const unsigned crc = crcOf(segment.data(), segment.size()) ^ crcStart;
    data.insert(data.end(), segment.begin(), segment.end());
    data.push_back(static_cast<std::uint8_t>(crc >> bitsPerByte));
    data.push_back(static_cast<std::uint8_t>(crc & lowByte));
  }
  data.insert(data.end(), cpcTrailer, 0xFF);
  return data;
}

Bytes cpcHeader(const std::string& name, std::uint8_t block, bool last, std::uint8_t type,
                std::uint16_t length, std::uint16_t load, std::uint16_t entry) {
  Bytes header(cpcHeaderSize, 0x00);
  std::copy_n(name.begin(), std::min(name.size(), cpcNameSize), header.begin());
  const Bytes fields = Bytes{block, static_cast<std::uint8_t>(last ? lowByte : 0), type} +
                       le16(length) + le16(load) +
                       Bytes{static_cast<std::uint8_t>(block == 1 ? lowByte : 0)} + le16(length) +
                       le16(entry);
  std::copy(fields.begin(), fields.end(), header.begin() + cpcNameSize);
  return header;
}

TzxTurbo cpcTurbo(std::uint16_t zeroPulse, std::uint16_t pauseMs) {
  const auto onePulse = static_cast<std::uint16_t>(2 * zeroPulse);
  return TzxTurbo{onePulse, zeroPulse, zeroPulse, zeroPulse, onePulse, cpcPilotPulses, 8, pauseMs};
}

TzxKansasCity msxBlock(const Bytes& bytes, std::uint16_t pilotPulses, std::uint16_t pauseMs) {
  TzxKansasCity block;
  block.pilotCount = pilotPulses;
  block.pauseMs = pauseMs;
  block.data = bytes;
  return block;
}

Bytes longCdtTape(std::uint32_t seconds) {
  TzxBuilder tape;
  std::mt19937 random(2026);
  const TzxTurbo timing = cpcTurbo(cpc1000Baud, cpcPauseMs);
  std::uint64_t t = 0;
  for (unsigned file = 1; t < seconds * tPerSecond; ++file) {
    const std::string name = "FILE" + std::to_string(file);
    const Bytes header = cpcFirmwareData(
        cpcHeaderSync, cpcHeader(name, 1, true, cpcBinary, cpcDataBlock, 0x4000, 0x4000));
    const Bytes data = cpcFirmwareData(cpcDataSync, randomBytes(random, cpcDataBlock));
    tape.turbo(header, timing).turbo(data, timing);
    t += turboT(header, timing) + turboT(data, timing);
  }
  return tape.bytes();
}

Bytes longTsxTape(std::uint32_t seconds) {
  TzxBuilder tape(1, 21);
  std::mt19937 random(2026);
  std::uint64_t t = 0;
  for (unsigned file = 1; t < seconds * tPerSecond; ++file) {
    const TzxKansasCity descriptor = msxBlock(
        casDescriptor(casBinary, "FILE" + std::to_string(file)), msxLongHeader, msxPauseMs);
    const TzxKansasCity data =
        msxBlock(randomBytes(random, msxDataBlock), msxShortHeader, msxPauseMs);
    tape.kansasCity(descriptor).kansasCity(data);
    t += msxT(descriptor) + msxT(data);
  }
  return tape.bytes();
}

} // namespace test_support
