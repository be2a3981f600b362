#include "cli/Terminal.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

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
