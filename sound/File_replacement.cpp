#include "sound/File_replacement.h"

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) noexcept {
  // On this system a rename replaces an existing name in one step.
  std::filesystem::rename(from, to, error);
}
