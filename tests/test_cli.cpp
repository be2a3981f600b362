// The command-line converter: arguments, messages, exit status, progress.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Program_run.h"
#include "tests/support/Test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::CswHeader;
using test_support::cswZrle;
using test_support::TempDir;
namespace driver = MainProgram_ns;

constexpr std::size_t wavHeaderSize = 44;

// The text a program wrote to a file, with the line ends of Windows' text
// mode read back as plain line feeds.
std::string textOfFile(const std::string& path) {
  const Bytes bytes = test_support::readBytes(path);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      text += static_cast<char>(bytes[i]);
    }
  }
  return text;
}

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
      Case{{"--json", "tape.csw"}, "sinuvane-cli: --json needs --info"},
      Case{{"--info"}, "sinuvane-cli: no FILE given"},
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
  EXPECT_EQ(out.str().rfind("Usage: sinuvane-cli [--negate] [--ignore-pulse-total] FILE...\n", 0),
            0U);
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
  SKIP_WITHOUT_POSIX("a symbolic link to /dev/full");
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

// The real program, with standard error a file rather than a terminal.
TEST_F(CommandLineTest, TheProgramReportsItsStatus) {
  const std::string input = tape("tape.csw", {2, 2});
  test_support::ProgramRun program{
      SINUVANE_CLI_PATH, {}, dir.file("stdout.txt"), dir.file("stderr.txt")};
  const auto status = [&](const std::vector<std::string>& arguments) {
    program.arguments = arguments;
    return test_support::runProgram(program);
  };
  EXPECT_EQ(status({input}), exitConverted);
  EXPECT_TRUE(test_support::readBytes(dir.file("stderr.txt")).empty()) << "no bar off a terminal";
  EXPECT_EQ(textOfFile(dir.file("stdout.txt")), input + " -> " + dir.file("tape.wav") + "\n");
  EXPECT_EQ(status({dir.file("none.csw")}), exitFailed);
  EXPECT_EQ(status({"--what"}), exitUsage);

  program.outputRefusesWrites = true;
  EXPECT_EQ(status({input}), exitFailed) << "a lost result line is a failure";
  EXPECT_EQ(textOfFile(dir.file("stderr.txt")), "sinuvane-cli: cannot write to standard output\n");
}

// A name in several scripts reaches the program unchanged, as its UTF-8
// arguments, and names the same file in the messages and the output name.
TEST_F(CommandLineTest, TheProgramTakesAUnicodeFileName) {
  const std::string input = tape("t\xC3\xA2pe-\xE6\x97\xA5\xE6\x9C\xAC.csw", {2, 2});
  const std::string output = dir.file("t\xC3\xA2pe-\xE6\x97\xA5\xE6\x9C\xAC.wav");
  const test_support::ProgramRun program{
      SINUVANE_CLI_PATH, {input}, dir.file("stdout.txt"), dir.file("stderr.txt")};
  EXPECT_EQ(test_support::runProgram(program), exitConverted);
  EXPECT_EQ(textOfFile(dir.file("stdout.txt")), input + " -> " + output + "\n");
  EXPECT_EQ(test_support::readBytes(output).size(), wavHeaderSize + 4);
}

// ------------------------------------------------------------- the report

// Width of the report's label column, after its two-space indent.
constexpr std::size_t reportLabelWidth = 20;

// The labels of a text report, in order, without the file-name line.
std::vector<std::string> labelsOf(const std::string& report) {
  std::vector<std::string> labels;
  std::istringstream lines(report);
  for (std::string text; std::getline(lines, text);) {
    if (text.rfind("  ", 0) == 0) {
      std::string label = text.substr(2, reportLabelWidth);
      label.erase(label.find_last_not_of(' ') + 1);
      labels.push_back(label);
    }
  }
  return labels;
}

// The value on the line of label in a text report; empty when none.
std::string valueOf(const std::string& report, const std::string& label) {
  std::istringstream lines(report);
  for (std::string text; std::getline(lines, text);) {
    if (text.rfind("  " + label + "  ", 0) == 0) {
      return text.substr(2 + reportLabelWidth);
    }
  }
  return {};
}

TEST_F(CommandLineTest, InfoReportsEveryFieldAndWritesNothing) {
  // At 44100 Hz pulses above 200 samples are silence: 10000 and 255 are.
  const std::string input = tape("tape.csw", {5, 10000, 255});
  EXPECT_EQ(run({"--info", input}), exitConverted);
  EXPECT_EQ(out.str(), input + "\n"
                               "  format version      2.00\n"
                               "  sample rate         44100 Hz\n"
                               "  declared pulses     3\n"
                               "  compression         RLE\n"
                               "  initial polarity    low\n"
                               "  application         \"Sinuvane tests\"\n"
                               "  header extension    0 bytes\n"
                               "  pulses in the data  3\n"
                               "  samples             10260\n"
                               "  playing time        0.233 s\n"
                               "  longest pulse       10000 samples (226.8 ms)\n"
                               "  silent pulses       2\n"
                               "  result              converts\n");
  EXPECT_TRUE(err.str().empty());

  EXPECT_EQ(run({"--info", "--json", input, dir.file("none.csw")}), exitFailed);
  // The names as JSON strings: a Windows path's backslashes doubled.
  const auto json = [](std::string text) {
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2)) {
      text.insert(at, 1, '\\');
    }
    return text;
  };
  EXPECT_EQ(
      out.str(),
      "[\n"
      "  {\"file\": \"" +
          json(input) +
          "\", \"version\": \"2.00\", \"sampleRate\": 44100, "
          "\"declaredPulses\": 3, \"compression\": \"RLE\", \"compressionType\": 1, "
          "\"initialPolarity\": \"low\", \"application\": \"Sinuvane tests\", "
          "\"extensionLength\": 0, \"extensionEntryTypes\": [], \"dataComplete\": true, "
          "\"pulses\": 3, \"samples\": 10260, \"seconds\": 0.232653, \"longestPulse\": 10000, "
          "\"silentPulses\": 2, \"converts\": true, \"error\": null, "
          "\"onlyThePulseTotalIsWrong\": false},\n"
          "  {\"file\": \"" +
          json(dir.file("none.csw")) +
          "\", \"converts\": false, "
          "\"error\": \"Could not open " +
          json(dir.file("none.csw")) +
          "\", "
          "\"onlyThePulseTotalIsWrong\": false}\n"
          "]\n");
  EXPECT_EQ(dir.listing(), test_support::Listing{"tape.csw"}) << "a report writes nothing";
}

TEST_F(CommandLineTest, InfoOfAZrleTapeWithHeaderExtensionAndHighStart) {
  CswHeader header;
  header.compression = cswZrle;
  header.minor = 1;
  header.flags = 0x05; // starts high; bit 2 admits an entry of type 2
  // Two entries: type 1 with one byte, type 2 with two bytes.
  header.extension = {0x02, 0x01, 0x01, 0xAA, 0x02, 0x02, 0xBB, 0xCC};
  header.application = std::string("Tape\x01\x7F!", 7);
  // A minute and a second of one long pulse, then two short ones.
  const std::string input =
      dir.write("tape.csw", test_support::buildCsw(header, {61 * 44100, 10, 10}));
  EXPECT_EQ(run({"--info", input}), exitConverted);
  EXPECT_EQ(valueOf(out.str(), "format version"), "2.01");
  EXPECT_EQ(valueOf(out.str(), "compression"), "Z-RLE");
  EXPECT_EQ(valueOf(out.str(), "initial polarity"), "high");
  EXPECT_EQ(valueOf(out.str(), "application"), "\"Tape!\"") << "printable characters only";
  EXPECT_EQ(valueOf(out.str(), "header extension"), "8 bytes, entry types 1, 2");
  EXPECT_EQ(valueOf(out.str(), "playing time"), "61.000 s (1:01)");
  EXPECT_EQ(valueOf(out.str(), "silent pulses"), "1");
}

TEST_F(CommandLineTest, InfoShowsTheFieldsReadBeforeTheFailure) {
  const std::vector<std::string> noField;
  const std::vector<std::string> toVersion{"format version"};
  const std::vector<std::string> toTotal{"format version", "sample rate", "declared pulses"};
  const std::vector<std::string> toCompression{"format version", "sample rate", "declared pulses",
                                               "compression"};
  const std::vector<std::string> wholeHeader{
      "format version",   "sample rate", "declared pulses", "compression",
      "initial polarity", "application", "header extension"};
  std::vector<std::string> toPulsesRead = wholeHeader;
  toPulsesRead.push_back("pulses read");
  std::vector<std::string> everything = wholeHeader;
  everything.insert(everything.end(), {"pulses in the data", "samples", "playing time",
                                       "longest pulse", "silent pulses"});
  const auto with = [](auto change) {
    CswHeader header;
    change(header);
    return header;
  };

  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> labels; // every label but the last, the error
    std::string error;
  };
  const std::vector<Case> cases{
      {"empty file", {}, noField, "File reading error"},
      {"wrong signature",
       test_support::buildCsw(with([](CswHeader& h) { h.signature = "Compressed Square Wav!"; }),
                              {5}),
       noField, "Doesn't appear to be a valid CSW file"},
      {"version 3", test_support::buildCsw(with([](CswHeader& h) { h.major = 3; }), {5}), toVersion,
       "Not a supported version of CSW file format"},
      {"ends inside the pulse total",
       test_support::truncated(test_support::buildCsw({}, {5}), 52 - 31),
       {"format version", "sample rate"},
       "File reading error"},
      {"sample rate 0", test_support::buildCsw(with([](CswHeader& h) { h.sampleRate = 0; }), {5}),
       toTotal, "Sampling rate is 0"},
      {"compression 7", test_support::buildCsw(with([](CswHeader& h) { h.compression = 7; }), {5}),
       toCompression, "Not a supported compression type"},
      {"reserved flag in 2.00",
       test_support::buildCsw(with([](CswHeader& h) { h.flags = 0x02; }), {5}), toCompression,
       "Flags bits 1 to 7 are not 0"},
      {"extension of 2 bytes",
       test_support::buildCsw(with([](CswHeader& h) {
                                h.extension = {0x01, 0x07};
                              }),
                              {5}),
       wholeHeader, "Doesn't appear to have a valid header extention"},
      // Two pulses, then a long pulse cut after two of its four length bytes.
      {"long pulse cut short",
       test_support::buildCswWithData({}, {0x05, 0x06, 0x00, 0x10, 0x27}, 3), toPulsesRead,
       "File reading error"},
      {"declares one pulse too many",
       test_support::buildCsw(with([](CswHeader& h) { h.totalPulses = 4; }), {5, 6, 7}), everything,
       "Incorrect number of pulses by 1 (converts with --ignore-pulse-total)"},
      // A long pulse of length 0 ends the pulses before the declared three.
      {"pulse of length 0",
       test_support::buildCswWithData({}, {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}, 3),
       everything, "Number of samples output incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = dir.write("tape.csw", c.file);
    EXPECT_EQ(run({"--info", input}), exitFailed);
    std::vector<std::string> labels = c.labels;
    labels.push_back("error");
    EXPECT_EQ(labelsOf(out.str()), labels);
    EXPECT_EQ(valueOf(out.str(), "error"), c.error);
    EXPECT_EQ(dir.listing(), test_support::Listing{"tape.csw"});
  }
}

// ------------------------------------------------- ignoring the pulse total

TEST_F(CommandLineTest, IgnoringThePulseTotalGivesTheWavOfTheCorrectedFile) {
  const std::vector<std::uint32_t> pulses{5, 70000, 9, 12, 3, 100000, 40};
  struct Case {
    const char* name;
    std::uint8_t compression;
    std::uint32_t declared;
  };
  const std::array cases{
      Case{"RLE, 16 too many", test_support::cswRle, 23},
      Case{"RLE, 3 too few", test_support::cswRle, 4},
      Case{"Z-RLE, 16 too many", cswZrle, 23},
      Case{"Z-RLE, 3 too few", cswZrle, 4},
      Case{"Z-RLE, declares none", cswZrle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CswHeader header;
    header.compression = c.compression;
    const std::string right = dir.write("right.csw", test_support::buildCsw(header, pulses));
    header.totalPulses = c.declared;
    const Bytes wrongBytes = test_support::buildCsw(header, pulses);
    const std::string wrong = dir.write("wrong.csw", wrongBytes);
    const std::string difference = std::to_string(static_cast<int>(c.declared) - 7);
    fs::remove(dir.file("wrong.wav"));

    EXPECT_EQ(run({wrong}), exitFailed) << "refused without the option";
    EXPECT_EQ(err.str(),
              "sinuvane-cli: " + wrong + ": Incorrect number of pulses by " + difference + "\n");
    EXPECT_FALSE(fs::exists(dir.file("wrong.wav")));

    ASSERT_EQ(run({"--ignore-pulse-total", wrong, right}), exitConverted);
    EXPECT_EQ(err.str(), "sinuvane-cli: " + wrong + ": warning: the header declares " +
                             std::to_string(c.declared) + " pulses, the data holds 7\n");
    EXPECT_EQ(test_support::readBytes(dir.file("wrong.wav")),
              test_support::readBytes(dir.file("right.wav")));
    EXPECT_EQ(test_support::readBytes(wrong), wrongBytes) << "the input is left as it was";

    EXPECT_EQ(run({"--info", "--ignore-pulse-total", wrong}), exitConverted);
    EXPECT_EQ(valueOf(out.str(), "declared pulses"), std::to_string(c.declared));
    EXPECT_EQ(valueOf(out.str(), "pulses in the data"), "7");
    EXPECT_EQ(valueOf(out.str(), "result"), "converts, with the pulse total of the data");
  }
  EXPECT_EQ(run({dir.file("wrong.csw")}), exitFailed) << "the option lasts one run";
}

TEST_F(CommandLineTest, IgnoringThePulseTotalHidesNoOtherError) {
  const auto with = [](auto change) {
    CswHeader header;
    header.totalPulses = 9; // wrong for every file below
    change(header);
    return header;
  };
  const CswHeader zrle = with([](CswHeader& h) { h.compression = cswZrle; });
  struct Case {
    const char* name;
    Bytes file;
    std::string error; // with the option
    bool leavesWav;    // the failure comes after the output was written
  };
  const std::vector<Case> cases{
      {"sample rate 0", test_support::buildCsw(with([](CswHeader& h) { h.sampleRate = 0; }), {5}),
       "Sampling rate is 0", false},
      {"bad extension",
       test_support::buildCsw(with([](CswHeader& h) {
                                h.extension = {0x01, 0x07};
                              }),
                              {5}),
       "Doesn't appear to have a valid header extention", false},
      {"RLE long pulse cut short",
       test_support::buildCswWithData(with([](CswHeader&) {}), {0x05, 0x00, 0x10, 0x27}),
       "File reading error", false},
      // Inflates to 05 00 01: a long pulse cut after its first length byte.
      {"Z-RLE long pulse cut short",
       test_support::buildCswWithData(zrle, test_support::zlibCompress({0x05, 0x00, 0x01})),
       "Unexpected end of file", false},
      {"Z-RLE data not zlib", test_support::buildCswWithData(zrle, {0x05, 0x06, 0x07, 0x08}),
       "Decompressing CSW file error", false},
      {"more samples than a WAV holds",
       test_support::buildCsw(with([](CswHeader&) {}), {0xFFFFFFFFU, 0xFFFFFFFFU}),
       driver::tooManySamplesMessage, false},
      {"pulse of length 0",
       test_support::buildCswWithData(with([](CswHeader&) {}),
                                      {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}),
       driver::samplesIncorrectMessage, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.file("tape.wav"));
    const std::string input = dir.write("tape.csw", c.file);
    EXPECT_EQ(run({"--ignore-pulse-total", input}), exitFailed);
    // A warning about the total may come first; the error is the last line.
    const std::string errorLine = "sinuvane-cli: " + input + ": " + c.error + "\n";
    ASSERT_GE(err.str().size(), errorLine.size());
    EXPECT_EQ(err.str().substr(err.str().size() - errorLine.size()), errorLine);
    EXPECT_EQ(fs::exists(dir.file("tape.wav")), c.leavesWav);
    EXPECT_EQ(test_support::readBytes(input), c.file);

    EXPECT_EQ(run({"--info", "--ignore-pulse-total", input}), exitFailed);
    EXPECT_EQ(valueOf(out.str(), "error"), c.error);
  }
}

} // namespace
