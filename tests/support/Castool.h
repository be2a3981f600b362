#ifndef SINUVANE_TESTS_SUPPORT_CASTOOL_H
#define SINUVANE_TESTS_SUPPORT_CASTOOL_H

// The cross-check of the tape readers with MAME's castool (Debian's
// mame-tools, a third-party test tool), which converts a tape image into a
// 16-bit WAV file of square waves: a negative sample is the low level, a
// positive one the high level, a sample of 0 silence.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// Whether castool can be run.
bool castoolInstalled();

// A stretch of castool's signal: its samples and its level (-1 low, 0
// silence, 1 high).
using CastoolStretch = std::pair<std::uint64_t, int>;

// What castool wrote for a tape.
struct CastoolSignal {
  std::uint32_t rate = 0;                // samples per second
  std::vector<CastoolStretch> stretches; // equal levels merged
};

// castool's signal for the tape, a file of the given extension (".uef")
// converted as format ("bbc"); nothing when castool refuses it.
std::optional<CastoolSignal> castoolSignal(const Bytes& tape, std::string_view extension,
                                           std::string_view format);

} // namespace test_support

#endif
