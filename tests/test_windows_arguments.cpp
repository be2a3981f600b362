// The command line on Windows as the converter reads it: wildcards expanded
// as Windows programs expand them, and "/?" for the help. Runs the real
// converter, since the command line is the process's own.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Csw_builder.h"
#include "tests/support/Program_run.h"
#include "tests/support/Test_support.h"

namespace {

constexpr int exitConverted = 0;
constexpr int exitFailed = 1;

// The lines of a file, without their line ends.
std::vector<std::string> linesOf(const std::string& file) {
  const test_support::Bytes bytes = test_support::readBytes(file);
  std::vector<std::string> lines;
  std::string line;
  for (const auto byte : bytes) {
    if (byte == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (byte != '\r') {
      line += static_cast<char>(byte);
    }
  }
  return lines;
}

TEST(WindowsArguments, AWildcardBecomesTheFilesItNamesInTheOrderOfTheirNames) {
  test_support::TempDir dir;
  const test_support::Bytes tape = test_support::buildCsw({}, {2, 2});
  for (const char* name : {"b.csw", "a.csw", "c.tap.txt"}) {
    dir.write(name, tape);
  }
  struct Case {
    std::string argument;             // the FILE as written
    int status;                       // the exit status
    std::vector<std::string> written; // what standard output says
  };
  const std::string folder = dir.path().string() + "\\";
  const std::vector<Case> cases{
      {folder + "*.csw", exitConverted,
       {folder + "a.csw -> " + folder + "a.wav", folder + "b.csw -> " + folder + "b.wav"}},
      {folder + "?.csw", exitConverted,
       {folder + "a.csw -> " + folder + "a.wav", folder + "b.csw -> " + folder + "b.wav"}},
      {folder + "*.pzx", exitFailed, {}}, // named no file: refused as written
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.argument);
    const test_support::ProgramRun run{SINUVANE_CLI_PATH, {row.argument}, dir.file("out.txt"),
                                       dir.file("err.txt")};
    EXPECT_EQ(test_support::runProgram(run), row.status);
    EXPECT_EQ(linesOf(dir.file("out.txt")), row.written);
  }
  const std::vector<std::string> refused = linesOf(dir.file("err.txt"));
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_NE(refused[0].find(folder + "*.pzx"), std::string::npos) << refused[0];
}

TEST(WindowsArguments, SlashQuestionMarkShowsTheHelp) {
  test_support::TempDir dir;
  const test_support::ProgramRun run{SINUVANE_CLI_PATH, {"/?"}, dir.file("out.txt"),
                                     dir.file("err.txt")};
  EXPECT_EQ(test_support::runProgram(run), exitConverted);
  const std::vector<std::string> lines = linesOf(dir.file("out.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Usage: sinuvane-cli [OPTION...] FILE...");
  EXPECT_TRUE(linesOf(dir.file("err.txt")).empty());
}

} // namespace
