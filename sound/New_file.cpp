#include "sound/Temporary_file.h"

#include <cerrno>
#include <cstdio>

NewFile createNewFile(const std::filesystem::path& path, std::error_code& error) {
  // "x": the open fails when the name exists, so no file is ever taken
  // over; the file is created with the permissions of a plain create.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) {
    if (errno == EEXIST) {
      return NewFile::exists;
    }
    error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return NewFile::failed;
  }
  if (std::fclose(file) != 0) {
    error = std::error_code(errno, std::generic_category());
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return NewFile::failed;
  }
  error.clear();
  return NewFile::created;
}
