#include "cli/Interrupt_cleanup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

#include "sound/Pending_output.h"

namespace {

// The stops handled: Ctrl-C, a kill, the terminal going away.
constexpr std::array stopSignals{SIGINT, SIGTERM, SIGHUP};
// The longest progress line a stop clears.
constexpr std::size_t longestLine = 256;

// The characters the progress line holds now.
std::atomic<std::size_t> lineLength{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free,
              "a signal handler must read the line's length without a lock");
// The handling of each stop before the cleanup was installed.
std::array<struct sigaction, stopSignals.size()> earlier{};

// Writes text to standard error, ignoring failures: there is nobody left
// to tell.
void writeError(const char* text, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    if (written <= 0) {
      return;
    }
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Only calls that are safe in a signal handler: unlink, write, raise.
extern "C" void onStop(int stop) {
  const int savedErrno = errno;
  if (const char* path = pending_output::path(); path != nullptr) {
    ::unlink(path);
  }
  if (const std::size_t length = std::min(lineLength.load(), longestLine); length > 0) {
    static constexpr std::array<char, longestLine> spaces = [] {
      std::array<char, longestLine> blank{};
      blank.fill(' ');
      return blank;
    }();
    writeError("\r", 1);
    writeError(spaces.data(), length);
    writeError("\r", 1);
  }
  errno = savedErrno;
  // The handler was reset to the default on entry (SA_RESETHAND): the stop
  // raised again ends the program as it would have without the cleanup.
  ::raise(stop);
}

} // namespace

InterruptCleanup::InterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  for (const int stop : stopSignals) {
    sigaddset(&action.sa_mask, stop);
  }
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (std::size_t i = 0; i < stopSignals.size(); ++i) {
    sigaction(stopSignals[i], nullptr, &earlier[i]);
    // A stop the program was started to ignore (nohup) stays ignored.
    if (earlier[i].sa_handler != SIG_IGN) {
      sigaction(stopSignals[i], &action, nullptr);
    }
  }
}

InterruptCleanup::~InterruptCleanup() {
  for (std::size_t i = 0; i < stopSignals.size(); ++i) {
    sigaction(stopSignals[i], &earlier[i], nullptr);
  }
  lineLength.store(0);
}

void InterruptCleanup::progressLineDrawn(std::size_t length) noexcept { lineLength.store(length); }

// A signal handler cleans up where the stop arrives: no stop waits here.
void InterruptCleanup::takeStop() {}

// Never reached: takeStop throws nothing here.
void InterruptCleanup::endAfterStop() noexcept { std::abort(); }
