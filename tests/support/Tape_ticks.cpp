/*
 * Collects what a tape reader sends as plain values, and builds pulse lists in ticks to compare
 * with them. ticksOf lends a recorder to the reader, finishes it and copies its results out.
 * PulseList's add, join and repeat return the list itself, so calls can be chained.
 */
#include "tests/support/Tape_ticks.h"

#include <limits>
#include <numeric>

namespace test_support {

namespace {

// The rule at one sample a tick, keeping the facts and warnings too.
class TickRecorder : public Tape_ns::PulseRenderer {
public:
  TickRecorder() : PulseRenderer(atTheTapesClock, std::numeric_limits<std::uint64_t>::max()) {}
  void field(const Tape_ns::TapeField& tapeField) override { fields.push_back(tapeField); }
  void warning(const std::string& text) override { warnings.push_back(text); }

  std::vector<Tape_ns::TapeField> fields;
  std::vector<std::string> warnings;
};

} // namespace

TapeTicks ticksOf(const std::function<void(Tape_ns::TapeEventSink&)>& read) {
  TickRecorder recorder;
  read(recorder);
  // The results are taken only after finish(). If read throws, the exception passes through and
  // nothing is returned.
  recorder.finish();
  TapeTicks ticks;
  ticks.clock = recorder.clock();
  ticks.pulses = recorder.pulses();
  ticks.startsHigh = recorder.startsHigh();
  ticks.total = recorder.time();
  ticks.blocks = recorder.blocks();
  ticks.fields = recorder.fields;
  ticks.warnings = recorder.warnings;
  return ticks;
}

PulseList& PulseList::add(std::uint32_t ticks) {
  list.push_back(ticks);
  return *this;
}

PulseList& PulseList::join(std::uint32_t ticks) {
  if (list.empty()) {
    return add(ticks);
  }
  // Lengthens the last pulse instead of starting one: add(5).join(3) leaves a single 8.
  list.back() += ticks;
  return *this;
}

PulseList& PulseList::repeat(const std::vector<std::uint32_t>& pattern, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    list.insert(list.end(), pattern.begin(), pattern.end());
  }
  return *this;
}

std::uint64_t PulseList::total() const {
  // The 64-bit start value sets the type of the sum, so it can pass the 32-bit range of the
  // entries.
  return std::accumulate(list.begin(), list.end(), std::uint64_t{0});
}

} // namespace test_support
