#include "cli/Terminal.h"

#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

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
