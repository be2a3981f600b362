#ifndef SINUVANE_TESTS_SUPPORT_PEAK_MEMORY_H
#define SINUVANE_TESTS_SUPPORT_PEAK_MEMORY_H

// The peak resident memory of this process, as Linux reports it, for tests
// and benchmarks that bound what an operation holds. Free of any test
// framework.

#include <cstdint>

namespace test_support {

// The peak resident memory of this process in bytes (VmHWM); 0 when the
// system does not say.
std::uint64_t peakResidentBytes();

// Starts the peak afresh from what is resident now; false when the system
// does not allow it.
bool resetPeakResident();

// The memory the system could still give without swapping, in bytes
// (MemAvailable); 0 when it does not say.
std::uint64_t availableMemoryBytes();

} // namespace test_support

#endif
