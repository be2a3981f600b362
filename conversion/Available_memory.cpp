#include "conversion/Available_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The file in which this system tells its memory figures, one a line:
// "Name:   value kB".
constexpr const char* memoryFigures = "/proc/meminfo";
// Bytes of the unit the figures are given in.
constexpr std::uint64_t bytesPerKibibyte = 1024;

} // namespace

std::optional<std::uint64_t> systemAvailableMemory() {
  std::ifstream figures(memoryFigures);
  std::optional<std::uint64_t> available;
  std::optional<std::uint64_t> freeSwap;
  for (std::string line; std::getline(figures, line);) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t kibibytes = 0;
    if (!(fields >> name >> kibibytes)) {
      continue;
    }
    if (name == "MemAvailable:") {
      available = kibibytes * bytesPerKibibyte;
    } else if (name == "SwapFree:") {
      freeSwap = kibibytes * bytesPerKibibyte;
    }
  }
  if (!available) {
    return std::nullopt;
  }
  return *available + freeSwap.value_or(0);
}
