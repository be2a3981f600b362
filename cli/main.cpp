#include <iostream>

#include "cli/Command_line.h"
#include "arguments/Program_arguments.h"
#include "cli/Terminal.h"

int main(int argc, char** argv) {
  // The standard streams get buffers of their own: a WAV goes to standard
  // output a buffer at a time, not a byte at a time through the C library.
  std::ios::sync_with_stdio(false);
  const ConsoleTextEncoding utf8Console;
  Console console;
  console.outputIsTerminal = standardOutputIsTerminal();
  console.prepareWavOutput = prepareStandardOutputForWav;
  console.inputIsTerminal = standardInputIsTerminal();
  console.prepareTapeInput = prepareStandardInputForTape;
  console.showProgress = standardErrorIsTerminal();
  console.columns = standardErrorColumns;
  return runCommandLine(commandLineArguments(argc, argv), std::cout, std::cerr, console);
}
