/*
 * Synthesizes the pulse lists of standard tape blocks, counted in samples, and builds the test
 * tapes and the sample tape from them. TapeSignal turns bytes into pulses: block() and pause()
 * send lengths in clock cycles through pulse(), which places each edge on a sample. Calls must
 * come in tape order, because each pulse starts where the last one ended. romBlockBytes frames the
 * payload both for the signal and for the bytes a test expects back.
 */
#include "tests/support/Tape_signal.h"

#include "tests/support/Csw_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace test_support {

namespace {
constexpr int bitsPerByte = 8;
constexpr std::uint32_t millisecondsPerSecond = 1000;
} // namespace

TapeSignal::TapeSignal(std::uint32_t sampleRate, TapeTiming tapeTiming)
    : rate(sampleRate), timing(tapeTiming) {}

void TapeSignal::pulse(double cycles) {
  elapsedCycles += cycles;
  // The edge is rounded from the total time and not from this pulse alone, so rounding errors
  // don't add up. At 44100 Hz a pilot pulse of 2168 cycles is 27.3168 samples; the first edges
  // fall on 27, 55 and 82, giving pulses of 27, 28 and 27.
  const auto edge = static_cast<std::uint64_t>(std::llround(elapsedCycles * rate / timing.clockHz));
  // A pulse too short to reach a new sample adds no entry, and its time stays in elapsedCycles.
  // edgeSample remains the sum of the list.
  if (edge > edgeSample) {
    list.push_back(static_cast<std::uint32_t>(edge - edgeSample));
    edgeSample = edge;
  }
}

Bytes romBlockBytes(std::uint8_t flag, const std::vector<std::uint8_t>& payload) {
  Bytes bytes(payload.begin(), payload.end());
  // The flag goes in before the loop so that the checksum covers it. The XOR of the finished
  // block, checksum included, is therefore 0.
  bytes.insert(bytes.begin(), flag);
  std::uint8_t checksum = 0;
  for (const std::uint8_t byte : bytes) {
    checksum = static_cast<std::uint8_t>(checksum ^ byte);
  }
  bytes.push_back(checksum);
  return bytes;
}

void TapeSignal::block(std::uint8_t flag, const std::vector<std::uint8_t>& payload) {
  // With the default timing a block has an odd number of pulses: an odd pilot, two syncs and 16
  // for each byte. The single pulse of a pause makes it even, so the next block starts at the same
  // level as this one.
  const std::uint32_t pilotPulses = flag == 0 ? timing.headerPilot : timing.dataPilot;
  for (std::uint32_t i = 0; i < pilotPulses; ++i) {
    pulse(timing.pilotPulse);
  }
  pulse(timing.firstSync);
  pulse(timing.secondSync);
  for (const std::uint8_t byte : romBlockBytes(flag, payload)) {
    // Bits go out from the highest to the lowest.
    for (int bit = bitsPerByte - 1; bit >= 0; --bit) {
      const double length = ((byte >> bit) & 1) != 0 ? timing.oneBitPulse : timing.zeroBitPulse;
      pulse(length);
      pulse(length);
    }
  }
}

void TapeSignal::pause(std::uint32_t milliseconds) {
  // clockHz is a double, so the product can't overflow as an integer would. At 44100 Hz, 100 ms is
  // 350000 cycles or 4410 samples.
  pulse(timing.clockHz * milliseconds / millisecondsPerSecond);
}

namespace {

// A tape of the given blocks, each followed by a pause of pauseAfter
// milliseconds (none after the last when lastPause is false).
RomTape romTape(std::string name, std::uint32_t sampleRate,
                const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& blocks,
                std::uint32_t pauseAfter, bool lastPause) {
  RomTape tape{std::move(name), {}, {}};
  TapeSignal signal(sampleRate);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    signal.block(blocks[i].first, blocks[i].second);
    tape.blocks.push_back(romBlockBytes(blocks[i].first, blocks[i].second));
    // Comparing i + 1 avoids size() - 1, which would wrap for an empty list.
    if (lastPause || i + 1 < blocks.size()) {
      signal.pause(pauseAfter);
    }
  }
  tape.pulses = signal.pulses();
  return tape;
}

} // namespace

std::vector<RomTape> romTestTapes(std::uint32_t sampleRate) {
  constexpr std::uint8_t headerFlag = 0x00;
  constexpr std::uint8_t dataFlag = 0xFF;
  constexpr std::uint32_t longPause = 1000;
  constexpr std::uint32_t shortPause = 100;
  // A code header: type 3, a 10-character name, length 16, address 32768.
  const std::vector<std::uint8_t> header{3,   'R', 'O', 'U', 'N', 'D', ' ', 'T', 'R',
                                         'I', 'P', 16,  0,   0,   128, 0,   128};
  const std::vector<std::uint8_t> code{0xF3, 0x21, 0x00, 0x40, 0x11, 0x01, 0x40, 0x01,
                                       0xFF, 0x1A, 0x36, 0xAA, 0xED, 0xB0, 0xFB, 0xC9};
  // Checksums ending in a 0 bit and in a 1 bit: 0xFF ^ 0x01 = 0xFE, 0xFF ^ 0x00 = 0xFF.
  const std::vector<std::uint8_t> endsOnZero{0x55, 0x54};
  const std::vector<std::uint8_t> endsOnOne{0x55, 0x55};
  // This block has no pause after it, so the signal stops right after its checksum, 0xF5, whose
  // last bit is a 1.
  const std::vector<std::uint8_t> text{'l', 'a', 's', 't'};
  return {
      romTape("a header and a data block, a pause after each", sampleRate,
              {{headerFlag, header}, {dataFlag, code}}, longPause, true),
      romTape("data blocks with short pauses, none after the last", sampleRate,
              {{dataFlag, endsOnZero}, {dataFlag, endsOnOne}, {dataFlag, text}}, shortPause, false),
  };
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
    // The 22 characters repeat until the block is full: 11 whole copies and the first 14
    // characters of a twelfth.
    code[i] = static_cast<std::uint8_t>(text[i % text.size()]);
  }
  // Header: block type, a 10-character name, length, load address and a
  // second parameter, both numbers little-endian.
  const std::string name = "SINUVANE  ";
  const std::array<std::uint16_t, 3> numbers{static_cast<std::uint16_t>(codeLength), loadAddress,
                                             loadAddress};
  // 1 + 10 + 2 * 3 makes 17 bytes. The name must stay 10 characters long, padded with spaces, or
  // the numbers after it move.
  std::vector<std::uint8_t> header(1 + name.size() + 2 * numbers.size());
  header[0] = codeBlockType;
  std::copy(name.begin(), name.end(), header.begin() + 1);
  std::size_t at = 1 + name.size();
  for (const std::uint16_t number : numbers) {
    // The low byte goes first: 256 is stored as 0 1 and 32768 as 0 128.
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
