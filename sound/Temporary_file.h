#ifndef SINUVANE_SOUND_TEMPORARY_FILE_H
#define SINUVANE_SOUND_TEMPORARY_FILE_H

// The one place that creates a temporary file: a new, empty file under a
// name no other file has, in the folder of the file it will replace.
// Its permissions are those a plain create of a file gives (everything the
// user's file-creation mask allows), not the owner-only ones of the
// system's temporary-file calls. A port to another system replaces
// Temporary_file.cpp only.

#include <filesystem>
#include <string>
#include <system_error>

// Creates a new, empty file beside target, named after it with a unique
// suffix, and returns its path; on failure returns an empty path and sets
// error to the system's reason.
std::filesystem::path createTemporaryFileBeside(const std::filesystem::path& target,
                                                std::error_code& error);

#endif
