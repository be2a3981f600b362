#include "arguments/Program_arguments.h"

#include <filesystem>

#include <windows.h>

#include "sound/File_name.h"

std::vector<std::string> commandLineArguments(int /*argc*/, char** /*argv*/) {
  // argv holds the arguments in the ANSI code page, where a name like
  // "tâpe-日本.csw" has no spelling; the UTF-16 command line has them all.
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(fileNameOfPath(std::filesystem::path(wide[i])));
  }
  LocalFree(wide);
  return arguments;
}
