// libFuzzer target around one harness of fuzz/Fuzz_harness.h, named at
// compile time by SINUVANE_FUZZ_HARNESS (fuzzCswDevice, fuzzWavDevice,
// fuzzConversion, fuzzTapReader or fuzzPzxReader): the regression tests replay the same harnesses. A broken
// promise is printed and aborts, so libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/Fuzz_harness.h"

#ifndef SINUVANE_FUZZ_HARNESS
#error "SINUVANE_FUZZ_HARNESS names the harness this target runs"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_harness::Verdict verdict = fuzz_harness::SINUVANE_FUZZ_HARNESS(data, size);
  if (!verdict.ok()) {
    std::fprintf(stderr, "fault: %s\n", verdict.fault.c_str());
    std::abort();
  }
  return 0;
}
