#include <iostream>
#include <string>
#include <vector>

#include "cli/Command_line.h"
#include "cli/Terminal.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  Console console;
  console.showProgress = standardErrorIsTerminal();
  console.columns = standardErrorColumns;
  return runCommandLine(arguments, std::cout, std::cerr, console);
}
