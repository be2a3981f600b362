#ifndef SINUVANE_TESTS_SUPPORT_TAPE_TICKS_H
#define SINUVANE_TESTS_SUPPORT_TAPE_TICKS_H

// A tape reader's tape in ticks of its own clock: the pulses the one rule
// makes of its events at one sample a tick (so neighbours of one level
// merged, nothing rounded), with the blocks, facts and warnings it gave;
// and pulse lists in ticks written out as a tape format's rules state them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tape/Tape_events.h"
#include "tape/Tape_pulses.h"

namespace test_support {

// What a reader played, in ticks of its clock.
struct TapeTicks {
  std::uint64_t clock = 0;                 // the clock it named
  std::vector<std::uint32_t> pulses;       // the merged pulses, levels alternating
  bool startsHigh = false;                 // the first pulse is high
  std::uint64_t total = 0;                 // ticks of the whole tape
  std::vector<Tape_ns::TimedBlock> blocks; // the blocks, with their ticks
  std::vector<Tape_ns::TapeField> fields;  // the facts it logged
  std::vector<std::string> warnings;       // what it found odd
};

// Plays read into a rule at one sample a tick.
TapeTicks ticksOf(const std::function<void(Tape_ns::TapeEventSink&)>& read);

// A pulse list in ticks, levels alternating from low, written out piece by
// piece.
class PulseList {
public:
  // One pulse of ticks; a pulse that follows at the same level is written
  // as one longer pulse by joining it (join).
  PulseList& add(std::uint32_t ticks);
  // ticks more of the level of the last pulse.
  PulseList& join(std::uint32_t ticks);
  // pattern, count times.
  PulseList& repeat(const std::vector<std::uint32_t>& pattern, std::uint64_t count);

  // The pulses.
  const std::vector<std::uint32_t>& pulses() const { return list; }
  // Their sum.
  std::uint64_t total() const;

private:
  std::vector<std::uint32_t> list;
};

} // namespace test_support

#endif
