/*
 * Runs a program in a new console and attaches the test process to that console, so that it can
 * read the screen and put key events into the input. The constructor must start the program, leave
 * the test's own console, attach, and only then open the two console handles. Waiting is done by
 * looking at the whole screen again every 10 ms, as no stream of output is kept. The process
 * handle shows both whether the program started and whether it has ended.
 */
#include "tests/support/Terminal_session.h"

#include <array>

#include <windows.h>

#include "tests/support/Program_run.h"

namespace test_support {

namespace {

// How often a wait looks at the console again.
constexpr DWORD lookMilliseconds = 10;

} // namespace

std::string consoleScreenText(void* screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(screen, &info) == 0) {
    return {};
  }
  // The size is that of the whole screen buffer, not just the visible window: 80 columns by 300
  // rows make 24000 cells, and column 5 of row 2, counted from 0, is at index 165.
  const auto cells = static_cast<DWORD>(info.dwSize.X * info.dwSize.Y);
  std::wstring characters(cells, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, characters.data(), cells, COORD{0, 0}, &read);
  std::string text;
  for (DWORD i = 0; i < read; ++i) {
    // Only the low byte of a character is kept, which leaves ASCII unchanged.
    text += static_cast<char>(characters[i]);
  }
  return text;
}

bool typeOnConsole(void* input, const std::wstring& keys) {
  bool typed = true;
  for (const wchar_t key : keys) {
    std::array<INPUT_RECORD, 2> records{};
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i].EventType = KEY_EVENT;
      records[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
      records[i].Event.KeyEvent.wRepeatCount = 1;
      records[i].Event.KeyEvent.uChar.UnicodeChar = key;
    }
    DWORD written = 0;
    // The write stands before typed in the condition, so later keys are still sent after one has
    // failed, while the result stays false.
    typed = WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()),
                               &written) != 0 &&
            typed;
  }
  return typed;
}

struct TerminalSession::System {
  PROCESS_INFORMATION process{};
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE screen = INVALID_HANDLE_VALUE;

  // The characters of the console's screen, row after row.
  std::string screenText() const { return consoleScreenText(screen); }
};

TerminalSession::TerminalSession(const std::string& program,
                                 const std::vector<std::string>& arguments, unsigned short columns)
    : system(std::make_unique<System>()) {
  std::wstring commandLine = commandLineOf(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USECOUNTCHARS;
  startup.dwXCountChars = columns;
  constexpr DWORD rows = 24;
  startup.dwYCountChars = rows;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                     nullptr, nullptr, &startup, &system->process) == 0) {
    // A null process handle is what started() and the destructor take as no program.
    system->process = PROCESS_INFORMATION{};
    return;
  }
  // A process can be attached to only one console at a time, so AttachConsole would fail while the
  // test still had its own.
  FreeConsole();
  const auto deadline = std::chrono::steady_clock::now() + sessionPatience;
  // Attaching can fail until the new process has set up its console, so it is tried again until
  // the patience runs out.
  while (AttachConsole(system->process.dwProcessId) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return;
    }
    Sleep(lookMilliseconds);
  }
  // Ctrl-C on that console is not the test's.
  SetConsoleCtrlHandler(nullptr, TRUE);
  // CONIN$ and CONOUT$ name the console attached at this moment, even when the test's standard
  // handles are redirected.
  system->input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  system->screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
}

TerminalSession::~TerminalSession() {
  if (system->process.hProcess != nullptr) {
    if (WaitForSingleObject(system->process.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(system->process.hProcess, 1);
      // TerminateProcess only starts the ending, so the process is waited for before its handles
      // are closed.
      WaitForSingleObject(system->process.hProcess, INFINITE);
    }
    CloseHandle(system->process.hProcess);
    CloseHandle(system->process.hThread);
  }
  for (const HANDLE handle : {system->input, system->screen}) {
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    }
  }
  FreeConsole();
}

bool TerminalSession::started() const { return system->process.hProcess != nullptr; }

bool TerminalSession::waitFor(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + sessionPatience;
  for (;;) {
    if (system->screenText().find(text) != std::string::npos) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline ||
        WaitForSingleObject(system->process.hProcess, 0) == WAIT_OBJECT_0) {
      // The program may have written the text between the last look and its end, so the screen is
      // read once more; the test's own attachment keeps the console there.
      return system->screenText().find(text) != std::string::npos;
    }
    Sleep(lookMilliseconds);
  }
}

std::string TerminalSession::shown() { return system->screenText(); }

void TerminalSession::type(const std::string& keys) {
  // Each byte becomes one wide character, which is right for ASCII keys.
  typeOnConsole(system->input, std::wstring(keys.begin(), keys.end()));
}

void TerminalSession::signal(int /*number*/) {}

SessionEnd TerminalSession::end() {
  SessionEnd how;
  // WaitForSingleObject takes milliseconds, so 60 seconds become 60000.
  const DWORD patience = static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sessionPatience).count());
  if (WaitForSingleObject(system->process.hProcess, patience) != WAIT_OBJECT_0) {
    return how;
  }
  DWORD code = 0;
  GetExitCodeProcess(system->process.hProcess, &code);
  how.exited = true;
  // A crash also arrives as an exit code: 0xC0000005 becomes -1073741819, with exited true and
  // signal 0.
  how.code = static_cast<int>(code);
  return how;
}

} // namespace test_support
