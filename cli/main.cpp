#include <iostream>

#include "cli/Command_line.h"
#include "cli/Terminal.h"

int main(int argc, char** argv) {
  const ConsoleTextEncoding utf8Console;
  Console console;
  console.showProgress = standardErrorIsTerminal();
  console.columns = standardErrorColumns;
  return runCommandLine(commandLineArguments(argc, argv), std::cout, std::cerr, console);
}
