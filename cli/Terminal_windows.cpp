#include "cli/Terminal.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The highest character code a key gives the deck: the deck's keys are
// plain ASCII letters and the space.
constexpr wchar_t highestKey = 0x7F;

// The console's input and its own mode.
HANDLE consoleInput = nullptr;
DWORD ownMode = 0;
// Single keys are in force: the console event and the exit put the mode
// back.
std::atomic<bool> keysInForce{false};

// Puts the console's own mode back; never fails loudly.
void ownConsole() noexcept {
  if (keysInForce.load()) {
    SetConsoleMode(consoleInput, ownMode);
  }
}

// Ctrl-C, Ctrl-Break, a closed console, a logoff or a shutdown: the mode
// as it was, then the next handler (the program's own, or the system's end).
BOOL WINAPI onConsoleEvent(DWORD /*event*/) {
  ownConsole();
  return FALSE;
}

// The mode as it was at an exit that passes no destructor.
void ownConsoleAtExit() { ownConsole(); }

// The handling of an abort before single keys.
void (*earlierAbort)(int) = SIG_DFL;

// An abort: the mode as it was, then the abort as it would have gone.
extern "C" void onAbort(int signal) {
  ownConsole();
  std::signal(signal, earlierAbort);
  std::raise(signal);
}

} // namespace

// A console's input has a console mode; _isatty would also take the NUL
// device for a terminal.
bool standardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool standardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::size_t standardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console) == 0) {
    return 0;
  }
  return static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
}

void prepareStandardOutputForWav() {
  // Text mode would write every byte 10 as 13, 10. A write to a pipe whose
  // reader has gone fails here anyway: there is no SIGPIPE.
  _setmode(_fileno(stdout), _O_BINARY);
}

void prepareStandardInputForTape() {
  // Text mode would read every 13, 10 as 10 and end the input at the first
  // byte 26, which every TZX signature holds.
  _setmode(_fileno(stdin), _O_BINARY);
}

ConsoleTextEncoding::ConsoleTextEncoding() : savedCodePage(GetConsoleOutputCP()) {
  if (savedCodePage != 0) {
    SetConsoleOutputCP(CP_UTF8);
  }
}

ConsoleTextEncoding::~ConsoleTextEncoding() {
  if (savedCodePage != 0) {
    SetConsoleOutputCP(savedCodePage);
  }
}

SingleKeyInput::SingleKeyInput() : isActive(false), ended(false) {
  consoleInput = GetStdHandle(STD_INPUT_HANDLE);
  if (GetConsoleMode(consoleInput, &ownMode) == 0) {
    return;
  }
  static const bool exitHandled = std::atexit(ownConsoleAtExit) == 0;
  static_cast<void>(exitHandled);
  // Handlers run last registered first: this one before the program's.
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  earlierAbort = std::signal(SIGABRT, onAbort);
  keysInForce.store(true);
  // Ctrl-C stays a console event (processed input).
  const DWORD singleKeys = (ownMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                           ENABLE_PROCESSED_INPUT;
  isActive = SetConsoleMode(consoleInput, singleKeys) != 0;
}

SingleKeyInput::~SingleKeyInput() {
  if (!keysInForce.load()) {
    return;
  }
  ownConsole();
  keysInForce.store(false);
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  std::signal(SIGABRT, earlierAbort);
}

std::optional<char> SingleKeyInput::nextKey(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!isActive || ended) {
    Sleep(static_cast<DWORD>(timeout.count()));
    return std::nullopt;
  }
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD wait = static_cast<DWORD>(std::max<std::int64_t>(0, left.count()));
    const DWORD waited = WaitForSingleObject(consoleInput, wait);
    if (waited == WAIT_TIMEOUT) {
      return std::nullopt;
    }
    INPUT_RECORD record{};
    DWORD read = 0;
    if (waited != WAIT_OBJECT_0 || ReadConsoleInputW(consoleInput, &record, 1, &read) == 0) {
      ended = true;
      return std::nullopt;
    }
    // Key releases, keys without a character (arrows, Shift) and mouse or
    // window events are passed over.
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0) {
      const wchar_t key = record.Event.KeyEvent.uChar.UnicodeChar;
      if (key > 0 && key <= highestKey) {
        return static_cast<char>(key);
      }
    }
  }
}
