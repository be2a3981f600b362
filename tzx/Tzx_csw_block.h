#ifndef SINUVANE_TZX_TZX_CSW_BLOCK_H
#define SINUVANE_TZX_TZX_CSW_BLOCK_H

// The pulse data of a TZX CSW recording block (0x18): its check, its
// decoding into pulse lengths in samples, and the rounding of those samples
// to T-states. The data are read by the one CSW pulse decoder
// (csw/Csw_pulse_decoder.h), whose faults become a small enum of the
// block's own, which the TZX reader names in its words (tzx/Tzx_errors.h).

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Tape_ns {

// What can be wrong with a 0x18 block, thrown by decodeCswBlock.
enum class CswBlockFault : std::uint8_t {
  cutShort,             // the body is shorter than its fixed fields
  sampleRateZero,       // a sample rate of 0
  unknownCompression,   // a compression other than RLE or Z-RLE
  brokenCompressedData, // Z-RLE data that do not inflate to the end of the block
  pulseDataCutShort,    // the data end inside a long pulse
  wrongPulseCount,      // the data hold another number of pulses than stated
};

// Checks the body of a 0x18 block (the bytes after its ID, size of them)
// and hands every pulse length in samples to pulse, in order; throws a
// CswBlockFault at the first fault, possibly after some pulses.
void decodeCswBlock(const std::uint8_t* body, std::size_t size,
                    const std::function<void(std::uint32_t)>& pulse);

// The sample rate of a 0x18 body that decodeCswBlock accepted.
std::uint32_t cswBlockSampleRate(const std::uint8_t* body);

// Turns the pulses of a 0x18 block, in samples of its rate, into ticks of a
// clock: each edge falls on the running total of samples, rounded to the
// nearest tick, so the pulses never drift.
class CswPulseTiming {
public:
  // Pulses at sampleRate (not 0) samples a second, into ticks of clockRate a second.
  CswPulseTiming(std::uint64_t sampleRate, std::uint64_t clockRate)
      : rate(sampleRate), clock(clockRate) {}

  // The ticks of the next pulse, of samples samples.
  std::uint64_t next(std::uint32_t samples);

private:
  // The ticks of samples samples (fewer than rate), rounded to the nearest.
  std::uint64_t rounded(std::uint64_t samples) const;

  std::uint64_t rate;          // samples a second
  std::uint64_t clock;         // ticks a second
  std::uint64_t remainder = 0; // samples of the running total past its whole seconds
};

} // namespace Tape_ns

#endif
