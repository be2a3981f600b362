#ifndef SINUVANE_TESTS_SUPPORT_CASTOOL_H
#define SINUVANE_TESTS_SUPPORT_CASTOOL_H

// The cross-check of the tape readers with MAME's castool (Debian's
// mame-tools, a third-party test tool), which converts a tape image into a
// 16-bit WAV file of its own square waves: `castool convert FORMAT in out`.
// Its signal is read back as runs of one sign (negative, zero, positive),
// from which a test decodes what castool played.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// Whether castool can be run.
bool castoolInstalled();

// A run of samples of one sign: -1, 0 or 1, and how many.
struct SignRun {
  int sign = 0;
  std::uint64_t samples = 0;
  bool operator==(const SignRun&) const = default;
};

// What castool wrote for a tape.
struct CastoolWave {
  bool converted = false;    // castool ended with status 0 and wrote a WAV file
  std::uint32_t rate = 0;    // its sample rate
  std::uint64_t samples = 0; // its length in samples
  std::vector<SignRun> runs; // its signal, run by run
};

// Converts the tape, a file with the given extension (".p", ".cas"), with
// `castool convert format`.
CastoolWave castoolConvert(std::string_view format, const Bytes& tape, std::string_view extension);

} // namespace test_support

#endif
