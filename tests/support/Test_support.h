#ifndef SINUVANE_TESTS_SUPPORT_TEST_SUPPORT_H
#define SINUVANE_TESTS_SUPPORT_TEST_SUPPORT_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tape/Tape_pulses.h"
#include "tests/support/Bytes.h"
#include "tests/support/Error_codes.h"
#include "tests/support/Test_plumbing.h"

namespace test_support {

// Pulses of a recording in samples of its own rate, levels alternating from
// startsHigh, redrawn at another rate by the pulse rule (PulseBuilder).
struct ResampledPulses {
  std::vector<std::uint32_t> pulses; // the pulses at the new rate
  bool startsHigh = false;           // the level of the first of them
  bool tooLong = false;              // the edges passed the limit
};
ResampledPulses resamplePulses(const std::vector<std::uint32_t>& pulses, bool startsHigh,
                               std::uint32_t fromRate, std::uint32_t toRate,
                               std::uint64_t maxSamples);

// The bytes of a text, without a terminating zero.
Bytes bytesOf(std::string_view text);

// A path as a JSON string holds it: every backslash (of a Windows path)
// doubled.
std::string jsonText(const std::string& path);

// Writes bytes to path, replacing the file; fails the test when it cannot.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// The whole content of the file at path; fails the test when it cannot.
Bytes readBytes(const std::filesystem::path& path);

// The same two for a file name in UTF-8, as the program takes names.
void writeBytes(const std::string& name, const Bytes& bytes);
Bytes readBytes(const std::string& name);

// A device that refuses every byte written to it, as a full disk does:
// /dev/full. Windows has none, but Wine shows the host's on its drive Z:.
// Empty where there is none.
std::string fullDevice();

// The entries of a folder and everything under it, as paths relative to it;
// folders end in "/".
using Listing = std::set<std::string>;

// A new, empty folder of its own under the system's temporary folder,
// removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Removes the folder and its content; never throws.
  ~TempDir();

  // The folder.
  const std::filesystem::path& path() const { return root; }
  // The path of name inside the folder, as UTF-8 text.
  std::string file(std::string_view name) const;
  // Writes bytes to name inside the folder and returns its path.
  std::string write(std::string_view name, const Bytes& bytes) const;
  // Everything the folder holds now.
  Listing listing() const;

private:
  std::filesystem::path root;
};

// Checks that statement throws the error code of its unit's table, with
// what() the code's text followed by detail.
void expectError(const std::function<void()>& statement, const ErrorCode& code,
                 const std::string& detail = {});

// Checks that every error of a unit's table is the error of one row at least
// of a test's table of refusals, whose rows hold their error in the member
// error: a new error without a row fails.
template <class Code, std::size_t N, class Row>
void expectEveryErrorHasARow(const std::array<ErrorEntry<Code>, N>& table,
                             const std::vector<Row>& rows, Code Row::*error) {
  for (const ErrorEntry<Code>& entry : table) {
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](const Row& row) { return row.*error == entry.code; }))
        << "no row raises \"" << entry.text << "\"";
  }
}

} // namespace test_support

// Checks that statement throws an error of one of the system's tables: the
// given code, with what() its text followed by the detail, if one is given.
#define EXPECT_THROW_CODE(statement, ...)                                                          \
  do {                                                                                             \
    SCOPED_TRACE(#statement);                                                                      \
    test_support::expectError([&] { statement; }, __VA_ARGS__);                                    \
  } while (false)

// Ends a test on Windows as skipped, saying so: the test relies on a POSIX
// facility, named in the text `facility`, that Windows has no counterpart of.
#ifdef _WIN32
#define SKIP_WITHOUT_POSIX(facility)                                                               \
  GTEST_SKIP() << "runs on Linux only: it needs " facility ", which Windows does not have"
#else
#define SKIP_WITHOUT_POSIX(facility) static_cast<void>(0)
#endif

// Checks that statement throws an exception of type exception_type whose
// what() is exactly expected_message.
#define EXPECT_THROW_MSG(statement, exception_type, expected_message)                              \
  do {                                                                                             \
    bool sinuvane_thrown = false;                                                                  \
    try {                                                                                          \
      statement;                                                                                   \
    } catch (const exception_type& sinuvane_error) {                                               \
      sinuvane_thrown = true;                                                                      \
      EXPECT_EQ(std::string(sinuvane_error.what()), std::string(expected_message));                \
    }                                                                                              \
    EXPECT_TRUE(sinuvane_thrown) << #statement " did not throw " #exception_type;                  \
  } while (false)

#endif
