#include "tests/support/Tape_signal.h"

#include <cmath>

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

} // namespace test_support
