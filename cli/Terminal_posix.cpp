#include "cli/Terminal.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals that end the program and find the terminal as it was.
constexpr std::array endingSignals{SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGPIPE, SIGTERM};

// The terminal's own settings, and those of single keys.
termios ownSettings{};
termios singleKeySettings{};
// Single keys are in force: the handlers and the exit put the terminal back.
std::atomic<bool> keysInForce{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler must read whether the keys are in force without a lock");
// The handling of each signal before single keys, and whether it was
// replaced (a signal the program was started to ignore stays ignored).
std::array<struct sigaction, endingSignals.size()> earlierEnding{};
std::array<bool, endingSignals.size()> endingReplaced{};
struct sigaction earlierSuspend {};
struct sigaction earlierContinue {};
bool suspendReplaced = false;

// Only calls that are safe in a signal handler below: tcsetattr, tcgetpgrp,
// getpgrp, sigaction, pthread_sigmask, raise.

// Puts the terminal's own settings back.
void ownTerminal() noexcept { tcsetattr(STDIN_FILENO, TCSANOW, &ownSettings); }

// Puts single keys in force again when the program has the terminal: one
// in the background would be stopped for changing it.
void singleKeysAgain() noexcept {
  if (keysInForce.load() && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &singleKeySettings);
  }
}

// A signal that ends the program: the terminal as it was, then the signal
// again under its earlier handling, which takes it once this returns.
extern "C" void onEnding(int signal) {
  const int savedErrno = errno;
  if (keysInForce.load()) {
    ownTerminal();
  }
  for (std::size_t i = 0; i < endingSignals.size(); ++i) {
    if (endingSignals[i] == signal) {
      sigaction(signal, &earlierEnding[i], nullptr);
    }
  }
  errno = savedErrno;
  raise(signal);
}

// Ctrl-Z: the terminal as it was while the program is suspended, single
// keys again when it goes on (or at once, where the system would not
// suspend it).
extern "C" void onSuspend(int /*signal*/) {
  const int savedErrno = errno;
  if (keysInForce.load()) {
    ownTerminal();
  }
  struct sigaction ours {};
  sigaction(SIGTSTP, &earlierSuspend, &ours);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &suspend, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  singleKeysAgain();
  errno = savedErrno;
}

// Going on after a suspension, maybe from the background into the
// foreground.
extern "C" void onContinue(int /*signal*/) {
  const int savedErrno = errno;
  singleKeysAgain();
  errno = savedErrno;
}

// The terminal as it was at an exit that passes no destructor.
extern "C" void ownTerminalAtExit() {
  if (keysInForce.load()) {
    ownTerminal();
  }
}

// Installs handler for signal, keeping its earlier handling in earlier;
// false when the program was started to ignore it, which stays so.
bool replaceHandler(int signal, void (*handler)(int), struct sigaction& earlier) {
  sigaction(signal, nullptr, &earlier);
  if (earlier.sa_handler == SIG_IGN) {
    return false;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int blocked : endingSignals) {
    sigaddset(&action.sa_mask, blocked);
  }
  sigaddset(&action.sa_mask, SIGTSTP);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
  return true;
}

} // namespace

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::size_t standardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

void prepareStandardOutputForWav() {
  // Bytes are never translated here. A write to a pipe whose reader has
  // gone fails with EPIPE once SIGPIPE no longer ends the program.
  std::signal(SIGPIPE, SIG_IGN);
}

void prepareStandardInputForTape() {
  // Bytes are never translated here.
}

ConsoleTextEncoding::ConsoleTextEncoding() : savedCodePage(0) {}

ConsoleTextEncoding::~ConsoleTextEncoding() = default;

SingleKeyInput::SingleKeyInput() : isActive(false), ended(false) {
  if (!standardInputIsTerminal() || tcgetattr(STDIN_FILENO, &ownSettings) != 0) {
    return;
  }
  singleKeySettings = ownSettings;
  singleKeySettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  singleKeySettings.c_cc[VMIN] = 1;
  singleKeySettings.c_cc[VTIME] = 0;
  static const bool exitHandled = std::atexit(ownTerminalAtExit) == 0;
  static_cast<void>(exitHandled);
  // The handlers first, so that no stop finds single keys without them.
  for (std::size_t i = 0; i < endingSignals.size(); ++i) {
    endingReplaced[i] = replaceHandler(endingSignals[i], onEnding, earlierEnding[i]);
  }
  suspendReplaced = replaceHandler(SIGTSTP, onSuspend, earlierSuspend);
  replaceHandler(SIGCONT, onContinue, earlierContinue);
  keysInForce.store(true);
  isActive = tcsetattr(STDIN_FILENO, TCSANOW, &singleKeySettings) == 0;
}

SingleKeyInput::~SingleKeyInput() {
  if (!keysInForce.load()) {
    return;
  }
  keysInForce.store(false);
  ownTerminal();
  for (std::size_t i = 0; i < endingSignals.size(); ++i) {
    if (endingReplaced[i]) {
      sigaction(endingSignals[i], &earlierEnding[i], nullptr);
    }
  }
  if (suspendReplaced) {
    sigaction(SIGTSTP, &earlierSuspend, nullptr);
  }
  sigaction(SIGCONT, &earlierContinue, nullptr);
}

std::optional<char> SingleKeyInput::nextKey(std::chrono::milliseconds timeout) {
  const int wait = static_cast<int>(timeout.count());
  if (!isActive || ended) {
    poll(nullptr, 0, wait);
    return std::nullopt;
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, wait) <= 0) {
    return std::nullopt;
  }
  char key = 0;
  const ssize_t got = read(STDIN_FILENO, &key, 1);
  if (got == 1) {
    return key;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended = true;
  }
  return std::nullopt;
}
