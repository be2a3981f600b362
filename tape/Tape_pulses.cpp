#include "tape/Tape_pulses.h"

#include <algorithm>
#include <limits>

#include "tape/Tape_player.h"

namespace Tape_ns {

namespace {

constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

// a + b, or the largest number when that does not fit.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
  return b > largest - a ? largest : a + b;
}

} // namespace

std::uint64_t edgeSample(std::uint64_t time, std::uint64_t clockRate, std::uint64_t rate) {
  // A tape drawn at its own clock's rate: a tick is a sample, for any clock.
  if (rate == clockRate) {
    return time;
  }
  // time = whole * clockRate + part, so the sample is whole * rate plus the
  // rounded sample of part, whose products stay far inside 64 bits for any
  // clock and rate below 2^31.
  const std::uint64_t whole = time / clockRate;
  const std::uint64_t part = time % clockRate;
  if (rate != 0 && whole > (largest - rate) / rate) {
    return largest;
  }
  return whole * rate + (2 * part * rate + clockRate) / (2 * clockRate);
}

PulseBuilder::PulseBuilder(std::uint64_t clockRate, std::uint32_t rate, std::uint64_t maxSamples,
                           std::size_t maxPulses)
    : clock(clockRate), sampleRate(rate), limit(maxSamples), room(maxPulses) {}

void PulseBuilder::add(std::uint64_t duration, bool high, bool untimed) {
  if (duration == 0) {
    return;
  }
  if (runOpen && high != runHigh) {
    closeRun();
  }
  if (!runOpen) {
    runUntimed = untimed;
  }
  runOpen = true;
  runHigh = high;
  total = saturatingSum(total, duration);
}

void PulseBuilder::finish() {
  if (runOpen) {
    closeRun();
  }
}

void PulseBuilder::closeRun() {
  runOpen = false;
  const std::uint64_t run = total - runStart;
  runStart = total;
  shortest = shortest == 0 ? run : std::min(shortest, run);
  if (overflowed) {
    return;
  }
  const std::uint64_t edge = edgeSample(total, clock, sampleRate);
  if (edge > limit || total == largest) {
    overflowed = true;
    return;
  }
  // Edges never go back, and every pulse fits in 32 bits because the
  // whole tape does.
  const auto samples = static_cast<std::uint32_t>(edge - lastEdge);
  lastEdge = edge;
  if (samples == 0) {
    return;
  }
  if (pulseCount() == 0) {
    firstHigh = runHigh;
  } else if (runHigh == lastPulseHigh) {
    // The pulse between them came to no samples: the neighbours join.
    if (!counting) {
      list.back() += samples;
    }
    return;
  }
  lastPulseHigh = runHigh;
  if (counting) {
    ++counted;
    return;
  }
  if (list.size() == room) {
    full = true;
    overflowed = true;
    return;
  }
  if (runUntimed) {
    untimedList.push_back(list.size());
  }
  list.push_back(samples);
}

PulseRenderer::PulseRenderer(std::uint32_t rate, std::uint64_t maxSamples, std::size_t maxPulses)
    : chosenRate(rate), limit(maxSamples), room(maxPulses), ticksPerSecond(tStatesPerSecond),
      sampleRate(rate == atTheTapesClock ? static_cast<std::uint32_t>(tStatesPerSecond) : rate),
      builder(ticksPerSecond, sampleRate, limit, room) {}

void PulseRenderer::tapeClock(std::uint64_t clockTicks) {
  ticksPerSecond = clockTicks;
  // A clock drawn at its own rate is a sample rate: below 2^31.
  sampleRate = chosenRate == atTheTapesClock ? static_cast<std::uint32_t>(clockTicks) : chosenRate;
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
  const std::uint64_t now = builder.time();
  if (!timedBlocks.empty()) {
    timedBlocks.back().duration = now - timedBlocks.back().start;
  }
  timedBlocks.push_back(TimedBlock{block, now, 0, 0});
}

void PulseRenderer::event(const TapeEvent& tapeEvent) {
  switch (tapeEvent.level) {
  case Level::toggle:
    lineHigh = !lineHigh;
    break;
  case Level::low:
    lineHigh = false;
    break;
  case Level::high:
    lineHigh = true;
    break;
  }
  builder.add(tapeEvent.duration, lineHigh, tapeEvent.untimed);
  if (tapeEvent.stop) {
    // Where the tape stops: before the pause that stands for the stop.
    stopTimes.push_back(builder.time());
    if (!timedBlocks.empty()) {
      ++timedBlocks.back().stops;
    }
  }
  if (tapeEvent.stop && tapeEvent.duration == 0) {
    // The stop's pause: it finishes the last edge when it begins high.
    const std::uint64_t stopPause = ticksInMs(stopPauseMs, ticksPerSecond);
    const std::uint64_t finish = lineHigh ? ticksInMs(edgeFinishMs, ticksPerSecond) : 0;
    builder.add(finish, true, true);
    builder.add(stopPause - finish, false, true);
    lineHigh = false;
  }
}

void PulseRenderer::finish() {
  builder.finish();
  if (!timedBlocks.empty()) {
    timedBlocks.back().duration = builder.time() - timedBlocks.back().start;
  }
}

} // namespace Tape_ns
