/*
 * Passes the command line to runUserInterface and returns its status.
 */
#include <iostream>

#include "arguments/Program_arguments.h"
#include "ui/User_Interface.h"

int main(int argc, char** argv) {
  return runUserInterface(commandLineArguments(argc, argv), std::cout, std::cerr);
}
