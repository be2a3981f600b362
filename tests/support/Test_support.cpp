#include "tests/support/Test_support.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "sound/File_name.h"
#include "tests/support/Unique_folder.h"

namespace test_support {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << "cannot read " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& name, const Bytes& bytes) {
  writeBytes(pathOfFileName(name), bytes);
}

Bytes readBytes(const std::string& name) { return readBytes(pathOfFileName(name)); }

std::string fullDevice() {
#ifdef _WIN32
  const std::string full = "Z:\\dev\\full";
#else
  const std::string full = "/dev/full";
#endif
  // Opened rather than looked up: Wine tells no kind for a device.
  const std::ofstream probe(full, std::ios::binary);
  return probe.is_open() ? full : std::string();
}

TempDir::TempDir()
    : root(makeUniqueFolder(std::filesystem::temp_directory_path(), "sinuvane-test-")) {}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

std::string TempDir::file(std::string_view name) const {
  return fileNameOfPath(root / pathOfFileName(std::string(name)));
}

std::string TempDir::write(std::string_view name, const Bytes& bytes) const {
  const std::string path = file(name);
  writeBytes(path, bytes);
  return path;
}

Listing TempDir::listing() const {
  Listing names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Folders separated by "/" on every system.
    const std::u8string relative = std::filesystem::relative(entry.path(), root).generic_u8string();
    std::string name(relative.begin(), relative.end());
    if (std::filesystem::is_directory(entry.symlink_status())) {
      name += "/";
    }
    names.insert(name);
  }
  return names;
}

} // namespace test_support
