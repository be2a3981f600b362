#include "conversion/Pulse_drawing.h"

#include <algorithm>
#include <numeric>

namespace MainProgram_ns {

namespace {

// pi as the synthesis takes it: 7 units in the last place below the double
// nearest to pi. Samples near a rounding tie depend on it.
constexpr double pi = 3.14159265358979;
// Pulses longer than the sample rate divided by this are drawn as silence.
constexpr std::int64_t sineLengthDivisor = 220;
// The half-wave that keeps an edge lasts the sample rate divided by this.
constexpr std::int32_t edgeLengthDivisor = 1000;
// The shortest half-wave that keeps an edge: a 0 and one sample off it.
constexpr std::uint32_t shortestEdgeHalfWave = 2;

} // namespace

bool drawnAsSilence(std::uint32_t n, std::int32_t sampleRate) {
  return static_cast<std::int64_t>(n) > sampleRate / sineLengthDivisor;
}

std::uint32_t edgeHalfWaveLength(std::int32_t sampleRate) {
  return std::max(shortestEdgeHalfWave,
                  static_cast<std::uint32_t>(std::max(sampleRate / edgeLengthDivisor, 0)));
}

std::uint64_t renderedSamples(const std::vector<std::uint32_t>& pulses, std::int32_t sampleRate,
                              bool keepsEdges) {
  const std::uint64_t sum = std::accumulate(pulses.begin(), pulses.end(), std::uint64_t{0});
  const bool closingHalfWave =
      keepsEdges && !pulses.empty() && !drawnAsSilence(pulses.back(), sampleRate);
  return sum + (closingHalfWave ? edgeHalfWaveLength(sampleRate) : 0);
}

PulseShape::PulseShape(std::uint32_t length, std::uint32_t halfWave, bool onPositiveSide,
                       std::uint32_t level)
    : samples(length), wave(halfWave), positive(onPositiveSide),
      step(halfWave == 0 ? 0.0 : pi / static_cast<double>(halfWave)),
      // At the full level the peak is exactly 127, as it always was.
      peak(level >= fullLevel ? fullAmplitude
                              : fullAmplitude * static_cast<double>(level) /
                                    static_cast<double>(fullLevel)) {}

PulseShape::PulseShape(std::uint32_t n, bool onPositiveSide, const Rendering& rendering)
    : PulseShape(n,
                 !drawnAsSilence(n, rendering.sampleRate) ? n
                 : rendering.keepEdges ? std::min(n, edgeHalfWaveLength(rendering.sampleRate))
                                       : 0,
                 onPositiveSide, rendering.level) {}

PulseShape PulseShape::closingHalfWave(bool onPositiveSide, const Rendering& rendering) {
  const std::uint32_t length = edgeHalfWaveLength(rendering.sampleRate);
  return PulseShape(length, length, onPositiveSide, rendering.level);
}

} // namespace MainProgram_ns
