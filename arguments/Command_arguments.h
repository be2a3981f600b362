#ifndef SINUVANE_ARGUMENTS_COMMAND_ARGUMENTS_H
#define SINUVANE_ARGUMENTS_COMMAND_ARGUMENTS_H

// The command line as both programs read it, as GNU tools read theirs: the
// options a program knows, --help (-h) and --version, and the FILE
// arguments. "--" ends the options; every argument that does not start with
// '-' is a FILE, and so is "-" alone, which names standard input. A long
// option's value follows it after '=' (--output=FILE) or is the next
// argument; a short option's value is the rest of its argument (-oFILE) or
// the next one, and short options without a value may share one argument
// (-nh is -n -h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tape/Tape_file.h"

// What the options common to both programs and the FILE arguments say.
struct CommandArguments {
  bool help = false;              // --help or -h
  bool version = false;           // --version
  std::vector<std::string> files; // the FILE arguments, in order
  std::string usageError;         // the first fault of the arguments; empty when none
};

// The exit status of a usage error.
inline constexpr int commandUsageStatus = 2;
// The exit status of a run that failed: a file that could not be converted
// or closed.
inline constexpr int commandFailureStatus = 1;

// Whether a program reads a FILE "-" from standard input.
enum class StandardInput : std::uint8_t {
  refused, // "-" is a usage error: the program has no use for standard input
  read,    // "-" is a FILE like any other, read from standard input
};

// An option that takes a value (its name) and the value: "--output=FILE"
// and "-oFILE" carry it, "-o FILE" takes the next argument; none when
// nothing follows.
using TakeValue = std::function<void(const std::string& option, const std::optional<std::string>& value)>;

// Reads arguments; takeOption is offered every option other than the common
// ones, a short one as "-n", and returns false for one it does not know. The
// options named in valueOptions ("-o", "--output") take a value, which goes
// to takeValue. A FILE "-" is taken as standardInput says.
inline CommandArguments
readCommandArguments(const std::vector<std::string>& arguments,
                     const std::function<bool(const std::string&)>& takeOption,
                     const std::vector<std::string_view>& valueOptions = {},
                     const TakeValue& takeValue = {},
                     StandardInput standardInput = StandardInput::refused) {
  CommandArguments command;
  const auto refuse = [&command](const std::string& error) {
    if (command.usageError.empty()) {
      command.usageError = error;
    }
  };
  const auto takesValue = [&valueOptions](const std::string& name) {
    return std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
  };
  // An option without a value: a common one or one takeOption knows.
  const auto takeFlag = [&](const std::string& option) {
    if (option == "--help" || option == "-h") {
      command.help = true;
    } else if (option == "--version") {
      command.version = true;
    } else {
      return takeOption(option);
    }
    return true;
  };
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // The value of the option ending at argument's character from: the rest
    // of the argument, else the next argument.
    const auto valueFrom = [&](std::size_t from) -> std::optional<std::string> {
      if (from < argument.size()) {
        return argument.substr(from);
      }
      if (at + 1 < arguments.size()) {
        return arguments[++at];
      }
      return std::nullopt;
    };
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (Tape_ns::namesStandardInput(argument) && standardInput == StandardInput::refused) {
        refuse("'-' (standard input) is not read by this program");
      }
      command.files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      if (takesValue(name)) {
        takeValue(name, equals != std::string::npos ? std::optional(argument.substr(equals + 1))
                                                    : valueFrom(argument.size()));
      } else if (!takeFlag(argument)) {
        refuse("unknown option '" + argument + "'");
      }
    } else {
      // One or more short options, the last of which may take the rest.
      for (std::size_t letter = 1; letter < argument.size(); ++letter) {
        const std::string option{'-', argument[letter]};
        if (takesValue(option)) {
          takeValue(option, valueFrom(letter + 1));
          break;
        }
        if (!takeFlag(option)) {
          refuse("unknown option '" + option + "'" +
                 (argument.size() > 2 ? " in '" + argument + "'" : std::string()));
          break;
        }
      }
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
