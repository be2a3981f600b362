#ifndef SINUVANE_TAPE_TAPE_PULSES_H
#define SINUVANE_TAPE_TAPE_PULSES_H

// The one rule from time to samples, for every tape format: runs of the
// same level merge first and stretches of no time vanish; then the running
// total is rounded, not each pulse. With T_k the sum of the first k runs in
// units of a clock of clockRate per second, the k-th edge falls on sample
// floor((2 * T_k * rate + clockRate) / (2 * clockRate)), and a pulse is the
// difference of two edges. A pulse of no samples vanishes, and its
// neighbours join. Every edge so stays within half a sample of its time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "tape/Tape_events.h"
#include "tape/Tape_player.h"

namespace Tape_ns {

// The sample on which an edge falls that lies time units of a clock of
// clockRate per second into the tape, at rate samples per second: the
// nearest sample, a tie going to the later one. Exact for every time;
// saturates at the largest number when the sample does not fit in 64 bits.
std::uint64_t edgeSample(std::uint64_t time, std::uint64_t clockRate, std::uint64_t rate);

// Builds a pulse list in samples from runs of one level timed on a clock.
class PulseBuilder {
public:
  // Pulses at rate samples per second from time on a clock of clockRate per
  // second; a tape whose edges pass maxSamples is too long, and every run
  // after that point is ignored, as is every pulse past maxPulses.
  PulseBuilder(std::uint64_t clockRate, std::uint32_t rate, std::uint64_t maxSamples,
               std::size_t maxPulses = std::numeric_limits<std::size_t>::max());

  // From now on pulses are counted, not kept: for a tape whose pulses are
  // known not to fit, whose count the refusal then gives. Those kept so
  // far are counted and let go.
  void countOnly() {
    counted = list.size();
    counting = true;
    std::vector<std::uint32_t>().swap(list);
    std::vector<std::size_t>().swap(untimedList);
  }
  // Makes room for count pulses.
  void reserve(std::size_t count) { list.reserve(count); }

  // A stretch of duration clock units at one level; it joins the run before
  // it when the level is the same. A stretch of no time changes nothing. A
  // run that an untimed stretch begins is an untimed pulse.
  void add(std::uint64_t duration, bool high, bool untimed = false);
  // Closes the last run: its end is the last edge.
  void finish();

  // The pulses so far, each at least one sample, levels alternating.
  const std::vector<std::uint32_t>& pulses() const { return list; }
  // Hands the pulses over, leaving none.
  std::vector<std::uint32_t> takePulses() { return std::move(list); }
  // Whether the first pulse is high; false for an empty list.
  bool startsHigh() const { return firstHigh; }
  // Whether the tape's edges passed maxSamples.
  bool tooLong() const { return overflowed; }
  // Whether the tape has more pulses than maxPulses, or pulses were only
  // counted.
  bool outOfRoom() const { return full || counting; }
  // The pulses of the tape so far, kept or only counted; out of room, the
  // pulse that did not fit counts too.
  std::size_t pulseCount() const {
    return counting ? counted : list.size() + (full ? 1 : 0);
  }
  // The clock units added so far.
  std::uint64_t time() const { return total; }
  // The samples of the pulses so far: the sum of the list.
  std::uint64_t samples() const { return lastEdge; }
  // The clock units of the shortest run closed so far, a pulse of the tape
  // before it is drawn (it may come to no samples); 0 before the first.
  std::uint64_t shortestRun() const { return shortest; }
  // The indices in the list of the pulses that no loader times (begun by an
  // untimed stretch: a pause, a tail), in order.
  const std::vector<std::size_t>& untimedPulses() const { return untimedList; }

private:
  // Ends the open run at the running total: one edge.
  void closeRun();

  std::uint64_t clock;             // clock units per second
  std::uint32_t sampleRate;        // samples per second
  std::uint64_t limit;             // the most samples the tape may reach
  std::size_t room;                // the most pulses the list may hold
  std::uint64_t total = 0;         // clock units of every stretch added
  std::uint64_t lastEdge = 0;      // sample of the last edge placed
  std::uint64_t runStart = 0;      // clock units before the open run
  std::uint64_t shortest = 0;      // clock units of the shortest run; 0: none yet
  bool runOpen = false;            // a run has begun and has no edge yet
  bool runHigh = false;            // the level of the open run
  bool runUntimed = false;         // an untimed stretch began the open run
  bool lastPulseHigh = false;      // the level of the list's last pulse
  bool firstHigh = false;          // the level of the list's first pulse
  bool overflowed = false;         // the tape passed limit
  bool full = false;               // the tape has more pulses than room
  bool counting = false;           // pulses are counted, not kept
  std::size_t counted = 0;         // the pulses counted
  std::vector<std::uint32_t> list; // the pulses in samples
  std::vector<std::size_t> untimedList; // indices of the untimed pulses
};

// Where a block of the tape lies in time.
struct TimedBlock {
  TapeBlock block;            // the block as its reader announced it
  std::uint64_t start = 0;    // ticks of the tape's clock before it
  std::uint64_t duration = 0; // its ticks
  std::size_t stops = 0;      // stops of the tape inside it
};

// A tape reader's sink: draws its events into the pulse list at one rate
// and keeps where each block lies and where the tape stops.
class PulseRenderer : public TapeEventSink {
public:
  // The rate that draws a tape at its own clock's rate (a CSW file's).
  static constexpr std::uint32_t atTheTapesClock = 0;

  // Pulses at rate samples per second (atTheTapesClock: one sample a tick);
  // edges past maxSamples make the tape too long, and more pulses than
  // maxPulses leave it out of room. The clock is the T-states of 3.5 MHz
  // until the reader names another.
  PulseRenderer(std::uint32_t rate, std::uint64_t maxSamples,
                std::size_t maxPulses = std::numeric_limits<std::size_t>::max());

  void tapeClock(std::uint64_t ticksPerSecond) override;
  void expectPulses(std::uint64_t count) override;
  void blockStart(const TapeBlock& block) override;
  // Final: its callers that hold a renderer call it directly.
  void event(const TapeEvent& tapeEvent) final;
  // Call once the reader is done: places the last edge.
  void finish();

  // The pulse list, each pulse at least one sample.
  const std::vector<std::uint32_t>& pulses() const { return builder.pulses(); }
  // Hands the pulse list over, leaving none.
  std::vector<std::uint32_t> takePulses() { return builder.takePulses(); }
  // The indices of the pulses no loader times, in order.
  const std::vector<std::size_t>& untimedPulses() const { return builder.untimedPulses(); }
  // Whether the first pulse is high, drawn as the positive half-wave.
  bool startsHigh() const { return builder.startsHigh(); }
  // Whether the tape's edges passed maxSamples.
  bool tooLong() const { return builder.tooLong(); }
  // Whether the tape has more pulses than maxPulses.
  bool outOfRoom() const { return builder.outOfRoom(); }
  // The pulses of the tape, kept or, out of room, counted.
  std::size_t pulseCount() const { return builder.pulseCount(); }
  // The samples of the whole tape.
  std::uint64_t samples() const { return builder.samples(); }
  // The ticks of the whole tape.
  std::uint64_t time() const { return builder.time(); }
  // The ticks of the tape's shortest pulse; 0 when it has none.
  std::uint64_t shortestPulse() const { return builder.shortestRun(); }
  // The tape's clock in ticks per second.
  std::uint64_t clock() const { return ticksPerSecond; }
  // Samples per second of the pulses.
  std::uint32_t rate() const { return sampleRate; }
  // Every block, in the order played, with its place in time.
  const std::vector<TimedBlock>& blocks() const { return timedBlocks; }
  // Ticks into the tape at which it stops (where the pause that stands
  // for a stop begins), in order.
  const std::vector<std::uint64_t>& stops() const { return stopTimes; }

private:
  std::uint32_t chosenRate;             // the rate asked for, or atTheTapesClock
  std::uint64_t limit;                  // the most samples the tape may reach
  std::size_t room;                     // the most pulses the list may hold
  std::uint64_t ticksPerSecond;         // the tape's clock
  std::uint32_t sampleRate;             // samples per second of the pulses
  PulseBuilder builder;                 // the rule
  bool lineHigh = false;                // level of the last stretch; the line starts low
  std::vector<TimedBlock> timedBlocks;  // the blocks so far
  std::vector<std::uint64_t> stopTimes; // where the tape stops
};

// The hot paths of the rule, every stretch of every tape: defined here so
// that the reader's sinks call them without a call of their own.

namespace pulse_rule_detail {
inline constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
// a + b, or the largest number when that does not fit.
inline std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
  return b > largest - a ? largest : a + b;
}
} // namespace pulse_rule_detail

inline std::uint64_t edgeSample(std::uint64_t time, std::uint64_t clockRate, std::uint64_t rate) {
  // A tape drawn at its own clock's rate: a tick is a sample, for any clock.
  if (rate == clockRate) {
    return time;
  }
  // time = whole * clockRate + part, so the sample is whole * rate plus the
  // rounded sample of part, whose products stay far inside 64 bits for any
  // clock and rate below 2^31.
  const std::uint64_t whole = time / clockRate;
  const std::uint64_t part = time % clockRate;
  if (rate != 0 && whole > (pulse_rule_detail::largest - rate) / rate) {
    return pulse_rule_detail::largest;
  }
  return whole * rate + (2 * part * rate + clockRate) / (2 * clockRate);
}

inline void PulseBuilder::add(std::uint64_t duration, bool high, bool untimed) {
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
  total = pulse_rule_detail::saturatingSum(total, duration);
}

inline void PulseBuilder::closeRun() {
  runOpen = false;
  const std::uint64_t run = total - runStart;
  runStart = total;
  shortest = shortest == 0 ? run : std::min(shortest, run);
  if (overflowed) {
    return;
  }
  const std::uint64_t edge = edgeSample(total, clock, sampleRate);
  if (edge > limit || total == pulse_rule_detail::largest) {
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

inline void PulseRenderer::event(const TapeEvent& tapeEvent) {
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

} // namespace Tape_ns

#endif
