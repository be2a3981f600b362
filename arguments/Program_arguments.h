#ifndef SINUVANE_ARGUMENTS_PROGRAM_ARGUMENTS_H
#define SINUVANE_ARGUMENTS_PROGRAM_ARGUMENTS_H

// The command line of either program as UTF-8 text, the way the programs
// take every text. The system's calls are in Program_arguments_posix.cpp and
// Program_arguments_windows.cpp.

#include <string>
#include <vector>

// The arguments after the program name. On Windows they come from the
// UTF-16 command line, so that any file name survives (argv holds them in
// the ANSI code page), with what the shell leaves to programs there done as
// Windows programs do it: a FILE with '*' or '?' becomes the files it names,
// in the order of their names, and "/?" asks for the help (--help).
// Elsewhere they are argv's bytes, which the shell has expanded.
std::vector<std::string> commandLineArguments(int argc, char** argv);

#endif
