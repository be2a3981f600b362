#include "cli/Interrupt_cleanup.h"

#include <algorithm>
#include <array>
#include <atomic>

#include <windows.h>

#include "sound/Pending_output.h"

namespace {

// The longest progress line a stop clears.
constexpr std::size_t longestLine = 256;
// How often the handler looks whether the conversion has taken the stop.
constexpr DWORD pollMilliseconds = 10;
// How many looks before the handler lets the program end anyway: 4 s, less
// than the 5 s Windows gives a console program that is being closed.
constexpr int patientPolls = 400;

// The characters the progress line holds now.
std::atomic<std::size_t> lineLength{0};
// A stop has arrived.
std::atomic<bool> stopAsked{false};
// The conversion has taken the stop: it removes its output and ends the
// program itself.
std::atomic<bool> stopTaken{false};

// Clears the progress line on standard error, ignoring failures: there is
// nobody left to tell.
void clearProgressLine() noexcept {
  const std::size_t length = std::min(lineLength.load(), longestLine);
  if (length == 0) {
    return;
  }
  std::array<char, longestLine + 2> text{};
  text.fill(' ');
  text[0] = '\r';
  text[length + 1] = '\r';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(length + 2), &written,
            nullptr);
}

// Runs on a thread of its own for Ctrl-C, Ctrl-Break, a closed console, a
// logoff or a shutdown. While an output is being written, it waits for the
// conversion to take the stop (and never returns then); otherwise it clears
// the progress line and lets Windows end the program.
BOOL WINAPI onStop(DWORD /*event*/) {
  stopAsked.store(true);
  for (int poll = 0; poll < patientPolls; ++poll) {
    // Read before stopTaken: the conversion takes the stop before it stops
    // writing, so no output is seen as gone that the stop still removes.
    const bool writing = pending_output::path() != nullptr;
    if (stopTaken.load()) {
      Sleep(INFINITE);
    }
    if (!writing) {
      break;
    }
    Sleep(pollMilliseconds);
  }
  clearProgressLine();
  return FALSE;
}

} // namespace

InterruptCleanup::InterruptCleanup() { SetConsoleCtrlHandler(onStop, TRUE); }

InterruptCleanup::~InterruptCleanup() {
  SetConsoleCtrlHandler(onStop, FALSE);
  lineLength.store(0);
}

void InterruptCleanup::progressLineDrawn(std::size_t length) noexcept { lineLength.store(length); }

void InterruptCleanup::takeStop() {
  if (stopAsked.load() && !stopTaken.exchange(true)) {
    throw ConversionStopped();
  }
}

void InterruptCleanup::endAfterStop() noexcept { ExitProcess(STATUS_CONTROL_C_EXIT); }
