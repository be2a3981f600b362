#ifndef SINUVANE_CLI_TERMINAL_H
#define SINUVANE_CLI_TERMINAL_H

// What the command-line converter asks of the system about its standard
// streams. The system's calls are in Terminal_posix.cpp; a port adds its
// own counterpart.

#include <cstddef>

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

#endif
