// The command-line converter: arguments, messages, exit status, progress.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "csw/Csw_errors.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Program_run.h"
#include "tests/support/Test_support.h"
#include "tests/support/Unclosable_output.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::CswHeader;
using test_support::cswZrle;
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

class CommandLineTest : public test_support::CommandLineFixture {
protected:
  // Writes a CSW file of pulses under name in the test's folder.
  std::string tape(const std::string& name, const std::vector<std::uint32_t>& pulses) {
    return dir.write(name, test_support::buildCsw({}, pulses));
  }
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
      Case{{"-q", "tape.csw"}, "sinuvane-cli: unknown option '-q'"},
      Case{{"-nq", "tape.csw"}, "sinuvane-cli: unknown option '-q' in '-nq'"},
      Case{{"-negate", "tape.csw"}, "sinuvane-cli: unknown option '-e' in '-negate'"},
      Case{{"--no-clobber=yes", "tape.csw"}, "sinuvane-cli: unknown option '--no-clobber=yes'"},
      Case{{"-"}, "sinuvane-cli: '-' (standard input) needs -o or --output-dir to name its "
                  "WAV file"},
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
  EXPECT_EQ(out.str().rfind("Usage: sinuvane-cli [OPTION...] FILE...\n", 0), 0U);
  const std::string help = out.str();
  EXPECT_EQ(run({"-h"}), exitConverted);
  EXPECT_EQ(out.str(), help);
  EXPECT_EQ(run({"--version"}), exitConverted);
  EXPECT_EQ(out.str().rfind("sinuvane-cli ", 0), 0U);
  EXPECT_TRUE(err.str().empty());
}

// Two FILEs with the same output: the later one is refused, naming the
// earlier, and the run goes on. A FILE whose earlier namesake failed writes
// its output.
TEST_F(CommandLineTest, ALaterFileIsRefusedWhenItsOutputWasWrittenInThisRun) {
  const std::string lower = tape("c.csw", {2, 2});
  const std::string upper = tape("c.CSW", {4});
  const std::string other = tape("d.csw", {2});
  fs::create_directory(dir.file("sub"));
  const std::string viaFolder = dir.file("sub/../c.csw");
  const Bytes firstOutput = [&] {
    EXPECT_EQ(run({lower}), exitConverted);
    return test_support::readBytes(dir.file("c.wav"));
  }();

  EXPECT_EQ(run({lower, upper, other, viaFolder}), exitFailed);
  const std::string refused =
      ": " + dir.file("c.wav") + " was already written from " + lower + " in this run\n";
  EXPECT_EQ(err.str(), "sinuvane-cli: " + upper + refused + "sinuvane-cli: " + viaFolder + ": " +
                           dir.file("sub/../c.wav") + " was already written from " + lower +
                           " in this run\n");
  EXPECT_EQ(out.str(),
            lower + " -> " + dir.file("c.wav") + "\n" + other + " -> " + dir.file("d.wav") + "\n");
  EXPECT_EQ(test_support::readBytes(dir.file("c.wav")), firstOutput);

  // The earlier one fails: nothing was written, so the later one goes on.
  // (Another extension, not another case: on Windows e.CSW is e.csw.)
  const std::string broken = dir.write("e.csw", {0x01});
  const std::string good = tape("e.tape", {2});
  EXPECT_EQ(run({broken, good}), exitFailed);
  EXPECT_EQ(out.str(), good + " -> " + dir.file("e.wav") + "\n");
}

// "(converts with --ignore-pulse-total)" only when the total is the
// file's only fault.
TEST_F(CommandLineTest, AWrongPulseTotalNamesTheOptionWhenItIsTheOnlyFault) {
  CswHeader header;
  header.totalPulses = 4;
  const std::string onlyTotal = dir.write("only.csw", test_support::buildCsw(header, {5, 6, 7}));
  header.totalPulses = 3;
  // With the right total the file would still hold too many samples.
  const std::string alsoLong =
      dir.write("long.csw", test_support::buildCsw(header, {0xFFFFFFFFU, 0xFFFFFFFFU}));
  EXPECT_EQ(run({onlyTotal, alsoLong}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + onlyTotal +
                           ": Incorrect number of pulses by 1 (converts with "
                           "--ignore-pulse-total)\n"
                           "sinuvane-cli: " +
                           alsoLong + ": Incorrect number of pulses by 1\n");
}

TEST_F(CommandLineTest, ConvertsEveryFileAndGoesOnAfterAFailure) {
  const std::string first = tape("first.csw", {4, 4, 2});
  const std::string missing = dir.file("missing.csw");
  const std::string second = tape("second.csw", {2});
  EXPECT_EQ(run({first, missing, second}), exitFailed);
  EXPECT_EQ(out.str(), first + " -> " + dir.file("first.wav") + "\n" + second + " -> " +
                           dir.file("second.wav") + "\n");
  EXPECT_EQ(err.str(), "sinuvane-cli: " + missing + ": Could not open " + missing +
                           " (No such file or directory)\n");
  EXPECT_EQ(test_support::readBytes(dir.file("second.wav")).size(), wavHeaderSize + 2);

  EXPECT_EQ(run({first, second}), exitConverted);
  EXPECT_TRUE(err.str().empty());
}

// -n leaves a WAV file that exists alone, says so on standard error and
// goes on; leaving one alone is no failure.
TEST_F(CommandLineTest, NoClobberLeavesAnExistingWavAlone) {
  const std::string first = tape("first.csw", {4, 4});
  const std::string second = tape("second.csw", {2});
  const Bytes earlier = test_support::bytesOf("the WAV file of an earlier conversion");
  const std::string leftAlone = " exists, left alone (--no-clobber)\n";
  for (const char* option : {"-n", "--no-clobber"}) {
    SCOPED_TRACE(option);
    dir.write("first.wav", earlier);
    std::error_code absent;
    fs::remove(dir.file("second.wav"), absent);
    EXPECT_EQ(run({option, first, second}), exitConverted);
    EXPECT_EQ(err.str(), "sinuvane-cli: " + first + ": " + dir.file("first.wav") + leftAlone);
    EXPECT_EQ(out.str(), second + " -> " + dir.file("second.wav") + "\n");
    EXPECT_EQ(test_support::readBytes(dir.file("first.wav")), earlier);
    EXPECT_EQ(test_support::readBytes(dir.file("second.wav")).size(), wavHeaderSize + 2);

    EXPECT_EQ(run({option, "-o", dir.file("first.wav"), second}), exitConverted);
    EXPECT_EQ(err.str(), "sinuvane-cli: " + second + ": " + dir.file("first.wav") + leftAlone);
    EXPECT_EQ(test_support::readBytes(dir.file("first.wav")), earlier);
  }
  EXPECT_EQ(run({first}), exitConverted);
  EXPECT_EQ(test_support::readBytes(dir.file("first.wav")).size(), wavHeaderSize + 8)
      << "without the option the WAV file is replaced";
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

// The run stops at a file that has not closed and names every FILE it did
// not come to.
TEST_F(CommandLineTest, AFailedCloseStopsTheRun) {
  const std::string first = tape("first.csw", {4, 4});
  const std::string second = tape("second.csw", {2});
  const std::string third = tape("third.csw", {2});
  const test_support::UnclosableOutput output(dir.file("first.wav"));
  ASSERT_TRUE(output.ready());
  EXPECT_EQ(run({first, second, third}), exitFailed);
  const std::string notConverted =
      ": not converted (the run stopped at a file that has not closed)\n";
  EXPECT_EQ(err.str(), "sinuvane-cli: " + first + ": Could not close WAV file (" +
                           dir.file("first.wav") + ": " + test_support::UnclosableOutput::reason +
                           ")\n"
                           "A file has not closed.\n"
                           "sinuvane-cli: " +
                           second + notConverted + "sinuvane-cli: " + third + notConverted);
  EXPECT_TRUE(out.str().empty());
  EXPECT_FALSE(fs::exists(dir.file("second.wav")));
  EXPECT_FALSE(fs::exists(dir.file("third.wav")));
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

// The pieces of a progress line between carriage returns: what each drawing
// leaves on the line.
std::vector<std::string> drawings(const std::string& line) {
  std::vector<std::string> pieces;
  std::istringstream stream(line);
  for (std::string piece; std::getline(stream, piece, '\r');) {
    pieces.push_back(piece);
  }
  return pieces;
}

// Width in columns of the terminal the tests pretend to draw on.
std::size_t terminalWidth = 0;
std::size_t pretendedColumns() { return terminalWidth; }

// The folder a test runs the converter in, while it lives.
class InFolder {
public:
  explicit InFolder(const fs::path& folder) : before(fs::current_path()) {
    fs::current_path(folder);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() {
    std::error_code ignored;
    fs::current_path(before, ignored);
  }

private:
  fs::path before; // the folder before
};

// The bar names the file and never reaches the last column of the
// terminal, however narrow: the name gives way first, keeping its end, then
// the bar.
TEST_F(CommandLineTest, TheProgressBarFitsTheTerminalsWidth) {
  const std::string input = "tape.csw";
  tape(input, std::vector<std::uint32_t>(1000, 3));
  // A name of 44 bytes whose 'ü' (bytes 24 and 25) a cut must not split.
  const std::string longInput = "a-tape-with-a-long-name-\xC3\xBC-of-many-words.csw";
  tape(longInput, std::vector<std::uint32_t>(1000, 3));
  const InFolder inFolder(dir.path());
  struct Case {
    std::size_t columns;
    std::string file;
    std::size_t longest; // the longest drawing
    std::string full;    // the drawing at 100%
  };
  const std::vector<Case> cases{
      {0, input, 56, "tape.csw [########################################] 100%"},
      {200, input, 56, "tape.csw [########################################] 100%"},
      {30, input, 29, "tape.csw [#############] 100%"},
      {27, input, 26, "tape.csw [##########] 100%"},
      {26, input, 25, "[##################] 100%"},
      {63, longInput, 62, longInput + " [##########] 100%"},
      {60, longInput, 59, "...-with-a-long-name-\xC3\xBC-of-many-words.csw [##########] 100%"},
      {42, longInput, 41, "...\xC3\xBC-of-many-words.csw [##########] 100%"},
      {41, longInput, 40, "...-of-many-words.csw [###########] 100%"},
      {9, input, 8, "[#] 100%"},
      {8, input, 4, "100%"},
      {4, input, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + c.file);
    terminalWidth = c.columns;
    ASSERT_EQ(run({c.file}, true, pretendedColumns), exitConverted);
    std::size_t longest = 0;
    for (const std::string& piece : drawings(err.str())) {
      longest = std::max(longest, piece.size());
    }
    EXPECT_EQ(longest, c.longest);
    if (c.longest > 0) {
      EXPECT_NE(err.str().find("\r" + c.full + "\r"), std::string::npos) << err.str();
    } else {
      EXPECT_TRUE(err.str().empty());
    }
  }
}

// ------------------------------------------------- the program in a terminal

#ifndef _WIN32

// The real program with standard error on a pseudo-terminal of the given
// width and standard output into a file.
struct TerminalRun {
  std::string shown; // what the terminal showed
  int status = 0;    // the child's wait status
  bool held = false; // whether the stop was sent while the bar's first drawing held it
};

// How long a run in the terminal may take: far beyond what the conversions
// here take, also sanitized on two busy cores.
constexpr auto terminalPatience = std::chrono::seconds(120);

// Reads what the terminal shows into shown until it holds at least count
// characters, the child has closed the terminal, or the deadline passed.
// Returns false once the child has closed it.
bool readTerminal(int terminal, std::string& shown, std::size_t count,
                  std::chrono::steady_clock::time_point deadline) {
  constexpr int pollMilliseconds = 100;
  std::array<char, 4096> buffer{};
  while (shown.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, pollMilliseconds) <= 0) {
      continue;
    }
    const ssize_t got = read(terminal, buffer.data(), buffer.size());
    if (got <= 0) {
      return false; // the child has closed the terminal (EIO)
    }
    shown.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return true;
}

// Where a traced child got to.
enum class Trace {
  held,  // stopped right after the bar's first drawing
  ended, // ended before that; its wait status is kept
  lost,  // could not be traced further
};

// Lets the traced child run from one system call to the next until a write
// to its standard error has put a drawing of the bar (a '%') on the
// terminal, and leaves it stopped right after that write.
Trace holdAtFirstDrawing(pid_t child, int terminal, TerminalRun& run,
                         std::chrono::steady_clock::time_point deadline) {
  // The bit that tells a stop at a system call from one at a signal.
  constexpr int syscallStopBit = 0x80;
  // Where a wait status holds the ptrace event of a stop.
  constexpr int eventShift = 16;
  constexpr long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  int status = 0;
  // Waits for the child's next stop; false when it did not stop but ended.
  const auto stopped = [&] {
    if (waitpid(child, &status, 0) != child) {
      return false;
    }
    if (!WIFSTOPPED(status)) {
      run.status = status;
    }
    return WIFSTOPPED(status);
  };
  const auto notStopped = [&] { return WIFSTOPPED(status) ? Trace::lost : Trace::ended; };
  // The child stops as its program starts (PTRACE_TRACEME, then exec).
  if (!stopped()) {
    return notStopped();
  }
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr, options) != 0) {
    return Trace::lost;
  }
  bool writingError = false; // the call under way is a write to standard error
  long passOn = 0;           // the signal the child stopped at, handed on to it
  while (ptrace(PTRACE_SYSCALL, child, nullptr, passOn) == 0) {
    if (!stopped()) {
      return notStopped();
    }
    passOn = 0;
    const int signal = WSTOPSIG(status);
    if (signal != (SIGTRAP | syscallStopBit)) {
      // An event (a new program of the sanitizers' own) takes no signal.
      const bool event = (status >> eventShift) != 0;
      passOn = event ? 0 : signal;
      continue;
    }
    __ptrace_syscall_info call{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0) {
      return Trace::lost;
    }
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
      writingError = call.entry.nr == static_cast<std::uint64_t>(SYS_write) &&
                     call.entry.args[0] == static_cast<std::uint64_t>(STDERR_FILENO);
    } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && writingError && call.exit.rval > 0) {
      // The characters written reach the terminal's reading end on their
      // own while the child stays stopped.
      const std::size_t before = run.shown.size();
      readTerminal(terminal, run.shown, before + static_cast<std::size_t>(call.exit.rval),
                   deadline);
      if (run.shown.find('%', before) != std::string::npos) {
        return Trace::held;
      }
    }
  }
  return Trace::lost;
}

// Runs the program in the terminal until it ends. With stop set, the child
// is traced and gets stop right after the bar's first drawing: it arrives
// while the conversion is at 1%, however slowly either side runs.
TerminalRun runInTerminal(const std::vector<std::string>& arguments, unsigned short columns,
                          const std::string& stdoutFile, int stop = 0) {
  constexpr unsigned short rows = 24;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    // The stops act as they do in a fresh shell, whatever the test runner
    // ignores or blocks: the program keeps a stop that it finds ignored.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      std::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (stop != 0 && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      _exit(126);
    }
    const int file = open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(SINUVANE_CLI_PATH)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(SINUVANE_CLI_PATH, argv.data());
    _exit(127);
  }
  TerminalRun run;
  if (child < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + terminalPatience;
  if (stop != 0) {
    const Trace trace = holdAtFirstDrawing(child, terminal, run, deadline);
    if (trace == Trace::ended) {
      close(terminal);
      return run;
    }
    run.held = trace == Trace::held;
    // Taken as the child goes on, before its next instruction; a child
    // that was not held is ended instead.
    kill(child, run.held ? stop : SIGKILL);
    ptrace(PTRACE_DETACH, child, nullptr, 0);
  }
  readTerminal(terminal, run.shown, std::string::npos, deadline);
  close(terminal);
  waitpid(child, &run.status, 0);
  return run;
}

// At 30 columns every drawing of the bar fits in 29, and the line is
// cleared before the program ends.
TEST_F(CommandLineTest, TheProgressLineFitsA30ColumnTerminal) {
  const std::string input = tape("tape.csw", std::vector<std::uint32_t>(20000, 50));
  const TerminalRun run = runInTerminal({input}, 30, dir.file("stdout.txt"));
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == exitConverted) << run.shown;
  ASSERT_NE(run.shown.find("] 100%"), std::string::npos) << run.shown;
  EXPECT_EQ(run.shown.find('\n'), std::string::npos) << "the bar wrapped onto another line";
  for (const std::string& piece : drawings(run.shown)) {
    EXPECT_LE(piece.size(), 29U) << piece;
  }
  EXPECT_EQ(run.shown.substr(run.shown.size() - 31), "\r" + std::string(29, ' ') + "\r");
  EXPECT_EQ(test_support::readBytes(dir.file("stdout.txt")),
            test_support::bytesOf(input + " -> " + dir.file("tape.wav") + "\n"));
}

// A stop from outside while the samples are written: the temporary output
// is removed, the earlier WAV file stays as it was, the progress line is
// cleared and the program ends by the signal. The stop arrives right after
// the bar's first drawing, at 1% of the conversion.
TEST_F(CommandLineTest, AStopMidConversionLeavesTheEarlierWavAsItWas) {
  constexpr std::uint32_t pulses = 20000;
  constexpr std::uint32_t pulseLength = 200;
  CswHeader header;
  header.compression = cswZrle;
  const std::string input = "tape.csw";
  dir.write(input,
            test_support::buildCsw(header, std::vector<std::uint32_t>(pulses, pulseLength)));
  const Bytes earlier = test_support::bytesOf("the WAV file of an earlier conversion");
  // The bar at 1% on 80 columns: the file, then 40 places, none filled yet.
  const std::string firstDrawing = input + " [" + std::string(40, ' ') + "] 1%";
  const InFolder inFolder(dir.path());
  for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(stop));
    dir.write("tape.wav", earlier);
    const TerminalRun run = runInTerminal({input}, 80, dir.file("stdout.txt"), stop);
    ASSERT_TRUE(run.held) << "the bar never showed: " << run.shown;
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == stop) << run.shown;
    EXPECT_EQ(run.shown, "\r" + firstDrawing + "\r" + std::string(firstDrawing.size(), ' ') + "\r")
        << "the progress line is not cleared";
    EXPECT_EQ(test_support::readBytes(dir.file("tape.wav")), earlier);
    EXPECT_EQ(dir.listing(), (test_support::Listing{"stdout.txt", "tape.csw", "tape.wav"}));
  }
}
#else
// Windows has no pseudo-terminal that a test could put the program on, and
// no signals to send it: these run on Linux only.
TEST_F(CommandLineTest, TheProgressLineFitsA30ColumnTerminal) {
  SKIP_WITHOUT_POSIX("a pseudo-terminal (forkpty)");
}

TEST_F(CommandLineTest, AStopMidConversionLeavesTheEarlierWavAsItWas) {
  SKIP_WITHOUT_POSIX("a pseudo-terminal (forkpty) and signals");
}
#endif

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

// The labels of a text report, in order, without the file-name line.
std::vector<std::string> labelsOf(const std::string& report);
// The value on the line of label in a text report; empty when none.
std::string valueOf(const std::string& report, const std::string& label);

// ------------------------------------------------------------- where the output goes

TEST_F(CommandLineTest, OutputOptionsAndTheirUsageErrors) {
  fs::create_directory(dir.file("tapes"));
  fs::create_directory(dir.file("out"));
  const std::string game = dir.write("tapes/game.CSW", test_support::buildCsw({}, {2, 2}));
  const std::string dotted = dir.write("tapes/b.tar.csw", test_support::buildCsw({}, {2, 2}));
  const std::string bare = dir.write("tapes/noext", test_support::buildCsw({}, {2, 2}));
  const std::string outFolder = dir.file("out");
  const std::string missing = dir.file("none");
  // name in folder, as the system joins them.
  const auto inFolder = [](const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
  };

  struct Usage {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Usage> usages{
      {{"-o"}, "-o needs a FILE"},
      {{game, "-o"}, "-o needs a FILE"},
      {{"--output=", game}, "-o needs a FILE"},
      {{"--output-dir"}, "--output-dir needs a DIR"},
      {{"-o", "a.wav", game, dotted}, "-o names the output of a single FILE"},
      {{"-o", "a.wav", "--output-dir", outFolder, game}, "-o and --output-dir exclude each other"},
      {{"-o", "a.wav", "--output", "b.wav", game}, "--output is given twice"},
      {{"--output-dir", missing, game}, "--output-dir: no folder '" + missing + "'"},
      {{"--output-dir", game, game}, "--output-dir: no folder '" + game + "'"},
      {{"-o"}, "-o needs a FILE"},
      {{"-no", "a.wav", game, dotted}, "-o names the output of a single FILE"},
  };
  for (const Usage& c : usages) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(run(c.arguments), exitUsage);
    EXPECT_EQ(err.str(), "sinuvane-cli: " + c.error + "\nTry 'sinuvane-cli --help'.\n");
  }
  EXPECT_EQ(dir.listing(), (test_support::Listing{"out/", "tapes/", "tapes/b.tar.csw",
                                                  "tapes/game.CSW", "tapes/noext"}));

  struct Naming {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> written; // input and output, in order
  };
  const std::vector<Naming> namings{
      {"-o", {"-o", dir.file("out/mine.wav"), game}, {{game, dir.file("out/mine.wav")}}},
      {"--output=",
       {"--output=" + dir.file("out/mine.wav"), game},
       {{game, dir.file("out/mine.wav")}}},
      {"-oFILE", {"-o" + dir.file("out/mine.wav"), game}, {{game, dir.file("out/mine.wav")}}},
      {"-n and -oFILE in one", {"-no" + dir.file("out/mine.wav"), game},
       {{game, dir.file("out/mine.wav")}}},
      {"-o without the extension",
       {"-o", dir.file("out/mine"), game},
       {{game, dir.file("out/mine")}}},
      {"--output-dir",
       {"--output-dir", outFolder, game, dotted, bare},
       {{game, inFolder(outFolder, "game.wav")},
        {dotted, inFolder(outFolder, "b.tar.wav")},
        {bare, inFolder(outFolder, "noext.wav")}}},
      {"--output-dir=",
       {"--output-dir=" + outFolder + "/", game},
       {{game, inFolder(outFolder + "/", "game.wav")}}},
  };
  for (const Naming& c : namings) {
    SCOPED_TRACE(c.name);
    fs::remove_all(outFolder);
    fs::create_directory(outFolder);
    EXPECT_EQ(run(c.arguments), exitConverted) << err.str();
    std::string lines;
    for (const auto& [input, output] : c.written) {
      lines += input + " -> " + output + "\n";
      EXPECT_EQ(test_support::readBytes(output).size(), wavHeaderSize + 4)
          << "the samples of the named tape";
    }
    EXPECT_EQ(out.str(), lines);
    EXPECT_EQ(fs::directory_iterator(dir.file("tapes"))->path().extension(), ".csw")
        << "nothing beside the inputs";
  }
}

// The refusals of the output apply to the name actually used, and --info
// judges as the conversion does.
TEST_F(CommandLineTest, TheOutputsRefusalsFollowTheNameUsed) {
  fs::create_directory(dir.file("a"));
  fs::create_directory(dir.file("b"));
  fs::create_directory(dir.file("out"));
  const std::string first = dir.write("a/game.csw", test_support::buildCsw({}, {2}));
  const std::string second = dir.write("b/game.csw", test_support::buildCsw({}, {4}));
  EXPECT_EQ(run({"--output-dir", dir.file("out"), first, second}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + second + ": " +
                           (fs::path(dir.file("out")) / "game.wav").string() +
                           " was already written from " + first + " in this run\n");

  EXPECT_EQ(run({"-o", first, first}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + first + ": The WAV file would replace the CSW file\n");
  EXPECT_EQ(run({"--info", "-o", first, first}), exitFailed);
  EXPECT_EQ(valueOf(out.str(), "error"), "The WAV file would replace the CSW file");
  EXPECT_EQ(run({"--info", "-o", dir.file("other.wav"), first}), exitConverted);

  // A CSW file named as a WAV file is its own output.
  const std::string misnamed = dir.write("game.wav", test_support::buildCsw({}, {2}));
  EXPECT_EQ(run({"--info", misnamed}), exitFailed);
  EXPECT_EQ(valueOf(out.str(), "error"), "The WAV file would replace the CSW file");
  EXPECT_EQ(run({misnamed}), exitFailed);
  EXPECT_EQ(run({"--info", "--output-dir", dir.file("out"), misnamed}), exitConverted);
}

// "-o -": the WAV goes to standard output and nothing else does; never onto
// a terminal.
TEST_F(CommandLineTest, TheWavGoesToStandardOutput) {
  std::vector<std::uint32_t> pulses(1000, 3);
  pulses.push_back(300);
  const std::string input = tape("tape.csw", pulses);
  ASSERT_EQ(run({input}), exitConverted);
  const Bytes file = test_support::readBytes(dir.file("tape.wav"));
  fs::remove(dir.file("tape.wav"));

  EXPECT_EQ(run({"-o", "-", input}, true), exitConverted);
  EXPECT_EQ(test_support::bytesOf(out.str()), file);
  EXPECT_EQ(dir.listing(), test_support::Listing{"tape.csw"});
  EXPECT_NE(err.str().find("] 100%"), std::string::npos) << "the bar stays on standard error";

  EXPECT_EQ(run({"-o", "-", input, input}), exitUsage);
  out.str("");
  err.str("");
  Console terminal;
  terminal.outputIsTerminal = true;
  EXPECT_EQ(runCommandLine({"-o", "-", input}, out, err, terminal), exitUsage);
  EXPECT_EQ(err.str(), "sinuvane-cli: refusing to write a WAV to a terminal\n"
                       "Try 'sinuvane-cli --help'.\n");
  EXPECT_TRUE(out.str().empty());
}

// The real program: "-o -" writes the WAV's bytes unchanged, also each byte
// 10, which a Windows stream in text mode would write as 13, 10.
TEST_F(CommandLineTest, TheProgramWritesTheWavToStandardOutputByteForByte) {
  constexpr std::uint8_t lineFeed = 0x0A;
  CswHeader header;
  // 0x0A0A samples a second: line feeds in the header's rate fields.
  header.sampleRate = 2570;
  const std::string input = dir.write("tape.csw", test_support::buildCsw(header, {11, 11, 300}));
  ASSERT_EQ(run({input}), exitConverted);
  const Bytes file = test_support::readBytes(dir.file("tape.wav"));
  ASSERT_NE(std::find(file.begin(), file.end(), lineFeed), file.end());
  const test_support::ProgramRun program{
      SINUVANE_CLI_PATH, {"-o", "-", input}, dir.file("stdout.wav"), dir.file("stderr.txt")};
  EXPECT_EQ(test_support::runProgram(program), exitConverted);
  EXPECT_EQ(test_support::readBytes(dir.file("stdout.wav")), file);
  EXPECT_TRUE(test_support::readBytes(dir.file("stderr.txt")).empty());
}

// Through a real pipe: the reader gets the file's bytes exactly, and a
// reader that quits early ends the run with one message and status 1.
TEST_F(CommandLineTest, TheProgramWritesTheWavIntoAPipe) {
  CswHeader header;
  header.compression = cswZrle;
  // Five minutes of pulses: far more than a pipe holds.
  const std::string input =
      dir.write("tape.csw", test_support::buildCsw(header, std::vector<std::uint32_t>(66150, 200)));
  ASSERT_EQ(run({input}), exitConverted);
  test_support::ProgramRun program{
      SINUVANE_CLI_PATH, {"-o", "-", input}, dir.file("piped.wav"), dir.file("err.txt")};
  program.outputThroughPipe = true;
  EXPECT_EQ(test_support::runProgram(program), exitConverted);
  EXPECT_EQ(test_support::readBytes(dir.file("piped.wav")),
            test_support::readBytes(dir.file("tape.wav")));
  EXPECT_TRUE(test_support::readBytes(dir.file("err.txt")).empty());

  // Readers that quit after 1000 bytes, and before the first: a write then
  // meets a pipe whose reader has gone, or one that goes while it waits.
  for (const std::size_t readerLimit : {std::size_t{1000}, std::size_t{0}}) {
    SCOPED_TRACE(std::to_string(readerLimit) + " bytes read");
    program.outputLimit = readerLimit;
    EXPECT_EQ(test_support::runProgram(program), exitFailed);
    EXPECT_EQ(test_support::readBytes(dir.file("piped.wav")).size(), readerLimit);
    EXPECT_EQ(textOfFile(dir.file("err.txt")),
              "sinuvane-cli: " + input + ": File writing error (standard output: Broken pipe)\n");
  }
}

// ------------------------------------------------------------- version 1 files

TEST_F(CommandLineTest, VersionOneFilesConvertWhenAccepted) {
  const std::vector<std::uint32_t> pulses{4, 4, 2, 70000, 10};
  test_support::CswVersionOneHeader oldHeader;
  oldHeader.flags = 0x01;
  const std::string old = dir.write(
      "old.csw", test_support::buildCswVersionOne(oldHeader, test_support::encodeRle(pulses)));
  CswHeader newHeader;
  newHeader.flags = 0x01;
  const std::string current = dir.write("new.csw", test_support::buildCsw(newHeader, pulses));

  EXPECT_EQ(run({old}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + old +
                           ": Not a supported version of CSW file format (converts with "
                           "--accept-v1)\n");
  EXPECT_FALSE(fs::exists(dir.file("old.wav")));
  ASSERT_EQ(run({"--accept-v1", old, current}), exitConverted);
  EXPECT_EQ(test_support::readBytes(dir.file("old.wav")),
            test_support::readBytes(dir.file("new.wav")));
  EXPECT_EQ(run({old}), exitFailed) << "the option lasts one run";

  EXPECT_EQ(run({"--info", old}), exitFailed);
  EXPECT_EQ(
      labelsOf(out.str()),
      (std::vector<std::string>{"format version", "sample rate", "declared pulses", "compression",
                                "initial polarity", "application", "header extension",
                                "pulses in the data", "samples", "playing time", "longest pulse",
                                "silent pulses", "edges lost", "error"}));
  EXPECT_EQ(valueOf(out.str(), "format version"), "1.01");
  EXPECT_EQ(valueOf(out.str(), "declared pulses"), "absent");
  EXPECT_EQ(valueOf(out.str(), "application"), "absent");
  EXPECT_EQ(valueOf(out.str(), "header extension"), "absent");
  EXPECT_EQ(valueOf(out.str(), "initial polarity"), "high");
  EXPECT_EQ(valueOf(out.str(), "pulses in the data"), "5");
  EXPECT_EQ(valueOf(out.str(), "error"),
            "Not a supported version of CSW file format (converts with --accept-v1)");
  EXPECT_EQ(run({"--info", "--accept-v1", old}), exitConverted);
  EXPECT_EQ(valueOf(out.str(), "result"), "converts");
  EXPECT_EQ(run({"--info", "--json", "--accept-v1", old}), exitConverted);
  EXPECT_NE(
      out.str().find("\"version\": \"1.01\", \"sampleRate\": 44100, \"declaredPulses\": null"),
      std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("\"application\": null, \"extensionLength\": null"), std::string::npos);

  // The window's driver, which never accepts them, refuses them.
  EXPECT_THROW_CODE(driver::loadPulses(old), CswError::unsupportedVersion);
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
                               "  edges lost          1 (--keep-edges keeps them)\n"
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
          "\"silentPulses\": 2, \"lostEdges\": 1, \"lostEdgesHint\": \"--keep-edges keeps them\", "
          "\"converts\": true, \"error\": null, "
          "\"onlyThePulseTotalIsWrong\": false},\n"
          "  {\"file\": \"" +
          json(dir.file("none.csw")) +
          "\", \"converts\": false, "
          "\"error\": \"Could not open " +
          json(dir.file("none.csw")) +
          " (No such file or directory)\", "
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
                                       "longest pulse", "silent pulses", "edges lost"});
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
      {"empty file", {}, noField, "File reading error (the file is empty)"},
      {"wrong signature",
       test_support::buildCsw(with([](CswHeader& h) { h.signature = "Compressed Square Wav!"; }),
                              {5}),
       noField,
       "Doesn't appear to be a valid CSW file (" + driver::unrecognisedReason() + ")"},
      {"version 3", test_support::buildCsw(with([](CswHeader& h) { h.major = 3; }), {5}), toVersion,
       "Not a supported version of CSW file format"},
      {"ends inside the pulse total",
       test_support::truncated(test_support::buildCsw({}, {5}), 52 - 31),
       {"format version", "sample rate"},
       "File reading error (the file ends at byte 32, inside the header's pulse total)"},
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
       "File reading error (the file ends at byte 57, inside a long pulse)"},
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

TEST_F(CommandLineTest, KeepEdgesKeepsTheEdgeBeforeEachPauseOfEveryFile) {
  // At 44100 Hz: a pause of 300 samples after a half-wave of 2, and a tape
  // ending on a half-wave of 2; the edge's half-wave lasts 44 samples.
  const std::string paused = tape("paused.csw", {2, 300});
  const std::string ending = tape("ending.csw", {2});
  const auto samples = [&](const char* name) {
    const Bytes wav = test_support::readBytes(dir.file(name));
    return Bytes(wav.begin() + wavHeaderSize, wav.end());
  };
  ASSERT_EQ(run({paused, ending}), exitConverted);
  EXPECT_EQ(samples("paused.wav")[2 + 22], 0x80);
  EXPECT_EQ(samples("ending.wav").size(), 2U);
  ASSERT_EQ(run({"--keep-edges", paused, ending}), exitConverted);
  EXPECT_EQ(samples("paused.wav").size(), 302U);
  EXPECT_EQ(samples("paused.wav")[2 + 22], 0xFF) << "the peak of the edge's half-wave";
  EXPECT_EQ(samples("ending.wav").size(), 2U + 44U);
  EXPECT_EQ(samples("ending.wav")[2 + 22], 0xFF) << "the closing half-wave";
  ASSERT_EQ(run({"--negate", "--keep-edges", paused}), exitConverted);
  EXPECT_EQ(samples("paused.wav")[2 + 22], 0x00);

  // The report counts the edges the default loses; with --keep-edges its
  // samples are those the conversion writes.
  ASSERT_EQ(run({"--info", ending, paused}), exitConverted);
  EXPECT_EQ(valueOf(out.str(), "edges lost"), "1 (--keep-edges keeps them)");
  const std::string tapeOfPauses = tape("pauses.csw", {300, 301, 2});
  ASSERT_EQ(run({"--info", "--keep-edges", tapeOfPauses}), exitConverted);
  EXPECT_EQ(valueOf(out.str(), "samples"), "647");
  EXPECT_EQ(valueOf(out.str(), "edges lost"), "1 (--keep-edges keeps them)");
  const std::string noEdgeLost = tape("none.csw", {300, 301});
  ASSERT_EQ(run({"--info", "--json", noEdgeLost}), exitConverted);
  EXPECT_NE(out.str().find("\"lostEdges\": 0, \"converts\""), std::string::npos) << out.str();
}

// ------------------------------------------------- level, stereo and the deck

TEST_F(CommandLineTest, LevelStereoAndPlayOptionsAndTheirUsageErrors) {
  const std::string input = tape("tape.csw", {2, 2});
  const std::string other = tape("other.csw", {2, 2});
  fs::create_directory(dir.file("out"));
  struct Usage {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Usage> usages{
      {{"--level", "0", input}, "--level needs a percentage from 1 to 100"},
      {{"--level", "101", input}, "--level needs a percentage from 1 to 100"},
      {{"--level=50%", input}, "--level needs a percentage from 1 to 100"},
      {{input, "--level"}, "--level needs a PERCENT"},
      {{"--from-block", "2", input}, "--from-block needs --play"},
      {{"--play", "--from-block", "0", input}, "--from-block needs a block number from 1 on"},
      {{"--play", "--from-block=x", input}, "--from-block needs a block number from 1 on"},
      {{"--play", input, other}, "--play plays a single FILE"},
      {{"--play", "--info", input}, "--play and --info exclude each other"},
      {{"--play", "-o", dir.file("out.wav"), input}, "--play and -o exclude each other"},
      {{"--play", "--output-dir", dir.file("out"), input},
       "--play and --output-dir exclude each other"},
      {{"--play", "-n", input}, "--play and -n exclude each other"},
      {{"--play"}, "no FILE given"},
  };
  for (const Usage& c : usages) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(run(c.arguments), exitUsage);
    EXPECT_EQ(err.str(), "sinuvane-cli: " + c.error + "\nTry 'sinuvane-cli --help'.\n");
  }
  EXPECT_EQ(dir.listing(), (test_support::Listing{"other.csw", "out/", "tape.csw"}));
}

// --level lowers every half-wave's peak, and at 100 changes no byte;
// --stereo-inverted adds the opposite channel to the mono file of the same
// options.
TEST_F(CommandLineTest, LevelAndStereoShapeTheWavFile) {
  // Half-waves of 200 samples, each with a sample at its very top.
  const std::string input = tape("tape.csw", {200, 200, 300, 200});
  const auto wav = [&](std::vector<std::string> options) {
    options.push_back(input);
    EXPECT_EQ(run(options), exitConverted) << err.str();
    return test_support::readBytes(dir.file("tape.wav"));
  };
  const Bytes full = wav({});
  EXPECT_EQ(wav({"--level", "100"}), full);
  const Bytes lower = wav({"--level", "40"});
  ASSERT_EQ(lower.size(), full.size());
  EXPECT_TRUE(std::equal(full.begin(), full.begin() + wavHeaderSize, lower.begin()));
  // 40 % of 127 is 50.8: 51 above the zero line, 52 below it.
  EXPECT_EQ(*std::max_element(lower.begin() + wavHeaderSize, lower.end()), 0x80 + 51);
  EXPECT_EQ(*std::min_element(lower.begin() + wavHeaderSize, lower.end()), 0x80 - 52);

  const std::vector<std::string> options{"--negate", "--keep-edges", "--level", "40"};
  const Bytes mono = wav(options);
  std::vector<std::string> stereoOptions = options;
  stereoOptions.push_back("--stereo-inverted");
  const Bytes stereo = wav(stereoOptions);
  ASSERT_EQ(stereo.size(), wavHeaderSize + 2 * (mono.size() - wavHeaderSize));
  EXPECT_EQ(stereo[22], 2) << "channels";
  for (std::size_t i = wavHeaderSize; i < mono.size(); ++i) {
    const std::size_t frame = wavHeaderSize + 2 * (i - wavHeaderSize);
    ASSERT_EQ(stereo[frame], mono[i]) << "sample " << i;
    ASSERT_EQ(stereo[frame + 1], mono[i] == 0 ? 0xFF : 0x100 - mono[i]) << "sample " << i;
  }
}

// What is refused when the tape plays is what a conversion refuses, in
// its words, and a block the tape has not: before any sound.
TEST_F(CommandLineTest, PlayRefusesWhatAConversionRefusesBeforeAnySound) {
  const std::string broken = dir.write("broken.tzx", test_support::bytesOf("ZXTape!\x1A\x01"));
  EXPECT_EQ(run({broken}), exitFailed);
  const std::string refused = err.str();
  EXPECT_EQ(run({"--play", broken}), exitFailed);
  EXPECT_EQ(err.str(), refused);

  // Two bytes a sample in a stereo file: one sample too many for its
  // header, which a mono file holds (pulses of 2 samples or more, which
  // every rate draws).
  constexpr std::uint32_t largestStereoCount = (4294967295U - 36U) / 2;
  const std::string large = tape("large.csw", {largestStereoCount - 1, 2});
  const std::string tooMany = errorText(driver::DriverError::tooManySamples);
  EXPECT_EQ(run({"--info", large}), exitConverted);
  EXPECT_EQ(run({"--stereo-inverted", "--info", large}), exitFailed);
  EXPECT_NE(out.str().find(tooMany), std::string::npos) << out.str();
  EXPECT_EQ(run({"--stereo-inverted", "--play", large}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + large + ": " + tooMany + "\n");

  const std::string small = tape("small.csw", {2, 2});
  EXPECT_EQ(run({"--play", "--from-block", "2", small}), exitFailed);
  EXPECT_EQ(err.str(),
            "sinuvane-cli: " + small + ": the tape has no block 2 (--info lists its blocks)\n");
  EXPECT_TRUE(out.str().empty());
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
    EXPECT_EQ(err.str(), "sinuvane-cli: " + wrong + ": Incorrect number of pulses by " +
                             difference + " (converts with --ignore-pulse-total)\n");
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
  };
  const std::vector<Case> cases{
      {"sample rate 0", test_support::buildCsw(with([](CswHeader& h) { h.sampleRate = 0; }), {5}),
       "Sampling rate is 0"},
      {"bad extension",
       test_support::buildCsw(with([](CswHeader& h) {
                                h.extension = {0x01, 0x07};
                              }),
                              {5}),
       "Doesn't appear to have a valid header extention"},
      {"RLE long pulse cut short",
       test_support::buildCswWithData(with([](CswHeader&) {}), {0x05, 0x00, 0x10, 0x27}),
       "File reading error (the file ends at byte 56, inside a long pulse)"},
      // A zlib stream cut in the middle, and one cut in its Adler-32 trailer:
      // cut files, whatever their totals.
      {"Z-RLE stream cut in the middle",
       test_support::truncated(test_support::buildCsw(zrle, std::vector<std::uint32_t>(8, 5)), 8),
       "Unexpected end of file (the file ends at byte 55, inside the zlib stream)"},
      {"Z-RLE stream cut in its trailer",
       test_support::truncated(test_support::buildCsw(zrle, std::vector<std::uint32_t>(8, 5)), 2),
       "Unexpected end of file (the file ends at byte 61, inside the zlib stream)"},
      // Inflates to 05 00 01: a long pulse cut after its first length byte.
      {"Z-RLE long pulse cut short",
       test_support::buildCswWithData(zrle, test_support::zlibCompress({0x05, 0x00, 0x01})),
       "Unexpected end of file"},
      {"Z-RLE data not zlib", test_support::buildCswWithData(zrle, {0x05, 0x06, 0x07, 0x08}),
       "Decompressing CSW file error"},
      {"more samples than a WAV holds",
       test_support::buildCsw(with([](CswHeader&) {}), {0xFFFFFFFFU, 0xFFFFFFFFU}),
       errorText(driver::DriverError::tooManySamples)},
      {"pulse of length 0",
       test_support::buildCswWithData(with([](CswHeader&) {}),
                                      {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}),
       errorText(driver::DriverError::samplesIncorrect)},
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
    EXPECT_FALSE(fs::exists(dir.file("tape.wav"))) << "a failed conversion leaves no new file";
    EXPECT_EQ(test_support::readBytes(input), c.file);

    EXPECT_EQ(run({"--info", "--ignore-pulse-total", input}), exitFailed);
    EXPECT_EQ(valueOf(out.str(), "error"), c.error);
  }
}

} // namespace
