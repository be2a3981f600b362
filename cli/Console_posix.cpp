/*
 * Hands argv's bytes on unchanged; output mode and text encoding need nothing here.
 */
#include "cli/Console.h"

#include <unistd.h>

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // Needs argc of at least 1, or the range runs backwards.
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void useBinaryStandardOutput() {}

ConsoleTextEncoding::ConsoleTextEncoding() : savedCodePage(0) {}

ConsoleTextEncoding::~ConsoleTextEncoding() = default;
