#include "tape/Tape_file.h"

#include <array>
#include <utility>

#include "sound/Raw_file_handler.h"
#include "sound/Sound_file_errors.h"

namespace Tape_ns {

std::vector<std::uint8_t> readTapeFile(const std::string& name) {
  return readTapeFileClosing(name).bytes;
}

TapeFileBytes readTapeFileClosing(const std::string& name) {
  constexpr std::size_t chunkSize = 65536;
  SoundInputFile file;
  file.open(name);
  std::vector<std::uint8_t> bytes;
  std::array<char, chunkSize> chunk{};
  auto& stream = file.fileStream;
  while (stream.good()) {
    stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + stream.gcount());
  }
  // The end of the file sets the failure flag too; only a hard error fails.
  if (file.isBad()) {
    throwError(SoundFileError::fileReadingError);
  }
  const bool closed = file.close();
  return TapeFileBytes{std::move(bytes), !closed};
}

} // namespace Tape_ns
