#ifndef SINUVANE_ARGUMENTS_COMMAND_ARGUMENTS_H
#define SINUVANE_ARGUMENTS_COMMAND_ARGUMENTS_H

// The command line as both programs read it: the options a program knows,
// --help (-h) and --version, and the FILE arguments. "--" ends the options;
// "-" alone and every argument that does not start with '-' is a FILE.

#include <algorithm>
#include <cstddef>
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

// An option that takes a value (its name) and the value: "--output=FILE"
// carries it, "-o FILE" takes the next argument; none when nothing follows.
using TakeValue = std::function<void(const std::string& option, const std::optional<std::string>& value)>;

// Reads arguments; takeOption is offered every option other than the common
// ones and returns false for one it does not know. The options named in
// valueOptions take a value, which goes to takeValue.
inline CommandArguments
readCommandArguments(const std::vector<std::string>& arguments,
                     const std::function<bool(const std::string&)>& takeOption,
                     const std::vector<std::string_view>& valueOptions = {},
                     const TakeValue& takeValue = {}) {
  CommandArguments command;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    const bool isOption = !optionsEnded && argument.size() >= 2 && argument[0] == '-';
    const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    const std::string name = argument.substr(0, equals);
    const bool takesValue =
        isOption && std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
    if (!isOption) {
      command.files.push_back(argument);
    } else if (takesValue) {
      std::optional<std::string> value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (at + 1 < arguments.size()) {
        value = arguments[++at];
      }
      takeValue(name, value);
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
