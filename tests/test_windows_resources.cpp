// The resources both Windows programs carry, read from their files as
// Explorer and the loader read them: the icon, the version information and
// the manifest.

#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "toolkit/win32/Win32_toolkit.h"

namespace {

// The programs of the build, by their path.
const std::vector<std::string> programs{SINUVANE_PATH, SINUVANE_CLI_PATH};

// The manifest of the program's file, as text; empty when there is none.
std::string manifestOf(const std::string& program) {
  const HMODULE file =
      LoadLibraryExW(toolkit::wideText(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (file == nullptr) {
    return {};
  }
  std::string text;
  if (const HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(file, found)));
    text.assign(bytes, SizeofResource(file, found));
  }
  FreeLibrary(file);
  return text;
}

// Whether the program's file has the icon group its window class loads.
bool hasIcon(const std::string& program) {
  const HMODULE file =
      LoadLibraryExW(toolkit::wideText(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (file == nullptr) {
    return false;
  }
  const bool found = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr;
  FreeLibrary(file);
  return found;
}

// One string of the program's version information (US English, Unicode).
std::string versionString(const std::string& program, const std::string& name) {
  const std::wstring path = toolkit::wideText(program);
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  std::vector<char> data(size);
  if (size == 0 || GetFileVersionInfoW(path.c_str(), 0, size, data.data()) == 0) {
    return {};
  }
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = toolkit::wideText("\\StringFileInfo\\040904B0\\" + name);
  if (VerQueryValueW(data.data(), key.c_str(), &value, &length) == 0 || length == 0) {
    return {};
  }
  return toolkit::utf8Text(std::wstring(static_cast<const wchar_t*>(value), length - 1));
}

TEST(WindowsResources, BothProgramsCarryAnIconVersionInformationAndTheirManifest) {
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(hasIcon(program));
    EXPECT_EQ(versionString(program, "ProductName"), "Sinuvane");
    EXPECT_EQ(versionString(program, "ProductVersion"), SINUVANE_VERSION);
    EXPECT_EQ(versionString(program, "FileVersion"), SINUVANE_VERSION);
    EXPECT_FALSE(versionString(program, "FileDescription").empty());
    const std::string manifest = manifestOf(program);
    for (const char* part :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", ">true</dpiAware>",
          ">UTF-8</activeCodePage>"}) {
      EXPECT_NE(manifest.find(part), std::string::npos) << part << " in:\n" << manifest;
    }
  }
}

} // namespace
