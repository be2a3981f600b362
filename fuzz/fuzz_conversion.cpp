// libFuzzer target. A whole conversion of arbitrary bytes as a CSW file through the driver.
// The body is fuzz_harness::fuzzConversion, which the regression tests replay too; a
// broken promise is printed and aborts, so libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/Fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_harness::Verdict verdict = fuzz_harness::fuzzConversion(data, size);
  if (!verdict.ok()) {
    std::fprintf(stderr, "fault: %s\n", verdict.fault.c_str());
    std::abort();
  }
  return 0;
}
