#include "cli/Command_line.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/Command_arguments.h"
#include "cli/Info_report.h"
#include "cli/Interrupt_cleanup.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "csw/Csw_errors.h"
#include "sound/File_name.h"
#include "sound/Sound_error.h"

namespace {

constexpr std::string_view programName = "sinuvane-cli";
constexpr std::string_view closeFailedNotice = "A file has not closed.";
constexpr std::string_view stdoutFailure = "cannot write to standard output";

constexpr std::string_view usageText =
    "Usage: sinuvane-cli [--negate] [--keep-edges] [--rate HZ] [--ignore-pulse-total]\n"
    "                    FILE...\n"
    "       sinuvane-cli --info [--json] [--keep-edges] [--rate HZ] [--ignore-pulse-total]\n"
    "                    FILE...\n"
    "Converts each tape image FILE (CSW, TZX, TAP or PZX) into an 8-bit mono WAV\n"
    "file of sine half-waves, written beside it under the same name with the\n"
    "extension \"wav\".\n"
    "\n"
    "  --negate              negate the signal: the first half-wave goes to the\n"
    "                        other side\n"
    "  --keep-edges          keep the edge before each pause: a pulse too long for\n"
    "                        a sine half-wave starts with a short one, and a tape\n"
    "                        ending on a half-wave gets one more, so that every\n"
    "                        edge crosses the zero line\n"
    "  --rate HZ             write the WAV file at HZ samples per second, 8000 to\n"
    "                        192000; without it a TZX, TAP or PZX file gets 44100\n"
    "                        and a CSW file keeps its own rate\n"
    "  --ignore-pulse-total  take the pulse total from the data when the header\n"
    "                        declares another, with a warning naming both; every\n"
    "                        other check still applies\n"
    "  --info                write nothing: report on each FILE its header, its\n"
    "                        pulses and playing time, and what converting it gives\n"
    "  --json                with --info: the report as JSON\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n"
    "  --                    end of the options: every later argument is a FILE\n"
    "\n"
    "Exit status: 0 when every FILE converted (with --info: would convert), 1 when\n"
    "any failed, 2 on a usage error.\n";

// A progress bar on one terminal line, advanced by the driver's progress
// calls; the driver signals about one call per hundredth of the pulses. It
// fits the terminal's width, so that it never wraps onto another line.
class ProgressBar {
public:
  ProgressBar(std::ostream& stream, std::size_t (*terminalColumns)())
      : err(stream), columns(terminalColumns) {}

  // One progress call of the driver.
  void step() {
    if (percent < fullPercent) {
      ++percent;
      draw();
    }
  }

  // Removes the bar, leaving the line empty for the next message.
  void clear() {
    if (drawn > 0) {
      err << '\r' << std::string(drawn, ' ') << '\r' << std::flush;
    }
    drawn = 0;
    percent = 0;
    InterruptCleanup::progressLineDrawn(0);
  }

private:
  static constexpr int fullPercent = 100;
  // The widest bar, between its brackets.
  static constexpr std::size_t widestBar = 40;
  // The width assumed when the terminal does not tell.
  static constexpr std::size_t defaultColumns = 80;
  // The characters around the bar: "[", "] " and the widest "100%".
  static constexpr std::size_t aroundBar = 7;
  // Room for the widest percentage alone.
  static constexpr std::size_t percentOnly = 4;

  void draw() {
    std::size_t width = columns != nullptr ? columns() : 0;
    if (width == 0) {
      width = defaultColumns;
    }
    // The last column is left free: a character there makes some
    // terminals move on to the next line.
    const std::size_t room = width - 1;
    const std::string figure = std::to_string(percent) + '%';
    std::string line;
    if (room > aroundBar) {
      const std::size_t bar = std::min(widestBar, room - aroundBar);
      const std::size_t filled = static_cast<std::size_t>(percent) * bar / fullPercent;
      line = '[' + std::string(filled, '#') + std::string(bar - filled, ' ') + "] " + figure;
    } else if (room >= percentOnly) {
      line = figure;
    }
    if (line.empty() && drawn == 0) {
      return;
    }
    // Spaces over what a wider line before left.
    const std::size_t length = line.size();
    line.resize(std::max(length, drawn), ' ');
    drawn = std::max(length, drawn);
    InterruptCleanup::progressLineDrawn(drawn);
    err << '\r' << line << std::flush;
  }

  std::ostream& err;
  std::size_t (*columns)();
  int percent = 0;
  std::size_t drawn = 0; // characters the line holds
};

// What the command line asks for.
struct Request {
  bool negate = false;
  bool keepEdges = false;
  bool ignorePulseTotal = false;
  bool info = false;
  bool json = false;
  std::optional<std::uint32_t> rate; // --rate HZ
  CommandArguments command;          // --help, --version, the FILEs and a usage error
};

// The option that takes a rate, and what it says when that rate is wrong.
constexpr std::string_view rateOption = "--rate";
constexpr std::string_view rateUsage =
    "--rate needs a number of samples per second from 8000 to 192000";

// The rate of "--rate=HZ"; nothing when HZ is no rate that can be chosen.
std::optional<std::uint32_t> rateOf(std::string_view option) {
  const std::string_view digits = option.substr(rateOption.size() + 1);
  std::uint32_t rate = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rate);
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty() ||
      rate < MainProgram_ns::lowestRate || rate > MainProgram_ns::highestRate) {
    return std::nullopt;
  }
  return rate;
}

// The arguments with "--rate HZ" joined into "--rate=HZ", so that HZ is not
// taken for a FILE; a --rate with nothing after it stays as it is.
std::vector<std::string> joinRate(const std::vector<std::string>& arguments) {
  std::vector<std::string> joined;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!optionsEnded && arguments[i] == rateOption && i + 1 < arguments.size()) {
      joined.push_back(std::string(rateOption) + "=" + arguments[++i]);
      continue;
    }
    optionsEnded = optionsEnded || arguments[i] == "--";
    joined.push_back(arguments[i]);
  }
  return joined;
}

Request parse(const std::vector<std::string>& arguments) {
  Request request;
  bool badRate = false;
  request.command = readCommandArguments(joinRate(arguments), [&](const std::string& option) {
    if (option == rateOption || option.starts_with(std::string(rateOption) + "=")) {
      request.rate = option == rateOption ? std::nullopt : rateOf(option);
      badRate = badRate || !request.rate;
    } else if (option == "--negate") {
      request.negate = true;
    } else if (option == "--keep-edges") {
      request.keepEdges = true;
    } else if (option == "--ignore-pulse-total") {
      request.ignorePulseTotal = true;
    } else if (option == "--info") {
      request.info = true;
    } else if (option == "--json") {
      request.json = true;
    } else {
      return false;
    }
    return true;
  });
  std::string& usageError = request.command.usageError;
  if (usageError.empty() && badRate) {
    usageError = rateUsage;
  }
  if (usageError.empty() && request.json && !request.info) {
    usageError = "--json needs --info";
  }
  if (usageError.empty() && request.command.files.empty()) {
    usageError = "no FILE given";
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
  for (const std::string& file : request.command.files) {
    reports.push_back(
        {file, describeTape(file, request.ignorePulseTotal, request.keepEdges, request.rate)});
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

// Whether two output names name the same file: the same text, or another
// path to a file that exists.
bool sameOutput(const std::string& first, const std::string& second) {
  if (first == second) {
    return true;
  }
  std::error_code unknown;
  return std::filesystem::equivalent(pathOfFileName(first), pathOfFileName(second), unknown);
}

// The message of a failed conversion: the error's text, and for a pulse
// total that is the file's only fault the option that converts it.
std::string failureText(const std::string& file, const std::exception& error,
                        const Request& request) {
  std::string text = error.what();
  const auto* coded = dynamic_cast<const CodedError<CswError>*>(&error);
  if (!request.ignorePulseTotal && coded != nullptr && coded->code() == CswError::wrongPulseTotal &&
      describeTape(file, false, request.keepEdges, request.rate).onlyThePulseTotalIsWrong) {
    text += " (converts with --ignore-pulse-total)";
  }
  return text;
}

// Converts every file in turn; the status tells whether all converted.
int convertAll(const Request& request, std::ostream& out, std::ostream& err,
               const Console& console) {
  ProgressBar bar(err, console.columns);
  // Each progress step of the driver is also where a stop from outside is
  // taken, where it is not handled as it arrives.
  MainProgram_ns::registerProgressCallback([&bar, &console] {
    InterruptCleanup::takeStop();
    if (console.showProgress) {
      bar.step();
    }
  });
  MainProgram_ns::ignorePulseTotal(request.ignorePulseTotal);
  MainProgram_ns::keepEdges(request.keepEdges);
  MainProgram_ns::chooseRate(request.rate);
  // A stop from outside removes the output being written.
  const InterruptCleanup cleanup;

  int status = exitConverted;
  // Every output written so far, with the file it was written from.
  std::vector<std::pair<std::string, std::string>> written;
  for (const std::string& file : request.command.files) {
    const std::string output = MainProgram_ns::outputFileName(file);
    const auto earlier = std::find_if(written.begin(), written.end(), [&](const auto& entry) {
      return sameOutput(entry.second, output);
    });
    if (earlier != written.end()) {
      err << programName << ": " << file << ": " << output << " was already written from "
          << earlier->first << " in this run\n";
      status = exitFailed;
      continue;
    }
    try {
      convert(file, request.negate, err);
      if (console.showProgress) {
        bar.clear();
      }
      written.emplace_back(file, output);
      out << file << " -> " << output << '\n';
    } catch (const ConversionStopped&) {
      // The driver has closed and removed the output.
      if (console.showProgress) {
        bar.clear();
      }
      InterruptCleanup::endAfterStop();
    } catch (const ErrorFamily& error) {
      if (console.showProgress) {
        bar.clear();
      }
      err << programName << ": " << file << ": " << failureText(file, error, request) << '\n';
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
  MainProgram_ns::chooseRate(std::nullopt);
  return status;
}

} // namespace

int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const Console& console) {
  const Request request = parse(arguments);
  if (const auto status = answerCommandArguments(request.command, programName, usageText,
                                                 SINUVANE_VERSION, out, err)) {
    return *status;
  }

  const int status = request.info ? report(request, out) : convertAll(request, out, err, console);
  return checkedStatus(status, out, err);
}
