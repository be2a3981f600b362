// libFuzzer target: arbitrary bytes, written to a file, go through the CSW
// device exactly as a conversion uses it: open (which validates and scans),
// read every pulse, close. Any error must be one of the device's messages;
// a crash, a hang, a sanitizer report or a second pass that differs from
// the scan is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "csw/Csw_file_handler.h"
#include "sound/Sound_error.h"

namespace {

// Path of this process's input file, under the temporary folder.
const std::string& inputPath() {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/sinuvane-fuzz-csw-" +
           std::to_string(getpid()) + ".csw";
  }();
  return path;
}

// Replaces the input file with the bytes; false when that failed.
bool writeInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!writeInput(data, size)) {
    std::abort();
  }
  CSWSound csw;
  try {
    csw.openInputFile(inputPath());
    // The second pass must give what the scan found.
    std::uint32_t pulses = 0;
    std::uint32_t sum = 0;
    for (std::uint32_t pulse = csw.readPulse(); pulse != 0; pulse = csw.readPulse()) {
      ++pulses;
      sum += pulse;
      if (pulses > csw.pulsesScanned) {
        std::abort();
      }
    }
    if (pulses != csw.pulsesScanned || sum != static_cast<std::uint32_t>(csw.totalCount)) {
      std::abort();
    }
  } catch (const SoundError&) {
    // A refused file: the expected outcome for most inputs.
  }
  if (csw.closeFiles()) {
    std::abort();
  }
  return 0;
}
