#ifndef SINUVANE_CLI_COMMAND_LINE_H
#define SINUVANE_CLI_COMMAND_LINE_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "arguments/Command_arguments.h"

// The program's name, as its messages begin.
inline constexpr std::string_view cliProgramName = "sinuvane-cli";

// Exit status when every file converted.
inline constexpr int exitConverted = 0;
// Exit status when any file failed.
inline constexpr int exitFailed = commandFailureStatus;
// Exit status of a usage error: an unknown option, no file.
inline constexpr int exitUsage = commandUsageStatus;

// What the converter knows of the streams it writes to.
struct Console {
  // Draw a progress bar on the error stream (a terminal).
  bool showProgress = false;
  // The error stream's width in columns, asked before each drawing; 0 (or
  // no function) when it does not tell.
  std::size_t (*columns)() = nullptr;
  // The output stream is a terminal: no WAV goes there.
  bool outputIsTerminal = false;
  // Makes the output stream fit for a WAV before one goes there (binary, a
  // reader that quits no crash); none: nothing to do.
  void (*prepareWavOutput)() = nullptr;
  // Standard input is a terminal: no tape is read from there.
  bool inputIsTerminal = false;
  // Makes standard input fit for a tape before one is read from it (binary);
  // none: nothing to do.
  void (*prepareTapeInput)() = nullptr;
};

// Runs the command-line converter on arguments (without the program name):
// converts each FILE in turn, reports each result on out (success) or err
// (failure), and draws a progress bar on err as console says. With "-o -"
// the WAV goes into out's buffer and nothing else goes to out; a FILE "-"
// is read from std::cin's buffer. With --play it plays the one FILE into
// the system's sound output instead (cli/Deck_play.h), its keys from the
// terminal on standard input, its status line on err as console says.
// Returns the exit status.
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const Console& console);

#endif
