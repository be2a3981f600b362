#ifndef SINUVANE_SOUND_FILE_NAME_H
#define SINUVANE_SOUND_FILE_NAME_H

// File names travel through the program as UTF-8 text in std::string, on
// every system. These turn them into paths and back: on Windows a path built
// from a plain std::string would read it in the ANSI code page, so that
// "tâpe-日本.csw" named another file, or none.

#include <filesystem>
#include <string>
#include <string_view>

// The characters that end the folder part of a name: on Windows both slashes
// and the colon of a drive ("C:tape.csw" is tape.csw in drive C's current
// folder); elsewhere only the slash, and a backslash is part of a file name.
#ifdef _WIN32
inline constexpr std::string_view folderPartEnds = "/\\:";
#else
inline constexpr std::string_view folderPartEnds = "/";
#endif

// The path a UTF-8 file name names.
inline std::filesystem::path pathOfFileName(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A path's name as UTF-8 text.
inline std::string fileNameOfPath(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

#endif
