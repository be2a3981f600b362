// Single keys from the terminal (cli/Terminal.h): the key probe
// (tests/support/key_probe.cpp) runs in a pseudo-terminal, takes keys
// without Return, and leaves the terminal's settings as it found them
// however it ends: normally, through exit, by an abort, by a signal, and
// while it is suspended.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Terminal.h"
#include "tests/support/Test_support.h"

#ifndef _WIN32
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
      // The signals act as in a fresh shell, whatever the test runner set.
      for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGTSTP, SIGCONT}) {
        std::signal(signal, SIG_DFL);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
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
// Windows has no pseudo-terminal that a test could put the probe on, and no
// signals to send it: these run on Linux only.
TEST(SingleKeyInputTest, KeysComeWithoutReturnAndTheTerminalComesBackHoweverTheProgramEnds) {
  SKIP_WITHOUT_POSIX("a pseudo-terminal (forkpty) and signals");
}

TEST(SingleKeyInputTest, ASuspendedProgramLeavesTheTerminalAsItWasAndTakesKeysAgainAfter) {
  SKIP_WITHOUT_POSIX("a pseudo-terminal (forkpty) and job control");
}
#endif

} // namespace
