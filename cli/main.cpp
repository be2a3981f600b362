#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/Command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return runCommandLine(arguments, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
