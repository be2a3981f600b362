/*
 * Copies argv's entries after the first into strings; argc must be at least 1.
 */
#include "arguments/Program_arguments.h"

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
