// libFuzzer target around one harness, named at compile time by
// SINUVANE_FUZZ_HARNESS (fuzzCswDevice, fuzzWavDevice, fuzzConversion, ...)
// and declared in SINUVANE_FUZZ_HARNESS_HEADER (cmake/Fuzz_target.cmake):
// the regression tests replay the same harnesses. A broken promise is
// printed and aborts, so libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef SINUVANE_FUZZ_HARNESS
#error "SINUVANE_FUZZ_HARNESS names the harness this target runs"
#endif
#ifndef SINUVANE_FUZZ_HARNESS_HEADER
#error "SINUVANE_FUZZ_HARNESS_HEADER names the header that declares it"
#endif

#include SINUVANE_FUZZ_HARNESS_HEADER

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_harness::Verdict verdict = fuzz_harness::SINUVANE_FUZZ_HARNESS(data, size);
  if (!verdict.ok()) {
    std::fprintf(stderr, "fault: %s\n", verdict.fault.c_str());
    std::abort();
  }
  return 0;
}
