#include "cli/Command_line.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "conversion/Mainprogram.h"
#include "sound/Sound_error.h"

namespace {

constexpr std::string_view programName = "sinuvane-cli";
constexpr std::string_view closeFailedNotice = "A file has not closed.";
constexpr std::string_view stdoutFailure = "cannot write to standard output";

constexpr std::string_view usageText =
    "Usage: sinuvane-cli [--negate] FILE...\n"
    "Converts each CSW tape image FILE into an 8-bit mono WAV file of sine\n"
    "half-waves, written beside it under the same name with the extension \"wav\".\n"
    "\n"
    "  --negate   negate the signal: the first half-wave goes to the other side\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options: every later argument is a FILE\n"
    "\n"
    "Exit status: 0 when every FILE converted, 1 when any failed, 2 on a usage error.\n";

// A progress bar on one terminal line, advanced by the driver's progress
// calls; the driver signals about one call per hundredth of the pulses.
class ProgressBar {
public:
  explicit ProgressBar(std::ostream& stream) : err(stream) {}

  // One progress call of the driver.
  void step() {
    if (percent < fullPercent) {
      ++percent;
      draw();
    }
  }

  // Removes the bar, leaving the line empty for the next message.
  void clear() {
    err << '\r' << std::string(lineWidth, ' ') << '\r' << std::flush;
    percent = 0;
  }

private:
  static constexpr int fullPercent = 100;
  static constexpr int barWidth = 40;
  static constexpr std::size_t lineWidth = barWidth + 8;

  void draw() {
    const int filled = percent * barWidth / fullPercent;
    err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
        << std::string(static_cast<std::size_t>(barWidth - filled), ' ') << "] " << percent << '%'
        << std::flush;
  }

  std::ostream& err;
  int percent = 0;
};

// What the command line asks for.
struct Request {
  bool negate = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
  std::string usageError; // empty when the arguments are usable
};

Request parse(const std::vector<std::string>& arguments) {
  Request request;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      request.files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--negate") {
      request.negate = true;
    } else if (argument == "--help") {
      request.help = true;
    } else if (argument == "--version") {
      request.version = true;
    } else if (request.usageError.empty()) {
      request.usageError = "unknown option '" + argument + "'";
    }
  }
  if (request.usageError.empty() && request.files.empty()) {
    request.usageError = "no FILE given";
  }
  return request;
}

// One conversion, the same steps in the same order as the window's.
void convert(const std::string& file, bool negate) {
  MainProgram_ns::loadPulses(file);
  MainProgram_ns::createOutput(file);
  MainProgram_ns::synthesiseSineWaves(negate);
  MainProgram_ns::closeOutput();
}

} // namespace

int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool showProgress) {
  const Request request = parse(arguments);
  if (request.help) {
    out << usageText;
    return exitConverted;
  }
  if (request.version) {
    out << programName << ' ' << SINUVANE_VERSION << '\n';
    return exitConverted;
  }
  if (!request.usageError.empty()) {
    err << programName << ": " << request.usageError << '\n'
        << "Try '" << programName << " --help'.\n";
    return exitUsage;
  }

  ProgressBar bar(err);
  if (showProgress) {
    MainProgram_ns::registerProgressCallback([&bar] { bar.step(); });
  } else {
    MainProgram_ns::registerProgressCallback({});
  }

  int status = exitConverted;
  for (const std::string& file : request.files) {
    try {
      convert(file, request.negate);
      if (showProgress) {
        bar.clear();
      }
      out << file << " -> " << MainProgram_ns::outputFileName(file) << '\n';
    } catch (const ErrorFamily& error) {
      if (showProgress) {
        bar.clear();
      }
      err << programName << ": " << file << ": " << error.what() << '\n';
      status = exitFailed;
      if (MainProgram_ns::fileCloseFailed()) {
        err << closeFailedNotice << '\n';
        break;
      }
    }
  }
  MainProgram_ns::registerProgressCallback({});
  // A result line that could not be written is a failure too: a script
  // reading the output would miss it.
  out.flush();
  if (out.fail()) {
    err << programName << ": " << stdoutFailure << '\n';
    status = exitFailed;
  }
  return status;
}
