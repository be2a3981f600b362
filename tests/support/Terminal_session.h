#ifndef SINUVANE_TESTS_SUPPORT_TERMINAL_SESSION_H
#define SINUVANE_TESTS_SUPPORT_TERMINAL_SESSION_H

// A program of the build run on a terminal of its own, as a user runs it:
// on Linux a pseudo-terminal (forkpty) that is its standard input, output
// and error; on Windows a new console, which the test attaches to. The test
// reads what the terminal shows and types keys on it, without Return. One
// source file per system (Terminal_session_posix.cpp,
// Terminal_session_windows.cpp); free of any test framework.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The longest a session waits for what it waits for: far beyond what a
// program needs under a sanitizer or Wine on two busy cores.
inline constexpr std::chrono::seconds sessionPatience{60};

// How a program on a terminal ended.
struct SessionEnd {
  bool exited = false; // it exited, rather than being ended by a signal (or not ending)
  int code = -1;       // its exit code, when it exited
  int signal = 0;      // the signal that ended it, when one did (POSIX)
};

class TerminalSession {
public:
  // Starts program with arguments (UTF-8) on a terminal of columns columns.
  TerminalSession(const std::string& program, const std::vector<std::string>& arguments,
                  unsigned short columns = 80);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  // Ends the program if it still runs, and closes the terminal.
  ~TerminalSession();

  // Whether the program started.
  bool started() const;
  // Waits until the terminal shows text: on a pseudo-terminal, written
  // after what the last wait found; on a console, on its screen now. False
  // when the program closed the terminal or the patience ran out first.
  bool waitFor(const std::string& text);
  // What the terminal has shown: on a pseudo-terminal everything written
  // to it; on a console its screen's characters, row after row.
  std::string shown();
  // Types keys on the terminal, without Return.
  void type(const std::string& keys);
  // Sends the program a signal (POSIX; nothing elsewhere).
  void signal(int number);
  // Waits for the program's end, at most the patience.
  SessionEnd end();

private:
  struct System;
  std::unique_ptr<System> system;
};

#ifndef _WIN32
// In a child about to run a program: every signal acts as in a fresh
// shell, whatever the test runner ignores or blocks.
void freshShellSignals();
#endif

#ifdef _WIN32
// The characters of the console screen buffer screen (a HANDLE), row after
// row with nothing between them, so that a line wrapped onto the next row
// reads on.
std::string consoleScreenText(void* screen);
// Presses and releases keys on the console whose input is input (a
// HANDLE); returns whether the console took every one.
bool typeOnConsole(void* input, const std::wstring& keys);
#endif

} // namespace test_support

#endif
