#ifndef SINUVANE_CLI_COMMAND_LINE_H
#define SINUVANE_CLI_COMMAND_LINE_H

#include <iosfwd>
#include <string>
#include <vector>

// Exit status when every file converted.
inline constexpr int exitConverted = 0;
// Exit status when any file failed.
inline constexpr int exitFailed = 1;
// Exit status of a usage error: an unknown option, no file.
inline constexpr int exitUsage = 2;

// Runs the command-line converter on arguments (without the program name):
// converts each FILE in turn, reports each result on out (success) or err
// (failure), and draws a progress bar on err when showProgress is set.
// Returns the exit status.
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool showProgress);

#endif
