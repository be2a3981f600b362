#include "cli/Terminal.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

bool standardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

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
