#ifndef SINUVANE_CLI_COMMAND_ARGUMENTS_H
#define SINUVANE_CLI_COMMAND_ARGUMENTS_H

// The command line as both programs read it: the options a program knows,
// --help (-h) and --version, and the FILE arguments. "--" ends the options;
// "-" alone and every argument that does not start with '-' is a FILE.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// What the options common to both programs and the FILE arguments say.
struct CommandArguments {
  bool help = false;              // --help or -h
  bool version = false;           // --version
  std::vector<std::string> files; // the FILE arguments, in order
  std::string usageError;         // the first fault of the arguments; empty when none
};

// The exit status of a usage error.
inline constexpr int commandUsageStatus = 2;

// Reads arguments; takeOption is offered every option other than the common
// ones and returns false for one it does not know.
inline CommandArguments
readCommandArguments(const std::vector<std::string>& arguments,
                     const std::function<bool(const std::string&)>& takeOption) {
  CommandArguments command;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      command.files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      command.help = true;
    } else if (argument == "--version") {
      command.version = true;
    } else if (!takeOption(argument) && command.usageError.empty()) {
      command.usageError = "unknown option '" + argument + "'";
    }
  }
  return command;
}

// Answers --help with usage and --version with the program's name and
// version on out, or tells the usage error on err; returns the exit status
// then, or nothing when the program is to go on.
inline std::optional<int> answerCommandArguments(const CommandArguments& command,
                                                 std::string_view programName,
                                                 std::string_view usage, std::string_view version,
                                                 std::ostream& out, std::ostream& err) {
  if (command.help) {
    out << usage;
    return 0;
  }
  if (command.version) {
    out << programName << ' ' << version << '\n';
    return 0;
  }
  if (!command.usageError.empty()) {
    err << programName << ": " << command.usageError << '\n'
        << "Try '" << programName << " --help'.\n";
    return commandUsageStatus;
  }
  return std::nullopt;
}

#endif
