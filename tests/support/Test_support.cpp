#include "tests/support/Test_support.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace test_support {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  ASSERT_TRUE(writeFile(path, bytes)) << "cannot write " << path;
}

Bytes readBytes(const std::filesystem::path& path) {
  std::optional<Bytes> bytes = readFile(path);
  EXPECT_TRUE(bytes.has_value()) << "cannot read " << path;
  return bytes.value_or(Bytes{});
}

void expectError(const std::function<void()>& statement, const ErrorCode& code,
                 const std::string& detail) {
  try {
    statement();
  } catch (const std::exception& error) {
    const std::optional<ErrorCode> thrown = codeOf(error);
    EXPECT_TRUE(thrown == code) << "threw \"" << error.what() << "\", "
                                << (thrown ? "another code" : "no code of a table") << ", not \""
                                << textOf(code) << "\"";
    EXPECT_EQ(std::string(error.what()), textOf(code) + detail);
    return;
  }
  ADD_FAILURE() << "nothing thrown, not \"" << textOf(code) << detail << "\"";
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sinuvane-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  root = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

std::string TempDir::file(std::string_view name) const { return (root / name).string(); }

std::string TempDir::write(std::string_view name, const Bytes& bytes) const {
  const std::string path = file(name);
  writeBytes(path, bytes);
  return path;
}

Listing TempDir::listing() const {
  Listing names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(entry.path(), root).string();
    if (std::filesystem::is_directory(entry.symlink_status())) {
      name += "/";
    }
    names.insert(name);
  }
  return names;
}

} // namespace test_support
