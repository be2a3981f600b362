// The command-line converter: arguments, messages, exit status, progress.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::TempDir;

constexpr std::size_t wavHeaderSize = 44;

class CommandLineTest : public ::testing::Test {
protected:
  // Runs the converter in this process and keeps what it printed.
  int run(const std::vector<std::string>& arguments, bool showProgress = false) {
    out.str("");
    err.str("");
    return runCommandLine(arguments, out, err, showProgress);
  }

  std::string tape(const std::string& name, const std::vector<std::uint32_t>& pulses) {
    return dir.write(name, test_support::buildCsw({}, pulses));
  }

  TempDir dir;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(CommandLineTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;
  };
  const std::array cases{
      Case{{}, "sinuvane-cli: no FILE given"},
      Case{{"--negate"}, "sinuvane-cli: no FILE given"},
      Case{{"--loud", "tape.csw"}, "sinuvane-cli: unknown option '--loud'"},
      Case{{"-n", "tape.csw"}, "sinuvane-cli: unknown option '-n'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    EXPECT_EQ(run(c.arguments), exitUsage);
    EXPECT_EQ(err.str(), c.firstLine + "\nTry 'sinuvane-cli --help'.\n");
    EXPECT_TRUE(out.str().empty());
  }
}

TEST_F(CommandLineTest, HelpAndVersionExitWithZero) {
  EXPECT_EQ(run({"--help"}), exitConverted);
  EXPECT_EQ(out.str().rfind("Usage: sinuvane-cli [--negate] [--ignore-pulse-total] FILE...\n", 0), 0U);
  EXPECT_EQ(run({"--version"}), exitConverted);
  EXPECT_EQ(out.str().rfind("sinuvane-cli ", 0), 0U);
  EXPECT_TRUE(err.str().empty());
}

TEST_F(CommandLineTest, ConvertsEveryFileAndGoesOnAfterAFailure) {
  const std::string first = tape("first.csw", {4, 4, 2});
  const std::string missing = dir.file("missing.csw");
  const std::string second = tape("second.csw", {2});
  EXPECT_EQ(run({first, missing, second}), exitFailed);
  EXPECT_EQ(out.str(), first + " -> " + dir.file("first.wav") + "\n" + second + " -> " +
                           dir.file("second.wav") + "\n");
  EXPECT_EQ(err.str(), "sinuvane-cli: " + missing + ": Could not open " + missing + "\n");
  EXPECT_EQ(test_support::readBytes(dir.file("second.wav")).size(), wavHeaderSize + 2);

  EXPECT_EQ(run({first, second}), exitConverted);
  EXPECT_TRUE(err.str().empty());
}

TEST_F(CommandLineTest, NegateSwapsTheSidesOfEveryFile) {
  const std::string input = tape("tape.csw", {2, 2});
  const auto samples = [&] {
    const Bytes wav = test_support::readBytes(dir.file("tape.wav"));
    return Bytes(wav.begin() + wavHeaderSize, wav.end());
  };
  ASSERT_EQ(run({input}), exitConverted);
  EXPECT_EQ(samples(), (Bytes{0x80, 0x00, 0x80, 0xFF})) << "the tape starts low";
  ASSERT_EQ(run({"--negate", input}), exitConverted);
  EXPECT_EQ(samples(), (Bytes{0x80, 0xFF, 0x80, 0x00}));
}

TEST_F(CommandLineTest, DoubleDashEndsTheOptions) {
  tape("--negate", {2});
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const int status = run({"--", "--negate"});
  fs::current_path(before);
  EXPECT_EQ(status, exitConverted);
  EXPECT_EQ(out.str(), "--negate -> --negate.wav\n");
  EXPECT_TRUE(fs::exists(dir.file("--negate.wav")));
}

TEST_F(CommandLineTest, AFailedCloseStopsTheRun) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const std::string first = tape("first.csw", {4, 4});
  const std::string second = tape("second.csw", {2});
  fs::create_symlink("/dev/full", dir.file("first.wav"));
  EXPECT_EQ(run({first, second}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + first +
                           ": Could not close WAV file\n"
                           "A file has not closed.\n");
  EXPECT_TRUE(out.str().empty());
  EXPECT_FALSE(fs::exists(dir.file("second.wav")));
}

TEST_F(CommandLineTest, TheProgressBarFillsAndIsClearedOnlyWhenAsked) {
  const std::string input = tape("tape.csw", std::vector<std::uint32_t>(1000, 3));
  ASSERT_EQ(run({input}, true), exitConverted);
  EXPECT_NE(err.str().find("] 1%"), std::string::npos);
  EXPECT_NE(err.str().find("] 100%"), std::string::npos);
  EXPECT_EQ(err.str().back(), '\r') << "the bar line is cleared before the result";
  ASSERT_EQ(run({input}, false), exitConverted);
  EXPECT_TRUE(err.str().empty());
}

// The real program, with standard error a pipe rather than a terminal.
TEST_F(CommandLineTest, TheProgramReportsItsStatus) {
  const std::string input = tape("tape.csw", {2, 2});
  const auto status = [&](const std::string& arguments) {
    const std::string command = std::string(SINUVANE_CLI_PATH) + " " + arguments + " 2>" +
                                dir.file("stderr.txt") + " >" + dir.file("stdout.txt");
    const int result = std::system(command.c_str());
    return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  };
  EXPECT_EQ(status("'" + input + "'"), exitConverted);
  EXPECT_TRUE(test_support::readBytes(dir.file("stderr.txt")).empty()) << "no bar off a terminal";
  EXPECT_EQ(test_support::readBytes(dir.file("stdout.txt")),
            test_support::bytesOf(input + " -> " + dir.file("tape.wav") + "\n"));
  EXPECT_EQ(status("'" + dir.file("none.csw") + "'"), exitFailed);

  const std::string toFullDevice =
      std::string(SINUVANE_CLI_PATH) + " '" + input + "' >/dev/full 2>" + dir.file("stderr.txt");
  const int full = std::system(toFullDevice.c_str());
  EXPECT_EQ(WIFEXITED(full) ? WEXITSTATUS(full) : -1, exitFailed)
      << "a lost result line is a failure";
  EXPECT_EQ(test_support::readBytes(dir.file("stderr.txt")),
            test_support::bytesOf("sinuvane-cli: cannot write to standard output\n"));
  EXPECT_EQ(status("--what"), exitUsage);
}

} // namespace
