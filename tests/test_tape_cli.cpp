// The command-line converter on tape images: --rate, the names of the
// outputs, the report on every block, and tapes read through pipes and from
// standard input.

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Program_run.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace {

using test_support::Bytes;
using test_support::operator+;

constexpr std::size_t wavRateOffset = 24;

// While it lives, std::cin reads the bytes given instead of standard input.
class StandardInputOf {
public:
  explicit StandardInputOf(const Bytes& bytes)
      : buffer(std::string(bytes.begin(), bytes.end())), before(std::cin.rdbuf(&buffer)) {}
  StandardInputOf(const StandardInputOf&) = delete;
  StandardInputOf& operator=(const StandardInputOf&) = delete;
  ~StandardInputOf() { std::cin.rdbuf(before); }

private:
  std::stringbuf buffer; // the bytes
  std::streambuf* before; // what std::cin read before
};

class TapeCommandLineTest : public test_support::CommandLineFixture {
protected:
  // The sample rate in the header of a WAV file.
  std::uint32_t rateOf(const std::string& wav) {
    return test_support::le32At(test_support::readBytes(wav), wavRateOffset);
  }
};

TEST_F(TapeCommandLineTest, TheRateMustBeANumberFrom8000To192000) {
  const std::string tap =
      dir.write("game.tap", test_support::tapBlock(test_support::romBlockBytes(0xFF, {1})));
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--rate", "7999", tap},
                                             {"--rate", "192001", tap},
                                             {"--rate", "44.1", tap},
                                             {"--rate", "-5", tap},
                                             {"--rate=", tap}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    EXPECT_EQ(run(arguments), exitUsage);
    EXPECT_EQ(err.str(), "sinuvane-cli: --rate needs a number of samples per second from 8000 "
                         "to 192000\nTry 'sinuvane-cli --help'.\n");
  }
  EXPECT_EQ(run({tap, "--rate"}), exitUsage);
  EXPECT_EQ(err.str(), "sinuvane-cli: --rate needs a HZ\nTry 'sinuvane-cli --help'.\n");
  EXPECT_EQ(dir.listing(), test_support::Listing{"game.tap"});
  for (const char* rate : {"8000", "192000"}) {
    EXPECT_EQ(run({"--rate", rate, tap}), exitConverted);
    EXPECT_EQ(rateOf(dir.file("game.wav")), std::stoul(rate));
  }
  EXPECT_EQ(run({"--rate=22050", tap}), exitConverted);
  EXPECT_EQ(rateOf(dir.file("game.wav")), 22050U);
}

// Each format converts beside its input under the name with "wav", a tape
// image at 44100 Hz and a CSW file at its own rate unless --rate is given.
TEST_F(TapeCommandLineTest, EveryFormatConvertsBesideItsInput) {
  const Bytes block = test_support::romBlockBytes(0xFF, {1, 2});
  const std::string tap = dir.write("a.tap", test_support::tapBlock(block));
  const std::string tzx = dir.write("b.tzx", test_support::TzxBuilder().standard(block).bytes());
  const std::string pzx =
      dir.write("c.pzx", test_support::pzxHeader() + test_support::pzxPulses({{1000, 3}}));
  test_support::CswHeader header;
  header.sampleRate = 22050;
  const std::string csw = dir.write("d.csw", test_support::buildCsw(header, {5, 5}));
  EXPECT_EQ(run({tap, tzx, pzx, csw}), exitConverted);
  EXPECT_EQ(out.str(), tap + " -> " + dir.file("a.wav") + "\n" + tzx + " -> " + dir.file("b.wav") +
                           "\n" + pzx + " -> " + dir.file("c.wav") + "\n" + csw + " -> " +
                           dir.file("d.wav") + "\n");
  EXPECT_EQ(rateOf(dir.file("a.wav")), 44100U);
  EXPECT_EQ(rateOf(dir.file("d.wav")), 22050U);
  EXPECT_EQ(run({"--rate", "48000", tap, csw}), exitConverted);
  EXPECT_EQ(rateOf(dir.file("a.wav")), 48000U);
  EXPECT_EQ(rateOf(dir.file("d.wav")), 48000U);
}

TEST_F(TapeCommandLineTest, InfoReportsEveryBlockAndWritesNothing) {
  const Bytes header = test_support::romHeaderBytes(0, "hello", 2, 10, 2);
  const Bytes data = test_support::romBlockBytes(0xFF, {0xAB, 0xCD});
  const std::string tap =
      dir.write("game.tap", test_support::tapBlock(header) + test_support::tapBlock(data));
  // 8369 pulses of the header, its pause's 1 ms high, the rest of the
  // pause joined to the first of 3223 pilot pulses, then 2 syncs, 64 bit
  // pulses and the last pause: 11661 pulses. The longest is 999 ms and one
  // pilot pulse: 3498668 T, 44083.2 samples. The 1 ms before each pause
  // keeps the edge of the last bit: no edge is lost.
  EXPECT_EQ(run({"--info", tap}), exitConverted);
  EXPECT_EQ(out.str(), tap + "\n"
                             "  format              TAP\n"
                             "  output rate         44100 Hz\n"
                             "  initial polarity    low\n"
                             "  block 1             0x0 Standard speed data, 6.085 s; ROM "
                             "header: program \"hello     \", 2 bytes follow, checksum ok\n"
                             "  block 2             0x15 Standard speed data, 3.023 s; ROM "
                             "data, flag 0xFF, checksum ok\n"
                             "  pulses in the data  11661\n"
                             "  samples             401661\n"
                             "  playing time        9.108 s\n"
                             "  longest pulse       44083 samples (999.6 ms)\n"
                             "  silent pulses       2\n"
                             "  edges lost          0\n"
                             "  result              converts\n");

  const std::string pzx = dir.write(
      "stop.pzx", test_support::pzxHeader(1, 0, {"Demo"}) + test_support::pzxPulses({{1000}}) +
                      test_support::pzxStop() + test_support::pzxBlock("BRWS", {'e', 'n', 'd'}));
  EXPECT_EQ(run({"--info", "--json", "--rate", "8000", pzx}), exitConverted);
  EXPECT_EQ(out.str(),
            "[\n  {\"file\": \"" + test_support::jsonText(pzx) +
                "\", \"initialPolarity\": \"low\", \"format\": \"PZX\", \"outputRate\": 8000, "
                "\"blocks\": [{\"number\": 1, \"offset\": 0, \"kind\": \"PZXT\", \"seconds\": "
                "0.000000, \"stops\": 0, \"text\": \"Demo\"}, {\"number\": 2, \"offset\": 15, "
                "\"kind\": \"PULS\", \"seconds\": 0.000286, \"stops\": 0}, {\"number\": 3, "
                "\"offset\": 25, \"kind\": \"STOP\", \"seconds\": 2.000000, \"stops\": 1}, "
                "{\"number\": 4, \"offset\": 35, \"kind\": \"BRWS\", \"seconds\": 0.000000, "
                "\"stops\": 0, \"text\": \"end\"}], \"stopsAtSeconds\": [0.000286], "
                "\"tapeSeconds\": 2.000286, \"dataComplete\": true, \"pulses\": 3, \"samples\": "
                "16002, \"seconds\": 2.000250, \"longestPulse\": 15992, \"silentPulses\": 1, "
                "\"lostEdges\": 0, \"converts\": true, \"error\": null, "
                "\"onlyThePulseTotalIsWrong\": false}\n]\n");

  const std::string bad = dir.write("bad.tap", {0x05, 0x00, 0xFF});
  EXPECT_EQ(run({"--info", bad}), exitFailed);
  EXPECT_EQ(out.str(), bad + "\n"
                             "  format              TAP\n"
                             "  output rate         44100 Hz\n"
                             "  error               TAP block 1 at offset 0x0 runs past the end "
                             "of the file\n");
  EXPECT_EQ(dir.listing(), (test_support::Listing{"bad.tap", "game.tap", "stop.pzx"}));
}

// Repeated passes of a loop are one line per block, with their count and
// the time of all of them, in the report for people and for scripts.
TEST_F(TapeCommandLineTest, InfoReportsTheBlocksOfALoopOnceWithTheirPasses) {
  const std::string tzx = dir.write(
      "loop.tzx",
      test_support::TzxBuilder().loopStart(65535).pureTone(2168, 2).loopEnd().pause(0).bytes());
  EXPECT_EQ(run({"--info", tzx}), exitConverted);
  EXPECT_EQ(out.str(), tzx + "\n"
                             "  format              TZX\n"
                             "  output rate         44100 Hz\n"
                             "  initial polarity    low\n"
                             "  block 1             0xA Loop start, 0.000 s\n"
                             "  block 2             0xD Pure tone, 81.189 s in 65535 passes\n"
                             "  block 3             0x12 Loop end, 0.000 s in 65535 passes\n"
                             "  block 4             0x13 Stop the tape, 2.000 s; the tape stops\n"
                             "  stops               at 81.189 s\n"
                             "  pulses in the data  131071\n"
                             "  samples             3668613\n"
                             "  playing time        83.189 s (1:23)\n"
                             "  longest pulse       88200 samples (2000.0 ms)\n"
                             "  silent pulses       1\n"
                             "  edges lost          1 (--keep-edges keeps them)\n"
                             "  result              converts\n");
  EXPECT_EQ(run({"--info", "--json", tzx}), exitConverted);
  EXPECT_NE(out.str().find("\"blocks\": [{\"number\": 1, \"offset\": 10, \"kind\": \"Loop "
                           "start\", \"seconds\": 0.000000, \"stops\": 0}, {\"number\": 2, "
                           "\"offset\": 13, \"kind\": \"Pure tone\", \"seconds\": 81.188503, "
                           "\"passes\": 65535, \"stops\": 0}, {\"number\": 3, \"offset\": 18, "
                           "\"kind\": \"Loop end\", \"seconds\": 0.000000, \"passes\": 65535, "
                           "\"stops\": 0}, {\"number\": 4, \"offset\": 19, \"kind\": \"Stop the "
                           "tape\", \"seconds\": 2.000000, \"stops\": 1}]"),
            std::string::npos)
      << out.str();
}

// The value of the first line of a text report that bears label; empty
// when there is none.
std::string reportValue(const std::string& report, const std::string& label) {
  const std::string start = "  " + label + std::string(20 - label.size(), ' ');
  const std::size_t at = report.find(start);
  if (at == std::string::npos) {
    return {};
  }
  const std::size_t from = at + start.size();
  return report.substr(from, report.find('\n', from) - from);
}

// A ROM block whose checksum does not hold converts, and the user hears of
// it on standard error and in the report, for every format that holds ROM
// blocks.
TEST_F(TapeCommandLineTest, ABadRomChecksumIsWarnedOfAndTheFileConverts) {
  const Bytes header = test_support::romHeaderBytes(3, "checks", 2, 32768, 32768);
  Bytes bad = test_support::romBlockBytes(0xFF, {0x12, 0x34});
  bad.back() ^= 1;
  const Bytes good = test_support::romBlockBytes(0xFF, {0x56});
  struct Case {
    const char* name;
    Bytes file;
    int block; // the number of the bad block in its file
  };
  const std::vector<Case> cases{
      {"bad.tap",
       test_support::tapBlock(header) + test_support::tapBlock(bad) + test_support::tapBlock(good),
       2},
      {"bad.tzx", test_support::TzxBuilder().standard(header).standard(bad).standard(good).bytes(),
       2},
      // PZXT, then PULS, DATA and PAUS for each ROM block.
      {"bad.pzx",
       test_support::pzxHeader() + test_support::pzxRomBlock(header) +
           test_support::pzxRomBlock(bad) + test_support::pzxRomBlock(good), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string warning = "block " + std::to_string(c.block) +
                                ": checksum bad: the machine will report a loading error";
    const std::string input = dir.write(c.name, c.file);
    EXPECT_EQ(run({input}), exitConverted);
    EXPECT_EQ(err.str(), "sinuvane-cli: " + input + ": warning: " + warning + "\n");
    EXPECT_TRUE(std::filesystem::exists(MainProgram_ns::outputFileName(input)));
    EXPECT_EQ(run({"--info", input}), exitConverted);
    EXPECT_EQ(reportValue(out.str(), "warning"), warning);
    EXPECT_EQ(reportValue(out.str(), "result"), "converts");
    EXPECT_EQ(run({"--info", "--json", input}), exitConverted);
    EXPECT_NE(out.str().find("\"warnings\": [\"" + warning + "\"]"), std::string::npos)
        << out.str();
  }
  const std::string clean = dir.write("good.tap", test_support::tapBlock(header));
  EXPECT_EQ(run({clean}), exitConverted);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(run({"--info", "--json", clean}), exitConverted);
  EXPECT_EQ(out.str().find("warnings"), std::string::npos) << "no warnings, no member";
}

// A rate that draws the tape's shortest pulses with fewer than 2 samples
// loses them, and a recording whose shortest pulses last more than a second
// has a wrong rate: each converts, with a warning on standard error and in
// the report that says what rate to use.
TEST_F(TapeCommandLineTest, ARateThatDoesNotFitTheShortestPulsesIsWarnedOf) {
  const std::string tap = dir.write(
      "game.tap", test_support::tapBlock(test_support::romBlockBytes(0xFF, {1, 2, 3})));
  const auto csw = [&](const std::string& name, std::uint32_t rate,
                       const std::vector<std::uint32_t>& pulses) {
    test_support::CswHeader header;
    header.sampleRate = rate;
    return dir.write(name, test_support::buildCsw(header, pulses));
  };
  const std::string slow = csw("slow.csw", 1, {8, 9, 10});
  const std::string glitch = csw("glitch.csw", 44100, {20, 1, 20, 30});
  const std::string fast = csw("fast.csw", 192000, {20, 1, 20});
  const std::string unheld = csw("unheld.csw", 2147483648U, {10, 20, 10, 30});
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string warning; // empty: none
  };
  const std::vector<Case> cases{
      // The sync pulses of 667 T-states come to 1.5 samples at 8000 Hz.
      {"a TAP at 8000 Hz", {"--rate", "8000", tap},
       "the shortest pulses (0.191 ms) come to fewer than 2 samples at 8000 Hz, too few to be "
       "drawn: use --rate 11025 or more"},
      {"a TAP at 10495 Hz", {"--rate", "10495", tap}, ""},
      {"a TAP at 44100 Hz", {tap}, ""},
      {"a CSW of 1 Hz", {slow},
       "the shortest pulses last more than a second (8.000 s): the header's sample rate of 1 Hz "
       "is likely wrong"},
      {"a CSW with a pulse of 1 sample", {glitch},
       "the shortest pulses (0.023 ms) come to fewer than 2 samples at 44100 Hz, too few to be "
       "drawn: use --rate 96000 or more"},
      {"the same at 96000 Hz", {"--rate", "96000", glitch}, ""},
      {"a CSW of 192000 Hz with a pulse of 1 sample", {fast},
       "the shortest pulses (0.005 ms) come to fewer than 2 samples at 192000 Hz, too few to be "
       "drawn, at every rate up to 192000 Hz"},
      {"a CSW of 2147483648 Hz", {unheld},
       "a WAV file holds at most 2147483647 Hz: the header's sample rate of 2147483648 Hz is "
       "likely wrong, and its pulses are drawn as silence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.arguments.back();
    EXPECT_EQ(run(c.arguments), exitConverted);
    EXPECT_EQ(err.str(),
              c.warning.empty() ? "" : "sinuvane-cli: " + input + ": warning: " + c.warning + "\n");
    std::vector<std::string> info{"--info"};
    info.insert(info.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(run(info), exitConverted);
    EXPECT_EQ(reportValue(out.str(), "warning"), c.warning);
  }
  // The rate as the header holds it, unsigned.
  EXPECT_EQ(run({"--info", unheld}), exitConverted);
  EXPECT_EQ(reportValue(out.str(), "sample rate"), "2147483648 Hz");
}

// A tape read through a pipe converts as the same file does: the file is
// read once, to its end, and never sought in. The pipe is named (mkfifo) or
// one of the process's own, as a shell's <(cat game.tzx) passes it.
TEST_F(TapeCommandLineTest, ATapeReadThroughAPipeConvertsAsTheFileDoes) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a named pipe of the POSIX kind (mkfifo)";
#else
  const Bytes block = test_support::romBlockBytes(0xFF, {1, 2, 3});
  test_support::CswHeader header;
  header.compression = test_support::cswZrle;
  const std::array tapes{
      std::pair{std::string("tzx"), test_support::TzxBuilder().standard(block).bytes()},
      std::pair{std::string("csw"), test_support::buildCsw(header, {5, 300, 7, 8})},
  };
  for (const auto& [extension, bytes] : tapes) {
    SCOPED_TRACE(extension);
    const std::string file = dir.write("file." + extension, bytes);
    ASSERT_EQ(run({file}), exitConverted) << err.str();
    const std::string pipe = dir.file("pipe." + extension);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&pipe, &bytes = bytes] {
      std::ofstream(pipe, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    });
    const int status = run({pipe});
    writer.join();
    ASSERT_EQ(status, exitConverted) << err.str();
    EXPECT_EQ(test_support::readBytes(dir.file("pipe.wav")),
              test_support::readBytes(dir.file("file.wav")));
    std::remove(pipe.c_str());

    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe(ends.data()), 0);
    std::thread feeder([&ends, &bytes = bytes] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t wrote = write(ends[1], bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
          break;
        }
        done += static_cast<std::size_t>(wrote);
      }
      close(ends[1]);
    });
    const int fromDescriptor =
        run({"-o", dir.file("fd.wav"), "/dev/fd/" + std::to_string(ends[0])});
    feeder.join();
    close(ends[0]);
    ASSERT_EQ(fromDescriptor, exitConverted) << err.str();
    EXPECT_EQ(test_support::readBytes(dir.file("fd.wav")),
              test_support::readBytes(dir.file("file.wav")));
  }
#endif
}

// "-" is the tape on standard input, told by its signature only, with -o or
// --output-dir naming its WAV file: every format with a signature converts
// as its file does, into a file or to standard output, and is reported on.
TEST_F(TapeCommandLineTest, ATapeFromStandardInputConvertsAsItsFileDoes) {
  const Bytes block = test_support::romBlockBytes(0xFF, {1, 2, 3});
  test_support::CswHeader header;
  header.compression = test_support::cswZrle;
  const std::array tapes{
      std::pair{std::string("tzx"), test_support::TzxBuilder().standard(block).bytes()},
      std::pair{std::string("pzx"),
                test_support::pzxHeader() + test_support::pzxPulses({{1000, 3}})},
      std::pair{std::string("csw"), test_support::buildCsw(header, {5, 300, 7, 8})},
  };
  std::filesystem::create_directory(dir.file("out"));
  const std::string inFolder = (std::filesystem::path(dir.file("out")) / "stdin.wav").string();
  for (const auto& [extension, bytes] : tapes) {
    SCOPED_TRACE(extension);
    ASSERT_EQ(run({dir.write("file." + extension, bytes)}), exitConverted) << err.str();
    const Bytes wav = test_support::readBytes(dir.file("file.wav"));
    {
      const StandardInputOf input(bytes);
      ASSERT_EQ(run({"-o", dir.file("named.wav"), "-"}), exitConverted) << err.str();
    }
    EXPECT_EQ(out.str(), "- -> " + dir.file("named.wav") + "\n");
    EXPECT_EQ(test_support::readBytes(dir.file("named.wav")), wav);
    {
      const StandardInputOf input(bytes);
      ASSERT_EQ(run({"--output-dir", dir.file("out"), "-"}), exitConverted) << err.str();
    }
    EXPECT_EQ(out.str(), "- -> " + inFolder + "\n");
    EXPECT_EQ(test_support::readBytes(inFolder), wav);
    {
      const StandardInputOf input(bytes);
      ASSERT_EQ(run({"-o-", "-"}), exitConverted) << err.str();
    }
    EXPECT_EQ(test_support::bytesOf(out.str()), wav);
    {
      const StandardInputOf input(bytes);
      ASSERT_EQ(run({"--info", "-"}), exitConverted) << err.str();
    }
    EXPECT_EQ(out.str().rfind("-\n", 0), 0U) << out.str();
  }

  // A TAP file has no signature: from standard input it is no TAP file.
  const Bytes tap = test_support::tapBlock(test_support::romBlockBytes(0xFF, Bytes(30, 1)));
  {
    const StandardInputOf input(tap);
    EXPECT_EQ(run({"-o", dir.file("tap.wav"), "-"}), exitFailed);
  }
  EXPECT_EQ(err.str().rfind("sinuvane-cli: -: Doesn't appear to be a valid CSW file", 0), 0U)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.file("tap.wav")));

  // Standard input is read once, and never from a terminal.
  EXPECT_EQ(run({"--output-dir", dir.file("out"), "-", "-"}), exitUsage);
  EXPECT_EQ(err.str(), "sinuvane-cli: '-' (standard input) is given twice\n"
                       "Try 'sinuvane-cli --help'.\n");
  Console terminal;
  terminal.inputIsTerminal = true;
  out.str("");
  err.str("");
  EXPECT_EQ(runCommandLine({"-o", dir.file("t.wav"), "-"}, out, err, terminal), exitUsage);
  EXPECT_EQ(err.str(), "sinuvane-cli: refusing to read a tape from a terminal\n"
                       "Try 'sinuvane-cli --help'.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("t.wav")));
}

// The real program reads standard input's bytes unchanged: a TZX file holds
// a byte 26 in its signature, which ends a Windows stream in text mode, and
// its data here a 13, 10, which text mode reads as 10.
TEST_F(TapeCommandLineTest, TheProgramReadsATapeFromStandardInputByteForByte) {
  const Bytes tzx =
      test_support::TzxBuilder().standard(test_support::romBlockBytes(0xFF, {13, 10, 26})).bytes();
  const std::string file = dir.write("game.tzx", tzx);
  ASSERT_EQ(run({file}), exitConverted) << err.str();
  test_support::ProgramRun program{SINUVANE_CLI_PATH,
                                   {"-o", dir.file("piped.wav"), "-"},
                                   dir.file("stdout.txt"),
                                   dir.file("stderr.txt")};
  program.inputFile = file;
  EXPECT_EQ(test_support::runProgram(program), exitConverted)
      << test_support::readBytes(dir.file("stderr.txt")).size() << " bytes on standard error";
  EXPECT_EQ(test_support::readBytes(dir.file("piped.wav")),
            test_support::readBytes(dir.file("game.wav")));
}

} // namespace
