#include "sound/Temporary_file.h"

#include <random>

#include <windows.h>

#include "sound/Windows_error.h"

namespace {

// Names tried before giving up: each is random, so a clash is rare.
constexpr int attempts = 100;
// Characters of the unique suffix.
constexpr std::wstring_view suffixCharacters = L"abcdefghijklmnopqrstuvwxyz0123456789";
// Length of the unique suffix.
constexpr std::size_t suffixLength = 8;

// A random suffix of suffixLength characters.
std::wstring uniqueSuffix(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pick(0, suffixCharacters.size() - 1);
  std::wstring suffix;
  for (std::size_t i = 0; i < suffixLength; ++i) {
    suffix += suffixCharacters[pick(random)];
  }
  return suffix;
}

} // namespace

std::filesystem::path createTemporaryFileBeside(const std::filesystem::path& target,
                                                std::error_code& error) {
  static std::mt19937 random{std::random_device{}()};
  // A name starting with a dot, as elsewhere, so that a file left by a
  // killed run does not pass for an output.
  const std::filesystem::path folder = target.parent_path();
  const std::wstring stem = L"." + target.filename().wstring() + L".";
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::filesystem::path candidate = folder / (stem + uniqueSuffix(random));
    // CREATE_NEW fails when the name exists, so no file is ever taken over.
    const HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      if (CloseHandle(file) == 0) {
        error = lastWindowsError();
        std::filesystem::remove(candidate, error);
        return {};
      }
      error.clear();
      return candidate;
    }
    const DWORD reason = GetLastError();
    if (reason != ERROR_FILE_EXISTS && reason != ERROR_ALREADY_EXISTS) {
      error = lastWindowsError();
      return {};
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}
