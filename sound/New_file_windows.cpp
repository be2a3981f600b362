/*
 * Creates an empty file and closes it at once, telling a taken name apart from other failures so
 * that createTemporaryFileBeside can try another suffix.
 */
#include "sound/Temporary_file.h"

#include <windows.h>

#include "sound/Windows_error.h"

NewFile createNewFile(const std::filesystem::path& path, std::error_code& error) {
  // CREATE_NEW fails when the name exists, so no file is ever taken over.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD reason = GetLastError();
    if (reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS) {
      // error stays untouched here; the caller sets its own once its attempts run out.
      return NewFile::exists;
    }
    error = lastWindowsError();
    return NewFile::failed;
  }
  if (CloseHandle(file) == 0) {
    error = lastWindowsError();
    // A separate code keeps a failed removal from overwriting the reason the close failed.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return NewFile::failed;
  }
  error.clear();
  return NewFile::created;
}
