/*
 * Generates a tape's samples on demand by walking the pulse list with a cursor: the next sample,
 * the pulse holding it and that pulse's start. Both seek and draw move the cursor and must keep
 * its three parts in step. Shapes are rebuilt from the list whenever needed.
 */
#include "playback/Tape_samples.h"

#include <algorithm>

namespace Playback_ns {

TapeSamples::TapeSamples(const std::vector<std::uint32_t>& pulses, bool firstPositive,
                         const MainProgram_ns::Rendering& rendering)
    : list(pulses), startsPositive(firstPositive), drawing(rendering),
      // The closing half-wave is one shape more, after the last pulse.
      shapes(pulses.size() +
             (MainProgram_ns::closesWithHalfWave(pulses, rendering.sampleRate, rendering.keepEdges)
                  ? 1
                  : 0)),
      total(MainProgram_ns::renderedSamples(pulses, rendering.sampleRate, rendering.keepEdges)) {}

MainProgram_ns::PulseShape TapeSamples::shapeOf(std::size_t index) const {
  // Sides alternate from the first pulse's.
  const bool positive = startsPositive == (index % 2 == 0);
  if (index < list.size()) {
    return MainProgram_ns::PulseShape(list[index], positive, drawing);
  }
  return MainProgram_ns::PulseShape::closingHalfWave(positive, drawing);
}

void TapeSamples::seek(std::uint64_t sample) {
  sample = std::min(sample, total);
  // Only the current pulse's start is known, so going back before it means walking again from the
  // first pulse.
  if (sample < pulseStart) {
    pulse = 0;
    pulseStart = 0;
  }
  // With lengths 10 and 20, sample 15 stops at pulse 1, start 10; sample 10 also belongs to pulse
  // 1.
  for (; pulse < shapes; ++pulse) {
    const std::uint32_t length = shapeOf(pulse).length();
    if (pulseStart + length > sample) {
      break;
    }
    pulseStart += length;
  }
  at = sample;
}

std::size_t TapeSamples::draw(std::span<std::int8_t> out) {
  std::size_t drawn = 0;
  while (drawn < out.size() && pulse < shapes) {
    const MainProgram_ns::PulseShape shape = shapeOf(pulse);
    const auto first = static_cast<std::uint32_t>(at - pulseStart);
    const std::uint64_t wanted = out.size() - drawn;
    // With those lengths, five samples from 8 take 8 to 10 of pulse 0, then 0 to 3 of pulse 1.
    const auto last =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(shape.length(), first + wanted));
    shape.draw(first, last, [&](std::int8_t sample) { out[drawn++] = sample; });
    at = pulseStart + last;
    if (last == shape.length()) {
      pulseStart += shape.length();
      ++pulse;
    }
  }
  return drawn;
}

} // namespace Playback_ns
