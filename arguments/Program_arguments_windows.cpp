#include "arguments/Program_arguments.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include <windows.h>

#include "sound/File_name.h"

namespace {

// What Windows programs take for their help, and what ours read as it.
constexpr std::wstring_view windowsHelp = L"/?";
constexpr std::string_view help = "--help";

// Whether argument is a FILE with a wildcard: not an option, and holding
// '*' or '?', which no Windows file name holds.
bool isWildcard(std::wstring_view argument) {
  return !argument.empty() && argument.front() != L'-' &&
         argument.find_first_of(L"*?") != std::wstring_view::npos;
}

// The files a wildcard names, as Windows programs expand it: in the folder
// the argument names (the folder part written as given), in the order of
// their names; nothing when none matches.
std::vector<std::string> expanded(const std::wstring& pattern) {
  const std::size_t folderEnd = pattern.find_last_of(L"\\/:");
  const std::wstring folder = folderEnd == std::wstring::npos ? L"" : pattern.substr(0, folderEnd + 1);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return {};
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  for (const std::wstring& name : names) {
    files.push_back(fileNameOfPath(std::filesystem::path(folder + name)));
  }
  return files;
}

} // namespace

std::vector<std::string> commandLineArguments(int /*argc*/, char** /*argv*/) {
  // argv holds the arguments in the ANSI code page, where a name like
  // "tâpe-日本.csw" may have no spelling; the UTF-16 command line has them all.
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    const std::wstring argument = wide[i];
    if (argument == windowsHelp) {
      arguments.emplace_back(help);
      continue;
    }
    // A wildcard that names no file stays as it was written, and is then
    // refused as a file that is not there.
    const std::vector<std::string> files =
        isWildcard(argument) ? expanded(argument) : std::vector<std::string>{};
    if (files.empty()) {
      arguments.push_back(fileNameOfPath(std::filesystem::path(argument)));
    }
    arguments.insert(arguments.end(), files.begin(), files.end());
  }
  LocalFree(wide);
  return arguments;
}
