/*
 * Runs a program as the child of a pseudo-terminal and gathers what it writes in one growing text.
 * readSome is the one place that reads the master end; waitFor, shown and end call it, so output
 * read by one of them stays there for the others. waitFor also moves a search position forward,
 * and end reaps the child and marks it ended, which tells the destructor whether there is still
 * something to kill.
 */
#include "tests/support/Terminal_session.h"

#include <array>
#include <csignal>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

struct TerminalSession::System {
  pid_t child = -1;
  int terminal = -1; // the terminal's master end
  bool ended = false;
  std::string text;         // what the terminal has shown
  std::size_t searched = 0; // where the next wait looks from: past what the last one found

  // Reads what the terminal shows now into text; false when nothing more
  // will come.
  bool readSome() {
    constexpr int pollMilliseconds = 20;
    pollfd input{terminal, POLLIN, 0};
    // A timeout or an interrupted poll counts as nothing yet, not as the end; waitFor and end
    // limit the waiting by their own deadlines.
    if (poll(&input, 1, pollMilliseconds) <= 0) {
      return true;
    }
    std::array<char, 4096> bytes{};
    const ssize_t got = read(terminal, bytes.data(), bytes.size());
    if (got <= 0) {
      return false; // the program has closed the terminal (EIO)
    }
    text.append(bytes.data(), static_cast<std::size_t>(got));
    return true;
  }
};

void freshShellSignals() {
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGPIPE, SIGTSTP, SIGCONT}) {
    std::signal(signal, SIG_DFL);
  }
  // The signal mask and ignored signals survive execv, so both are reset before it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

TerminalSession::TerminalSession(const std::string& program,
                                 const std::vector<std::string>& arguments, unsigned short columns)
    : system(std::make_unique<System>()) {
  constexpr unsigned short rows = 24;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  const pid_t child = forkpty(&system->terminal, nullptr, nullptr, &size);
  if (child == 0) {
    freshShellSignals();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves the parent's copied stdio buffers and exit
    // handlers alone; the test sees exit code 127, though started() is true.
    _exit(127);
  }
  system->child = child;
}

TerminalSession::~TerminalSession() {
  if (system->child > 0 && !system->ended) {
    kill(system->child, SIGKILL);
    waitpid(system->child, nullptr, 0);
  }
  if (system->terminal >= 0) {
    close(system->terminal);
  }
}

bool TerminalSession::started() const { return system->child > 0; }

bool TerminalSession::waitFor(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + sessionPatience;
  for (;;) {
    const std::size_t found = system->text.find(text, system->searched);
    if (found != std::string::npos) {
      // In "ab ok ok" the first wait for "ok" finds it at 3 and sets searched to 5, so the next
      // finds the one at 6. A failed search leaves searched alone, so text split over two reads is
      // still found.
      system->searched = found + text.size();
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline || !system->readSome()) {
      return false;
    }
  }
}

std::string TerminalSession::shown() {
  while (system->readSome()) {
    // Stops as soon as nothing more is pending, instead of waiting another 20 ms in readSome.
    pollfd input{system->terminal, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) {
      break;
    }
  }
  return system->text;
}

void TerminalSession::type(const std::string& keys) {
  const ssize_t written = write(system->terminal, keys.data(), keys.size());
  static_cast<void>(written);
}

void TerminalSession::signal(int number) { kill(system->child, number); }

SessionEnd TerminalSession::end() {
  SessionEnd how;
  const auto deadline = std::chrono::steady_clock::now() + sessionPatience;
  int status = 0;
  for (;;) {
    // What the program writes is read as it goes, so that it never waits
    // for room on the terminal.
    const bool open = system->readSome();
    const pid_t waited = waitpid(system->child, &status, WNOHANG);
    if (waited == system->child) {
      break;
    }
    if (waited < 0 || std::chrono::steady_clock::now() >= deadline) {
      // The child is not marked as ended here, so the destructor still kills and reaps it.
      return how;
    }
    if (!open) {
      // On a closed terminal readSome returns at once, so this pause keeps the loop from spinning
      // until the child can be reaped.
      poll(nullptr, 0, 1);
    }
  }
  // Once reaped, the process number may go to another process, so the destructor must not signal
  // it.
  system->ended = true;
  // Takes in what the program wrote just before it ended.
  shown();
  how.exited = WIFEXITED(status);
  how.code = how.exited ? WEXITSTATUS(status) : -1;
  how.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return how;
}

} // namespace test_support
