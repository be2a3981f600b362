/*
 * Starts a child with posix_spawn, its standard streams redirected by a list of file actions, and
 * turns its end into one int. Output goes straight to a file, or through a pipe that the parent
 * drains into that file before it waits for the child. The drain comes first because a child
 * facing a full pipe blocks in its write and would never end.
 */
#include "tests/support/Program_run.h"

#include <algorithm>
#include <array>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

namespace {

// Copies what the program writes into the pipe to run.outputFile, up to
// run.outputLimit bytes.
void copyFromPipe(int readEnd, const ProgramRun& run) {
  constexpr std::size_t blockSize = 4096;
  std::ofstream file(run.outputFile, std::ios::binary | std::ios::trunc);
  std::array<char, blockSize> block{};
  std::size_t copied = 0;
  while (copied < run.outputLimit) {
    // The last read shrinks to what the limit leaves: with a limit of 5000, full blocks give 4096
    // bytes, then 904.
    const std::size_t wanted = std::min(block.size(), run.outputLimit - copied);
    const ssize_t got = read(readEnd, block.data(), wanted);
    if (got <= 0) {
      return;
    }
    file.write(block.data(), got);
    copied += static_cast<std::size_t>(got);
  }
}

} // namespace

int runProgram(const ProgramRun& run) {
  // Permissions of the files made for the streams: read and write for all,
  // less the umask.
  constexpr mode_t fileMode = 0666;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeEnds[2] = {-1, -1};
  if (run.outputThroughPipe && pipe(pipeEnds) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // A descriptor open for reading only refuses every write (EBADF).
  const int outputFlags =
      run.outputRefusesWrites ? O_RDONLY | O_CREAT : O_WRONLY | O_CREAT | O_TRUNC;
  if (run.outputThroughPipe) {
    // The child performs these in the order added, so the duplicate must exist before the original
    // ends are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.outputFile.c_str(), outputFlags,
                                     fileMode);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, fileMode);
  if (!run.inputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, run.inputFile.c_str(), O_RDONLY, 0);
  }

  std::vector<std::string> words{run.program};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    // These pointers reach into words, which therefore must be complete by now and outlive the
    // spawn.
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  pid_t child = 0;
  const int started =
      posix_spawn(&child, run.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (run.outputThroughPipe) {
    // While the parent holds a writing end, the read in copyFromPipe never sees end of file.
    close(pipeEnds[1]);
    if (started == 0) {
      copyFromPipe(pipeEnds[0], run);
    }
    // Closed before the wait, so a child still writing past the limit gets SIGPIPE or EPIPE
    // instead of blocking.
    close(pipeEnds[0]);
  }
  if (started != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

} // namespace test_support
