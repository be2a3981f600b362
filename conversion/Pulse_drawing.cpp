/*
 * Keeps the sample count of a tape in step with its drawing: one test of the last pulse decides
 * the closing half-wave.
 */
#include "conversion/Pulse_drawing.h"

#include <algorithm>
#include <numeric>

namespace MainProgram_ns {

bool closesWithHalfWave(const std::vector<std::uint32_t>& pulses, std::int32_t sampleRate,
                        bool keepsEdges) {
  return keepsEdges && !pulses.empty() && !drawnAsSilence(pulses.back(), sampleRate);
}

std::uint64_t renderedSamples(const std::vector<std::uint32_t>& pulses, std::int32_t sampleRate,
                              bool keepsEdges) {
  // The 64-bit zero makes the sum 64-bit, so long tapes do not wrap it.
  const std::uint64_t sum = std::accumulate(pulses.begin(), pulses.end(), std::uint64_t{0});
  // At 44100 Hz a last pulse of 200 samples (44100 / 220) adds 44; one of 201 adds none.
  return sum +
         (closesWithHalfWave(pulses, sampleRate, keepsEdges) ? edgeHalfWaveLength(sampleRate) : 0);
}

PulseShape PulseShape::closingHalfWave(bool onPositiveSide, const Rendering& rendering) {
  const std::uint32_t length = edgeHalfWaveLength(rendering.sampleRate);
  return PulseShape(length, length, onPositiveSide, rendering.level);
}

} // namespace MainProgram_ns
