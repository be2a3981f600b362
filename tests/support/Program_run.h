#ifndef SINUVANE_TESTS_SUPPORT_PROGRAM_RUN_H
#define SINUVANE_TESTS_SUPPORT_PROGRAM_RUN_H

// Runs another program of the build, without a shell in between, so that
// the tests pass any argument unchanged on every system. One source file per
// system implements it (Program_run_posix.cpp, Program_run_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// One run of a program and where its standard streams go.
struct ProgramRun {
  std::string program;                // the program's path, UTF-8
  std::vector<std::string> arguments; // its arguments after its name, UTF-8
  std::string outputFile;             // file that takes standard output, created or emptied
  std::string errorFile;              // file that takes standard error, created or emptied
  std::string inputFile = {};         // file that standard input reads; empty: this process's
  bool outputRefusesWrites = false;   // outputFile opened for reading only: every write fails
  // Standard output is a pipe whose bytes this process copies into
  // outputFile, up to outputLimit of them; then it closes its end, as a
  // reader that quits early does.
  bool outputThroughPipe = false;
  std::size_t outputLimit = SIZE_MAX; // the most bytes read from the pipe
};

#ifdef _WIN32
// The command line that starts program with arguments (UTF-8), each quoted
// the way the C runtime's parser reads it back.
std::wstring commandLineOf(const std::string& program, const std::vector<std::string>& arguments);
#endif

// Runs the program and waits for it to end. Returns its exit status, or -1
// when it could not be started or was ended by a signal.
int runProgram(const ProgramRun& run);

} // namespace test_support

#endif
