#include "sound/File_replacement.h"

#include <windows.h>

#include "sound/Windows_error.h"

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) noexcept {
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING puts from in to's place in
  // one step, on the same volume; written through, so that the new name
  // does not stand for data still in the cache.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    error = lastWindowsError();
    return;
  }
  error.clear();
}
