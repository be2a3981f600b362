#include "sound/Temporary_file.h"

#include <random>
#include <string_view>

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
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::filesystem::path name = ".";
    name += target.filename();
    name += "." + uniqueSuffix(random);
    const std::filesystem::path candidate = folder / name;
    switch (createNewFile(candidate, error)) {
    case NewFile::created:
      return candidate;
    case NewFile::failed:
      return {};
    case NewFile::exists:
      break;
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}
