#include <iostream>

#include "cli/Command_line.h"
#include "cli/Console.h"

int main(int argc, char** argv) {
  const ConsoleTextEncoding utf8Console;
  return runCommandLine(commandLineArguments(argc, argv), std::cout, std::cerr,
                        standardErrorIsTerminal());
}
