#ifndef SINUVANE_CONVERSION_PULSE_DRAWING_H
#define SINUVANE_CONVERSION_PULSE_DRAWING_H

// The one rule from a pulse to its samples, for everything that draws them:
// the synthesis of a WAV file and the tape deck. A pulse of n samples is one
// sine half-wave of n samples on its side, or, when it is too long for a
// sine (more than the rate / 220 samples), silence; the rendering that
// keeps every edge starts such a silence with the samples a short
// half-wave of edgeHalfWaveLength gives on the pulse's side. A half-wave is
// a 0, then n - 1 samples of the sine, rounded by adding a half and
// truncating.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace MainProgram_ns {

// Whether a pulse of n samples at sampleRate is drawn as silence: it is too
// long for a sine half-wave.
inline bool drawnAsSilence(std::uint32_t n, std::int32_t sampleRate);

// The length of the half-wave that keeps an edge: about a millisecond at
// sampleRate, and never less than 2 samples.
inline std::uint32_t edgeHalfWaveLength(std::int32_t sampleRate);

// Whether pulses at sampleRate end with the closing half-wave: when keeping
// edges, after a last pulse drawn as a sine half-wave.
bool closesWithHalfWave(const std::vector<std::uint32_t>& pulses, std::int32_t sampleRate,
                        bool keepsEdges);

// The samples the synthesis writes for pulses at sampleRate: the sum of the
// pulses, and when keeping edges the closing half-wave after a last pulse
// drawn as a sine half-wave.
std::uint64_t renderedSamples(const std::vector<std::uint32_t>& pulses, std::int32_t sampleRate,
                              bool keepsEdges);

// The level of a half-wave's peak, in percent of the full 127, as a
// machine's input that wants a lower level is given it.
inline constexpr std::uint32_t fullLevel = 100;
inline constexpr std::uint32_t lowestLevel = 1;

// How a tape is drawn: its rate, its rendering and its level.
struct Rendering {
  std::int32_t sampleRate = 0;      // samples per second
  bool keepEdges = false;           // the rendering that keeps every edge
  std::uint32_t level = fullLevel;  // the peak, lowestLevel to fullLevel percent of 127
};

// The sample on the other side of a stereo plug in opposition to sample:
// its negation, so that the two sides always add up to the rest level; the
// lowest value, -128, whose negation 8 bits do not hold, becomes the
// highest, 127. As WAV bytes v: 256 - v, and 255 for 0 (128 stays 128).
constexpr std::int8_t opposedSample(std::int8_t sample) {
  return sample == std::numeric_limits<std::int8_t>::min()
             ? std::numeric_limits<std::int8_t>::max()
             : static_cast<std::int8_t>(-sample);
}

// One pulse's samples, drawn in any pieces.
class PulseShape {
public:
  // A pulse of n samples on the positive side when positive, drawn as
  // rendering says.
  PulseShape(std::uint32_t n, bool positive, const Rendering& rendering);
  // The half-wave that closes a tape ending on a sine half-wave, when
  // keeping edges: edgeHalfWaveLength samples on the side positive says.
  static PulseShape closingHalfWave(bool positive, const Rendering& rendering);

  // The pulse's samples.
  std::uint32_t length() const { return samples; }

  // Hands sample i of the pulse to put, for each i from first up to, not
  // including, last (at most length()).
  template <class Put> void draw(std::uint32_t first, std::uint32_t last, Put&& put) const {
    // Copies of the shape: put writes bytes, which may alias any member, so
    // members would be read again after every sample.
    const double sineStep = step;
    const double height = peak;
    std::uint32_t i = first;
    const std::uint32_t waveEnd = last < wave ? last : wave;
    if (i == 0 && i < waveEnd) {
      put(std::int8_t{0});
      ++i;
    }
    if (positive) {
      for (; i < waveEnd; ++i) {
        const double v = std::sin(static_cast<double>(i) * sineStep);
        put(static_cast<std::int8_t>(height * v + half));
      }
    } else {
      for (; i < waveEnd; ++i) {
        const double v = std::sin(static_cast<double>(i) * sineStep);
        put(static_cast<std::int8_t>((-height * v - 1.0) - half));
      }
    }
    for (; i < last; ++i) {
      put(std::int8_t{0});
    }
  }

private:
  PulseShape(std::uint32_t length, std::uint32_t halfWave, bool onPositiveSide,
             std::uint32_t level);

  // Peak value of a half-wave at the full level.
  static constexpr double fullAmplitude = 127.0;
  // Added before truncating, so that truncation rounds.
  static constexpr double half = 0.5;

  std::uint32_t samples; // the pulse's length
  std::uint32_t wave;    // samples of it that are a half-wave, from its start
  bool positive;         // the half-wave's side
  double step;           // the sine's step per sample: pi over the half-wave's length
  double peak;           // the half-wave's peak: fullAmplitude at the level
};

// The rule's limits and the shapes' making, for the synthesis's every pulse:
// defined here so that it makes them without a call.

namespace pulse_drawing_detail {

// pi as the synthesis takes it: 7 units in the last place below the double
// nearest to pi. Samples near a rounding tie depend on it.
inline constexpr double pi = 3.14159265358979;
// Pulses longer than the sample rate divided by this are drawn as silence.
inline constexpr std::int64_t sineLengthDivisor = 220;
// The half-wave that keeps an edge lasts the sample rate divided by this.
inline constexpr std::int32_t edgeLengthDivisor = 1000;
// The shortest half-wave that keeps an edge: a 0 and one sample off it.
inline constexpr std::uint32_t shortestEdgeHalfWave = 2;

} // namespace pulse_drawing_detail

inline bool drawnAsSilence(std::uint32_t n, std::int32_t sampleRate) {
  return static_cast<std::int64_t>(n) > sampleRate / pulse_drawing_detail::sineLengthDivisor;
}

inline std::uint32_t edgeHalfWaveLength(std::int32_t sampleRate) {
  return std::max(pulse_drawing_detail::shortestEdgeHalfWave,
                  static_cast<std::uint32_t>(std::max(sampleRate / pulse_drawing_detail::edgeLengthDivisor, 0)));
}

inline PulseShape::PulseShape(std::uint32_t length, std::uint32_t halfWave, bool onPositiveSide,
                       std::uint32_t level)
    : samples(length), wave(halfWave), positive(onPositiveSide),
      step(halfWave == 0 ? 0.0 : pulse_drawing_detail::pi / static_cast<double>(halfWave)),
      // At the full level the peak is exactly 127, as it always was.
      peak(level >= fullLevel ? fullAmplitude
                              : fullAmplitude * static_cast<double>(level) /
                                    static_cast<double>(fullLevel)) {}

inline PulseShape::PulseShape(std::uint32_t n, bool onPositiveSide, const Rendering& rendering)
    : PulseShape(n,
                 !drawnAsSilence(n, rendering.sampleRate) ? n
                 : rendering.keepEdges ? std::min(n, edgeHalfWaveLength(rendering.sampleRate))
                                       : 0,
                 onPositiveSide, rendering.level) {}

} // namespace MainProgram_ns

#endif
