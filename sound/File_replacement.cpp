#include "sound/File_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permission bits of a mode: the user's, group's and others' rights and
// the set-ID and sticky bits.
constexpr mode_t permissionBits = 07777;
// Keeps a file's owner as it is.
constexpr uid_t sameOwner = static_cast<uid_t>(-1);

// Gives the new file what the user set on the regular file to names: its
// group, then its permission bits (a change of group may clear the set-ID
// bits). Neither refusal fails the replacement: the user may not set that
// group, and a file system without POSIX permissions (a FAT stick) gives
// every file the same ones anyway.
void takeOverPermissions(const std::filesystem::path& from,
                         const std::filesystem::path& to) noexcept {
  struct stat old {};
  if (stat(to.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    return;
  }
  if (chown(from.c_str(), sameOwner, old.st_gid) != 0) {
    // Not the user's to set: the file keeps the group its create gave it.
  }
  if (chmod(from.c_str(), old.st_mode & permissionBits) != 0) {
    // Permissions this file system does not keep.
  }
}

} // namespace

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) noexcept {
  takeOverPermissions(from, to);
  // On this system a rename replaces an existing name in one step.
  std::filesystem::rename(from, to, error);
}
