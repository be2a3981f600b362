/*
 * Feeds a reader's stretches to a builder that draws them as sample pulses, and times blocks by
 * that builder's running total. The clock comes first, then the expected count, then blocks and
 * events; finish closes what is still open.
 */
#include "tape/Tape_pulses.h"

#include <algorithm>
#include <limits>

#include "tape/Tape_player.h"

namespace Tape_ns {



PulseBuilder::PulseBuilder(std::uint64_t clockRate, std::uint32_t rate, std::uint64_t maxSamples,
                           std::size_t maxPulses)
    : clock(clockRate), sampleRate(rate), limit(maxSamples), room(maxPulses) {}


void PulseBuilder::finish() {
  // A tape with no stretches, or a second call, places no edge.
  if (runOpen) {
    closeRun();
  }
}


// The builder copies the members before it, so it must stay declared after them.
PulseRenderer::PulseRenderer(std::uint32_t rate, std::uint64_t maxSamples, std::size_t maxPulses)
    : chosenRate(rate), limit(maxSamples), room(maxPulses), ticksPerSecond(tStatesPerSecond),
      sampleRate(rate == atTheTapesClock ? static_cast<std::uint32_t>(tStatesPerSecond) : rate),
      builder(ticksPerSecond, sampleRate, limit, room) {}

void PulseRenderer::tapeClock(std::uint64_t clockTicks) {
  ticksPerSecond = clockTicks;
  // A clock drawn at its own rate is a sample rate: below 2^31.
  sampleRate = chosenRate == atTheTapesClock ? static_cast<std::uint32_t>(clockTicks) : chosenRate;
  // Starts empty: earlier pulses, reserved room and counting mode are lost.
  builder = PulseBuilder(ticksPerSecond, sampleRate, limit, room);
}

void PulseRenderer::expectPulses(std::uint64_t count) {
  if (count > room) {
    builder.countOnly();
  } else {
    builder.reserve(static_cast<std::size_t>(count));
  }
}

void PulseRenderer::blockStart(const TapeBlock& block) {
  // Includes the open run, so a level held across the boundary is split between both blocks:
  // starts at 0 and 5000 give the first 5000 ticks.
  const std::uint64_t now = builder.time();
  if (!timedBlocks.empty()) {
    timedBlocks.back().duration = now - timedBlocks.back().start;
  }
  timedBlocks.push_back(TimedBlock{block, now, 0, 0});
}


void PulseRenderer::finish() {
  builder.finish();
  if (!timedBlocks.empty()) {
    timedBlocks.back().duration = builder.time() - timedBlocks.back().start;
  }
}

} // namespace Tape_ns
