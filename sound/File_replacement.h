#ifndef SINUVANE_SOUND_FILE_REPLACEMENT_H
#define SINUVANE_SOUND_FILE_REPLACEMENT_H

// The one place that puts a finished file in another's place: in one step,
// so that the name holds either the old file or the new one, never a part.
// A symbolic link in the way is replaced itself; what it points to is left
// alone. The new file takes what the user set on the old one: on POSIX
// systems its permission bits and, where the user may set it, its group; on
// Windows its read-only attribute. A port to another system replaces
// File_replacement.cpp only.

#include <filesystem>
#include <system_error>

// Renames from to to, replacing whatever file or link to names, and gives
// from the old file's permissions first (the file a link named); sets error
// to the system's reason on failure, when both names stay as they were.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) noexcept;

#endif
