#ifndef SINUVANE_TESTS_SUPPORT_TAPE_TO_PULSES_H
#define SINUVANE_TESTS_SUPPORT_TAPE_TO_PULSES_H

// The cross-check of the tape readers with Debian's tape2pulses
// (fuse-emulator-utils, a third-party test tool), which prints the pulses of
// a TAP, TZX or PZX file, one "T : level" a line. Where it and the readers
// differ by design, the comparison of edge times allows for it:
// - on TAP and TZX its line starts high: edge times do not depend on the
//   level a stretch has;
// - its pauses have no 1 ms rule: each pause is an edge and then one level
//   to the next pulse, which makes another edge. Its edges at the end of a
//   pause are left out, and the edge of the reader's first millisecond is
//   taken at the start of its pause;
// - it adds no final 1 ms to a tape that does not end on a pause: the
//   tape's end is compared only where it ends a pulse of tape2pulses, and
//   there the reader's final pause makes an edge.
// PZX states its levels and pauses, so there the stretches themselves are
// compared.

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "tape/Tape_events.h"
#include "tests/support/Bytes.h"

namespace test_support {

// A stretch of one level: its T-states and its level (1 high, 0 low).
using LevelStretch = std::pair<std::uint64_t, int>;

// Whether tape2pulses can be run.
bool tapeToPulsesInstalled();

// The stretches tape2pulses prints for the tape, a file of the given
// extension (".tap", ".tzx", ".pzx"), with equal levels merged and
// stretches of no time left out; empty, with a test failure, when it fails.
std::vector<LevelStretch> tapeToPulses(const Bytes& tape, std::string_view extension);

// The stretches of a reader's events, merged in the same way.
std::vector<LevelStretch> stretchesOf(const std::vector<Tape_ns::TapeEvent>& events);

// The edge times of a reader's events, as compared with tape2pulses.
std::set<std::uint64_t> readerEdges(const std::vector<Tape_ns::TapeEvent>& events);

// The edge times of tape2pulses' stretches, as compared with a reader's.
std::set<std::uint64_t> toolEdges(const std::vector<LevelStretch>& stretches);

} // namespace test_support

#endif
