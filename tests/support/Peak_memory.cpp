#include "tests/support/Peak_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace test_support {

namespace {

// Bytes of the kilobyte the kernel counts in.
constexpr std::uint64_t bytesPerKilobyte = 1024;

// A field of a /proc file that the kernel gives in kB, in bytes; 0 when absent.
std::uint64_t kilobyteField(const char* file, const std::string& field) {
  std::ifstream status(file);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10) * bytesPerKilobyte;
    }
  }
  return 0;
}

} // namespace

std::uint64_t peakResidentBytes() { return kilobyteField("/proc/self/status", "VmHWM"); }

bool resetPeakResident() {
  // "5" asks the kernel to reset the peak resident size.
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.close();
  return !clearRefs.fail();
}

std::uint64_t availableMemoryBytes() { return kilobyteField("/proc/meminfo", "MemAvailable"); }

} // namespace test_support
