#ifndef SINUVANE_TAPE_TAPE_FILE_H
#define SINUVANE_TAPE_TAPE_FILE_H

// Tape images are small (kilobytes, rarely a few megabytes): their readers
// take the whole file as bytes and check every field against its end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tape_ns {

// The name under which a tape is read from standard input, as command
// lines name it.
inline constexpr std::string_view standardInputName = "-";

// Whether name is standardInputName: the tape comes from standard input,
// and there is no file of that name.
inline bool namesStandardInput(std::string_view name) { return name == standardInputName; }

// The whole content of the named file, or of standard input for
// standardInputName (in binary, as the program has made it). Throws "Could
// not open <name>" when it cannot be opened (a folder included) and "File
// reading error" when a read fails. Reads to the end without seeking, so a
// pipe reads as a file.
std::vector<std::uint8_t> readTapeFile(const std::string& name);

// A file's content and whether its close left the stream in error.
struct TapeFileBytes {
  std::vector<std::uint8_t> bytes; // the whole content
  bool closeFailed = false;        // the close failed
};

// readTapeFile, with the close's result.
TapeFileBytes readTapeFileClosing(const std::string& name);

} // namespace Tape_ns

#endif
