#ifndef SINUVANE_BENCH_ROM_TAPE_H
#define SINUVANE_BENCH_ROM_TAPE_H

// The synthetic tape of the benchmarks: header and data blocks of random
// bytes, as TZX standard speed blocks, until the tape lasts as long as
// asked; the same bytes every run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tape/Rom_block.h"
#include "tape/Tape_events.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Tzx_builder.h"

// A TZX file of ROM blocks lasting at least seconds.
inline test_support::Bytes romTapeTzx(std::uint64_t seconds) {
  constexpr std::size_t bytesPerBlock = 512;
  constexpr std::size_t headerBytes = 17;
  constexpr std::uint16_t pauseMilliseconds = 250;
  constexpr unsigned seed = 2026;
  // A pair of blocks lasts a header's and a data block's pilot, about two
  // pulses of the mean of a 0 and a 1 bit's pulse a bit, and two pauses.
  namespace rom = Tape_ns::rom_encoding;
  constexpr std::uint64_t pilotT =
      (rom::headerPilotPulses + rom::dataPilotPulses) * rom::pilotPulse;
  constexpr std::uint64_t byteT =
      rom::bitsPerByte * rom::pulsesPerBit * ((rom::zeroBitPulse + rom::oneBitPulse) / 2);
  constexpr std::uint64_t pauseT = pauseMilliseconds * Tape_ns::tStatesPerMs;
  test_support::TzxBuilder tzx;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint64_t t = 0; t < seconds * Tape_ns::tStatesPerSecond;) {
    std::vector<std::uint8_t> payload(bytesPerBlock);
    std::generate(payload.begin(), payload.end(),
                  [&] { return static_cast<std::uint8_t>(byte(random)); });
    tzx.standard(
        test_support::romBlockBytes(
            0x00, std::vector<std::uint8_t>(payload.begin(), payload.begin() + headerBytes)),
        pauseMilliseconds);
    tzx.standard(test_support::romBlockBytes(0xFF, payload), pauseMilliseconds);
    t += pilotT + 2 * pauseT + (headerBytes + bytesPerBlock) * byteT;
  }
  return tzx.bytes();
}

#endif
