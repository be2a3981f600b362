// Single keys from the terminal (cli/Terminal.h): the key probe
// (tests/support/key_probe.cpp) runs in a pseudo-terminal, takes keys
// without Return, and leaves the terminal's settings as it found them
// however it ends: normally, through exit, by an abort, by a signal, and
// while it is suspended.

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Terminal.h"
#include "sound/File_name.h"
#include "tests/support/Terminal_session.h"
#include "tests/support/Test_support.h"
#include "tests/support/Wine.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

// A key that comes to nobody: the wait for it takes its time and no key
// comes.
TEST(SingleKeyInputTest, WithoutATerminalNoKeyComes) {
  if (standardInputIsTerminal()) {
    GTEST_SKIP() << "the test's own standard input is a terminal, whose keys it would take";
  }
  SingleKeyInput keys;
  EXPECT_FALSE(keys.active());
  const auto wait = 30ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(keys.nextKey(wait).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, wait);
}

#ifndef _WIN32

// The longest a test waits for the probe: far beyond what it needs under a
// sanitizer on two busy cores.
constexpr auto probePatience = 60s;
// The exit status of the probe ended through std::exit.
constexpr int exitedAtOnce = 3;

// Whether a terminal's settings give single keys: no line editing, no echo,
// Ctrl-C still a signal.
bool singleKeys(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && (settings.c_lflag & ISIG) != 0;
}

// The settings of the terminal whose master end is terminal.
termios settingsOf(int terminal) {
  termios settings{};
  EXPECT_EQ(tcgetattr(terminal, &settings), 0);
  return settings;
}

// The probe on a pseudo-terminal of its own. With a shell between them,
// the probe runs in a process group of its own, as a shell with job control
// runs it, so that Ctrl-Z suspends it; the shell reports each suspension on
// a pipe and waits for a byte on another before it lets the probe go on.
class ProbeRun {
public:
  explicit ProbeRun(bool withShell) {
    int reports[2] = {-1, -1};
    int goAheads[2] = {-1, -1};
    if (withShell && (pipe2(reports, O_CLOEXEC) != 0 || pipe2(goAheads, O_CLOEXEC) != 0)) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
      test_support::freshShellSignals();
      if (withShell) {
        shell(reports[1], goAheads[0]);
      }
      execl(SINUVANE_KEY_PROBE_PATH, SINUVANE_KEY_PROBE_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (withShell) {
      close(reports[1]);
      close(goAheads[0]);
      reportEnd = reports[0];
      goAheadEnd = goAheads[1];
    }
    if (child < 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    ownSettings = settingsOf(terminal);
  }
  ProbeRun(const ProbeRun&) = delete;
  ProbeRun& operator=(const ProbeRun&) = delete;
  ~ProbeRun() {
    if (child > 0 && !ended) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    for (const int end : {terminal, reportEnd, goAheadEnd}) {
      if (end >= 0) {
        close(end);
      }
    }
  }

  // Reads what the probe shows until it has shown text; false when it
  // ended or the patience ran out first.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + probePatience;
    while (shown.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline || !readSome(terminal)) {
        return false;
      }
    }
    return true;
  }
  // Types keys on the terminal, without Return.
  void type(const std::string& keys) {
    EXPECT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits for the probe's end and returns its status.
  int status() {
    int result = 0;
    waitpid(child, &result, 0);
    ended = true;
    return result;
  }
  // Sends the probe signal.
  void signal(int number) const { kill(child, number); }
  // The terminal's settings now.
  termios settings() const { return settingsOf(terminal); }
  // Waits until the terminal's settings give single keys or not, as asked;
  // returns whether they came to that.
  bool waitForSingleKeys(bool wanted) const {
    const auto deadline = std::chrono::steady_clock::now() + probePatience;
    while (singleKeys(settings()) != wanted) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      poll(nullptr, 0, 1);
    }
    return true;
  }
  // Waits for the shell's report of a suspension; true when it came.
  bool waitForSuspension() const {
    char report = 0;
    return read(reportEnd, &report, 1) == 1;
  }
  // Has the shell let the probe go on.
  void goAhead() const {
    const char byte = 1;
    EXPECT_EQ(write(goAheadEnd, &byte, 1), 1);
  }

  termios ownSettings{}; // the terminal's settings before the probe changed them
  std::string shown;     // what the probe has shown, without carriage returns

private:
  // A shell with job control, of the smallest kind: runs the probe in a
  // process group of its own in the foreground, reports each suspension
  // and lets it go on when told, and ends as it ends.
  [[noreturn]] static void shell(int reportEnd, int goAheadEnd) {
    std::signal(SIGTTOU, SIG_IGN);
    const pid_t probe = fork();
    if (probe == 0) {
      setpgid(0, 0);
      std::signal(SIGTTOU, SIG_DFL);
      execl(SINUVANE_KEY_PROBE_PATH, SINUVANE_KEY_PROBE_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(probe, probe);
    tcsetpgrp(STDIN_FILENO, probe);
    for (;;) {
      int status = 0;
      if (waitpid(probe, &status, WUNTRACED) != probe) {
        _exit(126);
      }
      if (WIFEXITED(status)) {
        _exit(WEXITSTATUS(status));
      }
      if (WIFSIGNALED(status)) {
        _exit(128 + WTERMSIG(status));
      }
      const char report = 1;
      char goAhead = 0;
      if (write(reportEnd, &report, 1) != 1 || read(goAheadEnd, &goAhead, 1) != 1) {
        _exit(125);
      }
      tcsetpgrp(STDIN_FILENO, probe);
      kill(-probe, SIGCONT);
    }
  }

  // Reads what the terminal shows now into shown; false when nothing more
  // will come.
  bool readSome(int end) {
    pollfd input{end, POLLIN, 0};
    constexpr int pollMilliseconds = 50;
    if (poll(&input, 1, pollMilliseconds) <= 0) {
      return true;
    }
    char bytes[256];
    const ssize_t got = read(end, bytes, sizeof(bytes));
    if (got <= 0) {
      return false;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (bytes[i] != '\r') {
        shown += bytes[i];
      }
    }
    return true;
  }

  pid_t child = -1;
  int terminal = -1;
  int reportEnd = -1;
  int goAheadEnd = -1;
  bool ended = false;
};

// Whether the settings that matter to a shell are back as they were.
void expectOwnSettings(const termios& now, const termios& own) {
  EXPECT_EQ(now.c_lflag, own.c_lflag);
  EXPECT_EQ(now.c_cc[VMIN], own.c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], own.c_cc[VTIME]);
}

TEST(SingleKeyInputTest, KeysComeWithoutReturnAndTheTerminalComesBackHoweverTheProgramEnds) {
  struct Case {
    const char* name;
    const char* keys; // typed after the first keys
    int signal;       // then sent to the probe; 0: none
    bool exits;       // the probe exits with code, rather than being ended by signal
    int code;
  };
  const std::vector<Case> cases{
      {"q: the normal end", "q", 0, true, 0},
      {"x: std::exit, past the destructor", "x", 0, true, exitedAtOnce},
      {"a: std::abort", "a", SIGABRT, false, 0},
      {"Ctrl-C", "\x03", SIGINT, false, 0},
      {"a kill", "", SIGTERM, false, 0},
      {"the terminal closing", "", SIGHUP, false, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ProbeRun probe(false);
    ASSERT_TRUE(probe.waitFor("single keys\n")) << probe.shown;
    EXPECT_TRUE(singleKeys(probe.settings()));
    probe.type(" np");
    EXPECT_TRUE(probe.waitFor("key 32\nkey 110\nkey 112\n")) << probe.shown;
    probe.type(row.keys);
    // Ctrl-C and an abort raise their signal themselves.
    if (row.signal != 0 && row.keys[0] == '\0') {
      probe.signal(row.signal);
    }
    const int status = probe.status();
    if (row.exits) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.code) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status;
    }
    expectOwnSettings(probe.settings(), probe.ownSettings);
  }
}

TEST(SingleKeyInputTest, ASuspendedProgramLeavesTheTerminalAsItWasAndTakesKeysAgainAfter) {
  ProbeRun probe(true);
  ASSERT_TRUE(probe.waitFor("single keys\n")) << probe.shown;
  EXPECT_TRUE(singleKeys(probe.settings()));
  probe.type("\x1a");
  ASSERT_TRUE(probe.waitForSuspension());
  expectOwnSettings(probe.settings(), probe.ownSettings);
  probe.goAhead();
  EXPECT_TRUE(probe.waitForSingleKeys(true));
  probe.type(" q");
  EXPECT_TRUE(probe.waitFor("key 32\nkey 113\n")) << probe.shown;
  const int status = probe.status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expectOwnSettings(probe.settings(), probe.ownSettings);
}

#else

// The longest a test waits for the probe: far beyond what it needs under
// Wine on two busy cores.
constexpr DWORD probePatienceMilliseconds = 60000;
// How often a wait looks at the console again.
constexpr DWORD lookMilliseconds = 10;
// The exit status of the probe ended through std::exit, and that of an
// abort in the C runtime.
constexpr DWORD exitedAtOnce = 3;
constexpr DWORD aborted = 3;

// Whether a console's input mode gives single keys: no line editing, no
// echo, Ctrl-C still a console event.
bool singleKeys(DWORD mode) {
  return (mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) == 0 &&
         (mode & ENABLE_PROCESSED_INPUT) != 0;
}

// Whether a console's input mode is a line editor's again.
bool lineInput(DWORD mode) {
  return (mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) ==
         static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
}

// The probe on a console of its own, which the test attaches to: it reads
// what the probe shows from the console's screen and puts key presses into
// its input. Ctrl-C on that console is ignored by the test itself.
class ConsoleProbe {
public:
  ConsoleProbe() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring commandLine = L"\"" + pathOfFileName(SINUVANE_KEY_PROBE_PATH).wstring() + L"\"";
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                       nullptr, nullptr, &startup, &process) == 0) {
      ADD_FAILURE() << "the probe did not start";
      return;
    }
    FreeConsole();
    const DWORD start = GetTickCount();
    while (AttachConsole(process.dwProcessId) == 0) {
      if (GetTickCount() - start > probePatienceMilliseconds) {
        ADD_FAILURE() << "no console to attach to";
        return;
      }
      Sleep(lookMilliseconds);
    }
    SetConsoleCtrlHandler(nullptr, TRUE);
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ConsoleProbe(const ConsoleProbe&) = delete;
  ConsoleProbe& operator=(const ConsoleProbe&) = delete;
  ~ConsoleProbe() {
    if (process.hProcess != nullptr) {
      if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
      }
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    for (const HANDLE handle : {input, screen}) {
      if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
      }
    }
    FreeConsole();
  }

  // Waits until the screen shows each of texts, in order; false when the
  // patience ran out first.
  bool waitFor(const std::vector<std::string>& texts) const {
    const DWORD start = GetTickCount();
    for (;;) {
      const std::string shown = screenText();
      std::size_t at = 0;
      bool all = true;
      for (const std::string& text : texts) {
        at = shown.find(text, at);
        if (at == std::string::npos) {
          all = false;
          break;
        }
        at += text.size();
      }
      if (all) {
        return true;
      }
      if (GetTickCount() - start > probePatienceMilliseconds) {
        ADD_FAILURE() << "the console shows: " << shown;
        return false;
      }
      Sleep(lookMilliseconds);
    }
  }
  // Presses and releases keys.
  void type(const std::wstring& keys) const {
    EXPECT_TRUE(test_support::typeOnConsole(input, keys));
  }
  // Waits for the probe's end and returns its exit code.
  DWORD status() const {
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, probePatienceMilliseconds), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }
  // The console's input mode now.
  DWORD mode() const {
    DWORD now = 0;
    EXPECT_NE(GetConsoleMode(input, &now), 0);
    return now;
  }

private:
  // The characters of the console's screen, line after line.
  std::string screenText() const { return test_support::consoleScreenText(screen); }

  PROCESS_INFORMATION process{};
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE screen = INVALID_HANDLE_VALUE;
};

TEST(SingleKeyInputTest, KeysComeWithoutReturnAndTheTerminalComesBackHoweverTheProgramEnds) {
  SKIP_UNDER_WINE_WITHOUT_DISPLAY("A new console");
  // Wine turns no Ctrl-C into a console event but one typed on a keyboard:
  // the console event's handler is not among the ends tested here.
  struct Case {
    const char* name;
    const wchar_t* keys; // typed after the first keys
    DWORD code;          // the probe's exit code
  };
  const std::vector<Case> cases{
      {"q: the normal end", L"q", 0},
      {"x: std::exit, past the destructor", L"x", exitedAtOnce},
      {"a: std::abort", L"a", aborted},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ConsoleProbe probe;
    ASSERT_TRUE(probe.waitFor({"single keys"}));
    EXPECT_TRUE(singleKeys(probe.mode())) << probe.mode();
    probe.type(L" np");
    EXPECT_TRUE(probe.waitFor({"key 32", "key 110", "key 112"}));
    probe.type(row.keys);
    EXPECT_EQ(probe.status(), row.code);
    EXPECT_TRUE(lineInput(probe.mode())) << probe.mode();
  }
}

// A Windows console suspends no program: there is no Ctrl-Z to test.
TEST(SingleKeyInputTest, ASuspendedProgramLeavesTheTerminalAsItWasAndTakesKeysAgainAfter) {
  SKIP_WITHOUT_POSIX("job control (Ctrl-Z)");
}
#endif

} // namespace
