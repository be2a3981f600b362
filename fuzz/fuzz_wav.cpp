// Fuzz target of the WAV reader: arbitrary bytes, written to a file, are
// opened as a WAV input; an accepted input is read to its end, rewound and
// copied (header and samples) to an output file. Any refusal must be one of
// the device's errors; a crash, a hang or a sanitizer report is a finding.
// An accepted input whose data chunk ends the file must be copied unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/Sound_error.h"
#include "wav/Wave_file_handler.h"

namespace {

// A folder of this process's own for the input and the output file.
const std::filesystem::path& workFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-wav-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Removes the work folder when the process ends.
void removeWorkFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(workFolder(), ignored);
}

// The whole content of a file.
std::vector<std::uint8_t> contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool cleanUpRegistered = std::atexit(removeWorkFolder) == 0;
  (void)cleanUpRegistered;
  const std::string input = (workFolder() / "input.wav").string();
  const std::string output = (workFolder() / "output.wav").string();
  {
    std::ofstream file(input, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  WAVSound device;
  bool copiedInFull = false;
  try {
    device.openInputFile(input);
    // Every readSample takes one byte, so both loops end within the file.
    while (!device.atDataEnd() && !device.endReached()) {
      device.readSample();
      device.percentProcessed();
    }
    device.rewind();
    device.openOutputFile(output);
    device.writeHeaderFromInput();
    while (!device.atDataEnd() && !device.endReached()) {
      device.writeSample(device.readSample());
    }
    copiedInFull = device.atDataEnd();
  } catch (const SoundError&) {
    // A refused input: the device must still close cleanly below.
  }
  const bool dataEndsTheFile = copiedInFull && static_cast<std::size_t>(device.dataEnd) == size;
  if (device.closeFiles()) {
    std::abort();
  }
  if (dataEndsTheFile && contentOf(output) != std::vector<std::uint8_t>(data, data + size)) {
    // Nothing follows the samples: the copy must be the input itself.
    std::abort();
  }
  return 0;
}
