#ifndef SINUVANE_SOUND_TEMPORARY_FILE_H
#define SINUVANE_SOUND_TEMPORARY_FILE_H

// The one place that creates a temporary file: a new, empty file under a
// name no other file has, in the folder of the file it will replace.
// Its permissions are those a plain create of a file gives (everything the
// user's file-creation mask allows), not the owner-only ones of the
// system's temporary-file calls. Temporary_file.cpp makes the names; the
// one call it needs of the system, createNewFile, is in New_file.cpp
// (POSIX) and New_file_windows.cpp, which a port to another system replaces.

#include <filesystem>
#include <string>
#include <system_error>

// Creates a new, empty file beside target, named after it with a unique
// suffix, and returns its path; on failure returns an empty path and sets
// error to the system's reason.
std::filesystem::path createTemporaryFileBeside(const std::filesystem::path& target,
                                                std::error_code& error);

// What createNewFile did.
enum class NewFile {
  created, // the file is made, empty
  exists,  // a file of that name is there already: nothing was done
  failed,  // the system refused; error holds its reason
};

// Creates path as a new, empty file, never taking over a file that is
// there; error is cleared when it was created.
NewFile createNewFile(const std::filesystem::path& path, std::error_code& error);

#endif
