#ifndef SINUVANE_PLAYBACK_TAPE_SAMPLES_H
#define SINUVANE_PLAYBACK_TAPE_SAMPLES_H

// The samples of a loaded tape, exactly those a conversion with the same
// rendering writes, drawn from the pulse list as they are asked for: the
// tape deck never holds more of them than it asks for at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/Pulse_drawing.h"

namespace Playback_ns {

class TapeSamples {
public:
  // The samples of pulses, which must outlive the object, the first on the
  // positive side when firstPositive, drawn as rendering says.
  TapeSamples(const std::vector<std::uint32_t>& pulses, bool firstPositive,
              const MainProgram_ns::Rendering& rendering);

  // Every sample of the tape: the pulses and, keeping edges, the closing
  // half-wave after a last sine half-wave.
  std::uint64_t length() const { return total; }
  // The next sample draw gives.
  std::uint64_t position() const { return at; }
  // Makes sample the next one drawn (the end at most).
  void seek(std::uint64_t sample);
  // Draws the next samples into out, as many as it holds or the tape has
  // left; returns how many.
  std::size_t draw(std::span<std::int8_t> out);

private:
  // The shape of the pulse at index pulse (the closing half-wave past the
  // last pulse).
  MainProgram_ns::PulseShape shapeOf(std::size_t pulse) const;

  const std::vector<std::uint32_t>& list; // the pulses
  bool startsPositive;                     // the first pulse's side
  MainProgram_ns::Rendering drawing;       // rate and rendering
  std::size_t shapes;                      // the pulses, and one more for a closing half-wave
  std::uint64_t total;                     // every sample
  std::uint64_t at = 0;                    // the next sample
  std::size_t pulse = 0;                   // the pulse holding it
  std::uint64_t pulseStart = 0;            // that pulse's first sample
};

} // namespace Playback_ns

#endif
