#ifndef SINUVANE_CLI_TERMINAL_H
#define SINUVANE_CLI_TERMINAL_H

// What the command-line converter asks of the system about its standard
// streams. The system's calls are in Terminal_posix.cpp and
// Terminal_windows.cpp.

#include <cstddef>

// Whether standard input is a terminal.
bool standardInputIsTerminal();
// Whether standard output is a terminal.
bool standardOutputIsTerminal();
// Whether standard error is a terminal.
bool standardErrorIsTerminal();
// The width of the terminal standard error shows on, in columns; 0 when it
// is not a terminal or does not tell.
std::size_t standardErrorColumns();
// Makes standard output fit for a WAV file: bytes go out unchanged, and a
// reader that quits makes a write fail instead of ending the program.
void prepareStandardOutputForWav();
// Makes standard input fit for a tape: bytes come in unchanged.
void prepareStandardInputForTape();

// While it exists, text written to the console shows as UTF-8: the
// program's texts carry file names in UTF-8. A Windows console is set to
// that code page and given its own back after; elsewhere it does nothing.
class ConsoleTextEncoding {
public:
  ConsoleTextEncoding();
  ConsoleTextEncoding(const ConsoleTextEncoding&) = delete;
  ConsoleTextEncoding& operator=(const ConsoleTextEncoding&) = delete;
  // Gives the console its code page back; never throws.
  ~ConsoleTextEncoding();

private:
  unsigned int savedCodePage; // the console's code page before; 0 when none
};

#endif
