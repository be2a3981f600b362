#include "cli/Command_line.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "cli/Info_report.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "sound/Sound_error.h"

namespace {

constexpr std::string_view programName = "sinuvane-cli";
constexpr std::string_view closeFailedNotice = "A file has not closed.";
constexpr std::string_view stdoutFailure = "cannot write to standard output";

constexpr std::string_view usageText =
    "Usage: sinuvane-cli [--negate] [--keep-edges] [--ignore-pulse-total] FILE...\n"
    "       sinuvane-cli --info [--json] [--keep-edges] [--ignore-pulse-total] FILE...\n"
    "Converts each CSW tape image FILE into an 8-bit mono WAV file of sine\n"
    "half-waves, written beside it under the same name with the extension \"wav\".\n"
    "\n"
    "  --negate              negate the signal: the first half-wave goes to the\n"
    "                        other side\n"
    "  --keep-edges          keep the edge before each pause: a pulse too long for\n"
    "                        a sine half-wave starts with a short one, and a tape\n"
    "                        ending on a half-wave gets one more, so that every\n"
    "                        edge crosses the zero line\n"
    "  --ignore-pulse-total  take the pulse total from the data when the header\n"
    "                        declares another, with a warning naming both; every\n"
    "                        other check still applies\n"
    "  --info                write nothing: report on each FILE its header, its\n"
    "                        pulses and playing time, and what converting it gives\n"
    "  --json                with --info: the report as JSON\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "  --                    end of the options: every later argument is a FILE\n"
    "\n"
    "Exit status: 0 when every FILE converted (with --info: would convert), 1 when\n"
    "any failed, 2 on a usage error.\n";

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
  bool keepEdges = false;
  bool ignorePulseTotal = false;
  bool info = false;
  bool json = false;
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
    } else if (argument == "--keep-edges") {
      request.keepEdges = true;
    } else if (argument == "--ignore-pulse-total") {
      request.ignorePulseTotal = true;
    } else if (argument == "--info") {
      request.info = true;
    } else if (argument == "--json") {
      request.json = true;
    } else if (argument == "--help") {
      request.help = true;
    } else if (argument == "--version") {
      request.version = true;
    } else if (request.usageError.empty()) {
      request.usageError = "unknown option '" + argument + "'";
    }
  }
  if (request.usageError.empty() && request.json && !request.info) {
    request.usageError = "--json needs --info";
  }
  if (request.usageError.empty() && request.files.empty()) {
    request.usageError = "no FILE given";
  }
  return request;
}

// One conversion, the same steps in the same order as the window's; a
// pulse total ignored by the load is told on err.
void convert(const std::string& file, bool negate, std::ostream& err) {
  MainProgram_ns::loadPulses(file);
  if (const auto mismatch = MainProgram_ns::ignoredPulseTotal()) {
    err << programName << ": " << file << ": warning: the header declares " << mismatch->declared
        << " pulses, the data holds " << mismatch->found << '\n';
  }
  MainProgram_ns::createOutput(file);
  MainProgram_ns::synthesiseSineWaves(negate);
  MainProgram_ns::closeOutput();
}

// The report on every file; the status tells whether all would convert.
int report(const Request& request, std::ostream& out) {
  std::vector<FileReport> reports;
  for (const std::string& file : request.files) {
    reports.push_back({file, describeTape(file, request.ignorePulseTotal, request.keepEdges)});
  }
  if (request.json) {
    printJsonReports(out, reports);
  } else {
    for (std::size_t i = 0; i < reports.size(); ++i) {
      out << (i == 0 ? "" : "\n");
      printTextReport(out, reports[i], request.ignorePulseTotal);
    }
  }
  const bool allConvert = std::all_of(reports.begin(), reports.end(),
                                      [](const FileReport& file) { return converts(file.report); });
  return allConvert ? exitConverted : exitFailed;
}

// Fails the run when out could not take what was written to it: a script
// reading the output would miss it.
int checkedStatus(int status, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out.fail()) {
    err << programName << ": " << stdoutFailure << '\n';
    return exitFailed;
  }
  return status;
}

// Converts every file in turn; the status tells whether all converted.
int convertAll(const Request& request, std::ostream& out, std::ostream& err, bool showProgress) {
  ProgressBar bar(err);
  if (showProgress) {
    MainProgram_ns::registerProgressCallback([&bar] { bar.step(); });
  } else {
    MainProgram_ns::registerProgressCallback({});
  }
  MainProgram_ns::ignorePulseTotal(request.ignorePulseTotal);
  MainProgram_ns::keepEdges(request.keepEdges);

  int status = exitConverted;
  for (const std::string& file : request.files) {
    try {
      convert(file, request.negate, err);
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
  MainProgram_ns::ignorePulseTotal(false);
  MainProgram_ns::keepEdges(false);
  return status;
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

  const int status =
      request.info ? report(request, out) : convertAll(request, out, err, showProgress);
  return checkedStatus(status, out, err);
}
