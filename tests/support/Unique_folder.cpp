#include "tests/support/Unique_folder.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

std::filesystem::path makeUniqueFolder(const std::filesystem::path& root, std::string_view prefix) {
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Random characters after the prefix, as many as mkdtemp's six X.
  constexpr int randomCharacters = 6;
  // Names tried before giving up: a clash is already unlikely at the first.
  constexpr int attempts = 100;
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < randomCharacters; ++i) {
      name += alphabet[pick(generator)];
    }
    const std::filesystem::path folder = root / name;
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) {
      return folder;
    }
    if (error) {
      break;
    }
  }
  throw std::runtime_error("cannot make a temporary folder under " + root.string());
}

} // namespace test_support
