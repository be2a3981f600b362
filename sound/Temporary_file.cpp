#include "sound/Temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <random>

namespace {

// Names tried before giving up: each is random, so a clash is rare.
constexpr int attempts = 100;
// Characters of the unique suffix.
constexpr std::string_view suffixCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
// Length of the unique suffix.
constexpr std::size_t suffixLength = 8;

// A random suffix of suffixLength characters.
std::string uniqueSuffix(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pick(0, suffixCharacters.size() - 1);
  std::string suffix;
  for (std::size_t i = 0; i < suffixLength; ++i) {
    suffix += suffixCharacters[pick(random)];
  }
  return suffix;
}

} // namespace

std::filesystem::path createTemporaryFileBeside(const std::filesystem::path& target,
                                                std::error_code& error) {
  static std::mt19937 random{std::random_device{}()};
  // A hidden name, so that a file left by a killed run does not pass for
  // an output.
  const std::filesystem::path folder = target.parent_path();
  const std::string stem = "." + target.filename().string() + ".";
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::filesystem::path candidate = folder / (stem + uniqueSuffix(random));
    // "x": the open fails when the name exists, so no file is ever taken
    // over; the file is created with the permissions of a plain create.
    errno = 0;
    std::FILE* file = std::fopen(candidate.string().c_str(), "wbx");
    if (file != nullptr) {
      if (std::fclose(file) != 0) {
        error = std::error_code(errno, std::generic_category());
        std::filesystem::remove(candidate, error);
        return {};
      }
      error.clear();
      return candidate;
    }
    if (errno != EEXIST) {
      error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      return {};
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}
