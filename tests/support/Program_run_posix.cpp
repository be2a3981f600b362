#include "tests/support/Program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

int runProgram(const ProgramRun& run) {
  // Permissions of the files made for the streams: read and write for all,
  // less the umask.
  constexpr mode_t fileMode = 0666;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A descriptor open for reading only refuses every write (EBADF).
  const int outputFlags =
      run.outputRefusesWrites ? O_RDONLY | O_CREAT : O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.outputFile.c_str(), outputFlags,
                                   fileMode);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, fileMode);

  std::vector<std::string> words{run.program};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  pid_t child = 0;
  const int started =
      posix_spawn(&child, run.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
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
