#ifndef SINUVANE_TESTS_SUPPORT_TAPE_SIGNAL_H
#define SINUVANE_TESTS_SUPPORT_TAPE_SIGNAL_H

// Pulse lists of a realistic tape signal, as a home computer's standard
// loader records it: a pilot tone, two sync pulses and the bytes of a block
// as pairs of short (0 bit) or long (1 bit) pulses, then a pause.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// Pulse lengths in clock cycles of the recording machine.
struct TapeTiming {
  double clockHz = 3500000.0;       // the machine's clock
  std::uint32_t pilotPulse = 2168;  // one pulse of the pilot tone
  std::uint32_t firstSync = 667;    // the first sync pulse
  std::uint32_t secondSync = 735;   // the second sync pulse
  std::uint32_t zeroBitPulse = 855; // each of the two pulses of a 0 bit
  std::uint32_t oneBitPulse = 1710; // each of the two pulses of a 1 bit
  std::uint32_t headerPilot = 8063; // pilot pulses before a header block
  std::uint32_t dataPilot = 3223;   // pilot pulses before a data block
};

// The bytes of a block as the standard loader reads them: flag byte,
// payload, checksum (XOR of flag and payload).
Bytes romBlockBytes(std::uint8_t flag, const std::vector<std::uint8_t>& payload);

// Builds a pulse list at sampleRate. Pulse edges are placed on the nearest
// sample of their exact time, so lengths vary by one sample as on a real
// recording, and the total time never drifts.
class TapeSignal {
public:
  explicit TapeSignal(std::uint32_t sampleRate, TapeTiming timing = {});

  // A block: the bytes of romBlockBytes, after a header pilot when flag is
  // 0 and a data pilot otherwise.
  void block(std::uint8_t flag, const std::vector<std::uint8_t>& payload);
  // A pause of the given milliseconds, as one long pulse.
  void pause(std::uint32_t milliseconds);

  // The pulses so far.
  const std::vector<std::uint32_t>& pulses() const { return list; }
  // The samples so far: the sum of the pulses.
  std::uint64_t samples() const { return edgeSample; }

private:
  void pulse(double cycles);

  std::uint32_t rate;
  TapeTiming timing;
  double elapsedCycles = 0.0;
  std::uint64_t edgeSample = 0;
  std::vector<std::uint32_t> list;
};

// A tape of ROM-format blocks and what it holds.
struct RomTape {
  std::string name;                  // what the tape tries
  std::vector<std::uint32_t> pulses; // its signal
  std::vector<Bytes> blocks;         // the bytes of its blocks, in order
};

// The tapes of the loading checks at sampleRate, short so that decoding
// them is quick: a header and a data block, each with a pause after it; and
// data blocks whose last bits differ, with short pauses between them and
// none after the last.
std::vector<RomTape> romTestTapes(std::uint32_t sampleRate);

// The pulses of the sample tape shipped with the tool: a header block
// naming a 256-byte code block, a pause, the code block and a pause, at
// 44100 Hz.
std::vector<std::uint32_t> sampleTapePulses();

// The sample tape as a CSW file: Z-RLE, the signal starting low.
Bytes sampleTapeFile();

} // namespace test_support

#endif
