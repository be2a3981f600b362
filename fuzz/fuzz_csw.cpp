// libFuzzer target. The CSW device: arbitrary bytes as a CSW file, opened, read twice and closed.
// The body is fuzz_harness::fuzzCswDevice, which the regression tests replay too; a
// broken promise is printed and aborts, so libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/Fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_harness::Verdict verdict = fuzz_harness::fuzzCswDevice(data, size);
  if (!verdict.ok()) {
    std::fprintf(stderr, "fault: %s\n", verdict.fault.c_str());
    std::abort();
  }
  return 0;
}
