#include "tape/Tape_file.h"

#include <array>
#include <iostream>
#include <utility>

#include "sound/Raw_file_handler.h"
#include "sound/Sound_file_errors.h"

namespace Tape_ns {

std::vector<std::uint8_t> readTapeFile(const std::string& name) {
  return readTapeFileClosing(name).bytes;
}

TapeFileBytes readTapeFileClosing(const std::string& name) {
  constexpr std::int32_t chunkSize = 65536;
  SoundInputFile file;
  if (namesStandardInput(name)) {
    // Read straight from the buffer, as the stream's own reads would.
    file.openOn(*std::cin.rdbuf());
  } else {
    file.open(name);
  }
  std::vector<std::uint8_t> bytes;
  std::array<char, chunkSize> chunk{};
  while (!file.failed()) {
    const std::int32_t got = file.readBlock(chunk.data(), chunkSize);
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  // The end of the file sets the failure flag too; only a hard error fails.
  if (file.isBad()) {
    throwError(SoundFileError::fileReadingError);
  }
  const bool closed = file.close();
  return TapeFileBytes{std::move(bytes), !closed};
}

} // namespace Tape_ns
