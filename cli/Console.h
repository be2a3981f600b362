#ifndef SINUVANE_CLI_CONSOLE_H
#define SINUVANE_CLI_CONSOLE_H

// What the converter needs of its system around the standard streams: its
// arguments as UTF-8 text, whether standard error is a terminal, binary
// standard output. One source file per system implements it
// (Console_posix.cpp, Console_windows.cpp).

#include <string>
#include <vector>

// The arguments after the program name, as UTF-8 text. On Windows they come
// from the UTF-16 command line, so that any file name survives; elsewhere
// they are argv's bytes.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Whether standard error is a terminal (a console window on Windows).
bool standardErrorIsTerminal();

// Makes standard output pass bytes unchanged, for WAV data written to it;
// on Windows it would otherwise turn every byte 10 into 13, 10. Call before
// anything is written there.
void useBinaryStandardOutput();

// While it exists, text written to the console shows as UTF-8: the
// program's texts carry file names in UTF-8. Windows consoles are set to
// that code page and given their own back after; elsewhere it does nothing.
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
