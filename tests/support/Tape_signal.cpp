#include "tests/support/Tape_signal.h"

#include "tests/support/Csw_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace test_support {

namespace {
constexpr int bitsPerByte = 8;
constexpr std::uint32_t millisecondsPerSecond = 1000;
} // namespace

TapeSignal::TapeSignal(std::uint32_t sampleRate, TapeTiming tapeTiming)
    : rate(sampleRate), timing(tapeTiming) {}

void TapeSignal::pulse(double cycles) {
  elapsedCycles += cycles;
  const auto edge = static_cast<std::uint64_t>(std::llround(elapsedCycles * rate / timing.clockHz));
  if (edge > edgeSample) {
    list.push_back(static_cast<std::uint32_t>(edge - edgeSample));
    edgeSample = edge;
  }
}

void TapeSignal::block(std::uint8_t flag, const std::vector<std::uint8_t>& payload) {
  const std::uint32_t pilotPulses = flag == 0 ? timing.headerPilot : timing.dataPilot;
  for (std::uint32_t i = 0; i < pilotPulses; ++i) {
    pulse(timing.pilotPulse);
  }
  pulse(timing.firstSync);
  pulse(timing.secondSync);
  std::vector<std::uint8_t> bytes{flag};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  std::uint8_t checksum = 0;
  for (const std::uint8_t byte : bytes) {
    checksum = static_cast<std::uint8_t>(checksum ^ byte);
  }
  bytes.push_back(checksum);
  for (const std::uint8_t byte : bytes) {
    for (int bit = bitsPerByte - 1; bit >= 0; --bit) {
      const double length = ((byte >> bit) & 1) != 0 ? timing.oneBitPulse : timing.zeroBitPulse;
      pulse(length);
      pulse(length);
    }
  }
}

void TapeSignal::pause(std::uint32_t milliseconds) {
  pulse(timing.clockHz * milliseconds / millisecondsPerSecond);
}

std::vector<std::uint32_t> sampleTapePulses() {
  constexpr std::uint32_t rate = 44100;
  constexpr std::size_t codeLength = 256;
  constexpr std::uint32_t pauseAfterBlock = 1000;
  constexpr std::uint8_t headerFlag = 0x00;
  constexpr std::uint8_t dataFlag = 0xFF;
  constexpr std::uint8_t codeBlockType = 3;
  constexpr std::uint16_t loadAddress = 32768;

  const std::string text = "Sinuvane sample tape. ";
  std::vector<std::uint8_t> code(codeLength);
  for (std::size_t i = 0; i < codeLength; ++i) {
    code[i] = static_cast<std::uint8_t>(text[i % text.size()]);
  }
  // Header: block type, a 10-character name, length, load address and a
  // second parameter, both numbers little-endian.
  const std::string name = "SINUVANE  ";
  const std::array<std::uint16_t, 3> numbers{static_cast<std::uint16_t>(codeLength), loadAddress,
                                             loadAddress};
  std::vector<std::uint8_t> header(1 + name.size() + 2 * numbers.size());
  header[0] = codeBlockType;
  std::copy(name.begin(), name.end(), header.begin() + 1);
  std::size_t at = 1 + name.size();
  for (const std::uint16_t number : numbers) {
    header[at++] = static_cast<std::uint8_t>(number & 0xFF);
    header[at++] = static_cast<std::uint8_t>(number >> 8);
  }

  TapeSignal signal(rate);
  signal.block(headerFlag, header);
  signal.pause(pauseAfterBlock);
  signal.block(dataFlag, code);
  signal.pause(pauseAfterBlock);
  return signal.pulses();
}

Bytes sampleTapeFile() {
  CswHeader header;
  header.compression = cswZrle;
  header.application = "Sinuvane";
  return buildCsw(header, sampleTapePulses());
}

} // namespace test_support
