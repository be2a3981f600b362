#ifndef SINUVANE_CLI_TERMINAL_H
#define SINUVANE_CLI_TERMINAL_H

// What the command-line converter asks of the system about its standard
// streams. The system's calls are in Terminal_posix.cpp and
// Terminal_windows.cpp.

#include <chrono>
#include <cstddef>
#include <optional>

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

// Keys as they are pressed, from the terminal on standard input, without
// Return and without echo: the deck's keys. While it lives the terminal
// gives each key at once, and Ctrl-C still stops the program. The
// terminal's own settings come back when it goes, when the program exits,
// when a stop ends the program (Ctrl-C, a kill, a closed terminal, an
// abort) and while it is suspended (Ctrl-Z; single keys again once it goes
// on). Where standard input is not a terminal it changes nothing and no
// key comes. One lives at a time.
class SingleKeyInput {
public:
  SingleKeyInput();
  SingleKeyInput(const SingleKeyInput&) = delete;
  SingleKeyInput& operator=(const SingleKeyInput&) = delete;
  // Gives the terminal its own settings back; never throws.
  ~SingleKeyInput();

  // Whether keys come from a terminal.
  bool active() const { return isActive; }
  // The next key pressed, as the character the terminal gives for it,
  // waiting at most timeout for one; nothing when none came.
  std::optional<char> nextKey(std::chrono::milliseconds timeout);

private:
  bool isActive; // standard input is a terminal in single-key mode
  bool ended;    // the terminal has gone: no key will come
};

#endif
