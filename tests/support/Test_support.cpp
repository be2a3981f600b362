/*
 * Gives tests their shared helpers for files, temporary folders, expected errors and resampled
 * pulses. The file helpers wrap writeFile and readFile and turn their failures into test failures;
 * the versions taking UTF-8 names convert the name and pass it on. TempDir makes its folder on
 * construction, builds names inside it and removes it on destruction, so paths it gave out are of
 * use only while it lives.
 */
#include "tests/support/Test_support.h"

#include <fstream>
#include <system_error>

#include "sound/File_name.h"
#include "tests/support/Test_plumbing.h"

namespace test_support {

ResampledPulses resamplePulses(const std::vector<std::uint32_t>& pulses, bool startsHigh,
                               std::uint32_t fromRate, std::uint32_t toRate,
                               std::uint64_t maxSamples) {
  Tape_ns::PulseBuilder builder(fromRate, toRate, maxSamples);
  bool high = startsHigh;
  for (const std::uint32_t pulse : pulses) {
    builder.add(pulse, high);
    // The level changes after every entry, even one of zero length, so positions in the list alone
    // decide the levels.
    high = !high;
  }
  builder.finish();
  return ResampledPulses{builder.takePulses(), builder.startsHigh(), builder.tooLong()};
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string jsonText(const std::string& path) {
  std::string json;
  for (const char c : path) {
    // C:\tmp\a.tap becomes C:\\tmp\\a.tap.
    json += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  return json;
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  // ASSERT_TRUE leaves only this function, so the calling test goes on after the failure.
  ASSERT_TRUE(writeFile(path, bytes)) << "cannot write " << path;
}

Bytes readBytes(const std::filesystem::path& path) {
  std::optional<Bytes> bytes = readFile(path);
  EXPECT_TRUE(bytes.has_value()) << "cannot read " << path;
  // After a failed read the caller gets empty bytes and must not count on any content.
  return bytes.value_or(Bytes{});
}

void expectError(const std::function<void()>& statement, const ErrorCode& code,
                 const std::string& detail) {
  try {
    statement();
  } catch (const std::exception& error) {
    // An exception that belongs to no table has no code; the comparison below is then false and
    // the message says so.
    const std::optional<ErrorCode> thrown = codeOf(error);
    EXPECT_TRUE(thrown == code) << "threw \"" << error.what() << "\", "
                                << (thrown ? "another code" : "no code of a table") << ", not \""
                                << textOf(code) << "\"";
    EXPECT_EQ(std::string(error.what()), textOf(code) + detail);
    return;
  }
  // Reached only when statement returned normally.
  ADD_FAILURE() << "nothing thrown, not \"" << textOf(code) << detail << "\"";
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
  // With an error code remove_all reports failure without throwing, so a file that cannot be
  // removed does not end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

std::string TempDir::file(std::string_view name) const {
  // Only the name is made; nothing is created or checked on the disk.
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
    // The entry's own status is asked, so a link to a folder is listed without "/", just as the
    // iterator does not go into it. A folder a holding b.txt gives "a/" and "a/b.txt".
    if (std::filesystem::is_directory(entry.symlink_status())) {
      name += "/";
    }
    names.insert(name);
  }
  return names;
}

} // namespace test_support
