#include "sound/File_replacement.h"

#include <windows.h>

#include "sound/Windows_error.h"

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) noexcept {
  // A read-only file refuses to be replaced: it loses the attribute just
  // before, gets it back when the move fails, and the new file takes it
  // once in place.
  const DWORD old = GetFileAttributesW(to.c_str());
  const bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                        (old & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && SetFileAttributesW(to.c_str(), old & ~DWORD{FILE_ATTRIBUTE_READONLY}) == 0) {
    error = lastWindowsError();
    return;
  }
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING puts from in to's place in
  // one step, on the same volume; written through, so that the new name
  // does not stand for data still in the cache.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    error = lastWindowsError();
    if (readOnly) {
      SetFileAttributesW(to.c_str(), old);
    }
    return;
  }
  error.clear();
  if (readOnly) {
    const DWORD placed = GetFileAttributesW(to.c_str());
    if (placed != INVALID_FILE_ATTRIBUTES) {
      // A refusal leaves a complete file that is not read-only.
      SetFileAttributesW(to.c_str(), placed | FILE_ATTRIBUTE_READONLY);
    }
  }
}
