#include "cli/Command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "arguments/Command_arguments.h"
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
    "Usage: sinuvane-cli [OPTION...] FILE...\n"
    "       sinuvane-cli --info [--json] [OPTION...] FILE...\n"
    "Converts each tape image FILE (CSW, TZX, TAP or PZX) into an 8-bit mono WAV\n"
    "file of sine half-waves, written beside it under the same name with the\n"
    "extension \"wav\".\n"
    "\n"
    "  -o, --output FILE     write the WAV file of the one FILE as FILE; \"-\" writes\n"
    "                        it to standard output (for a player: | aplay)\n"
    "  --output-dir DIR      write each WAV file into the folder DIR instead\n"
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
    "  --accept-v1           also read CSW files of version 1 (1.00 and 1.01)\n"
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
      show('\r' + std::string(drawn, ' ') + '\r');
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
    show('\r' + line);
  }

  // Puts text on the terminal in one write, so that a stop arriving
  // meanwhile finds either all of a drawing there or none of it.
  void show(const std::string& text) { err << text << std::flush; }

  std::ostream& err;
  std::size_t (*columns)();
  int percent = 0;
  std::size_t drawn = 0; // characters the line holds
};

// The name -o takes for standard output.
constexpr std::string_view standardOutputName = "-";
// How messages call standard output.
constexpr std::string_view standardOutputShown = "standard output";

// What the command line asks for.
struct Request {
  bool negate = false;
  bool keepEdges = false;
  bool ignorePulseTotal = false;
  bool acceptVersion1 = false;
  bool info = false;
  bool json = false;
  std::optional<std::string> output;    // -o: the output of the one FILE; "-" standard output
  std::optional<std::string> outputDir; // --output-dir: the folder of every output
  std::optional<std::string> rateText;  // --rate: the rate as given
  std::optional<std::uint32_t> rate;    // the rate, once checked
  CommandArguments command; // --help, --version, the FILEs and a usage error

  // Whether the WAV goes to standard output.
  bool toStandardOutput() const { return output == standardOutputName; }
};

// The options that take a value, and what the value is, for messages.
struct ValueOption {
  std::string_view name;                      // "--output"
  std::string_view valueName;                 // "FILE"
  std::optional<std::string> Request::*value; // where it goes
};
constexpr std::array valueOptions{
    ValueOption{"-o", "FILE", &Request::output},
    ValueOption{"--output", "FILE", &Request::output},
    ValueOption{"--output-dir", "DIR", &Request::outputDir},
    ValueOption{"--rate", "HZ", &Request::rateText},
};

// What --rate says when its value is no rate that can be chosen.
constexpr std::string_view rateUsage =
    "--rate needs a number of samples per second from 8000 to 192000";

// The rate of a --rate value; nothing when it is no rate that can be chosen.
std::optional<std::uint32_t> rateOf(std::string_view digits) {
  std::uint32_t rate = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rate);
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty() ||
      rate < MainProgram_ns::lowestRate || rate > MainProgram_ns::highestRate) {
    return std::nullopt;
  }
  return rate;
}

Request parse(const std::vector<std::string>& arguments) {
  Request request;
  // The first fault of the arguments that the common reading does not see.
  std::string fault;
  const auto refuse = [&fault](const std::string& error) {
    if (fault.empty()) {
      fault = error;
    }
  };
  std::vector<std::string_view> valueNames;
  for (const ValueOption& option : valueOptions) {
    valueNames.push_back(option.name);
  }
  const auto takeValue = [&](const std::string& name, const std::optional<std::string>& value) {
    const auto option =
        std::find_if(valueOptions.begin(), valueOptions.end(),
                     [&name](const ValueOption& candidate) { return candidate.name == name; });
    std::optional<std::string>& field = request.*(option->value);
    if (field) {
      refuse(name + " is given twice");
    }
    if (!value) {
      refuse(name + " needs a " + std::string(option->valueName));
    }
    field = value.value_or("");
  };
  request.command = readCommandArguments(
      arguments,
      [&request](const std::string& option) {
        if (option == "--negate") {
          request.negate = true;
        } else if (option == "--keep-edges") {
          request.keepEdges = true;
        } else if (option == "--ignore-pulse-total") {
          request.ignorePulseTotal = true;
        } else if (option == "--accept-v1") {
          request.acceptVersion1 = true;
        } else if (option == "--info") {
          request.info = true;
        } else if (option == "--json") {
          request.json = true;
        } else {
          return false;
        }
        return true;
      },
      valueNames, takeValue);
  const std::vector<std::string>& files = request.command.files;
  if (request.rateText) {
    request.rate = rateOf(*request.rateText);
    if (!request.rate) {
      refuse(std::string(rateUsage));
    }
  }
  if (request.json && !request.info) {
    refuse("--json needs --info");
  }
  if (files.empty()) {
    refuse("no FILE given");
  }
  if (request.output && request.outputDir) {
    refuse("-o and --output-dir exclude each other");
  }
  if (request.output && request.output->empty()) {
    refuse("-o needs a FILE");
  }
  if (request.outputDir && request.outputDir->empty()) {
    refuse("--output-dir needs a DIR");
  }
  if (request.output && files.size() > 1) {
    refuse("-o names the output of a single FILE");
  }
  std::error_code unknown;
  if (request.outputDir && !request.outputDir->empty() &&
      !std::filesystem::is_directory(*request.outputDir, unknown)) {
    refuse("--output-dir: no folder '" + *request.outputDir + "'");
  }
  if (request.command.usageError.empty()) {
    request.command.usageError = fault;
  }
  return request;
}

// The WAV file the conversion of file writes; empty for standard output.
std::string outputNameFor(const Request& request, const std::string& file) {
  if (request.toStandardOutput()) {
    return {};
  }
  if (request.output) {
    return *request.output;
  }
  if (request.outputDir) {
    const std::string filePart = std::filesystem::path(file).filename().string();
    return (std::filesystem::path(*request.outputDir) / MainProgram_ns::outputFileName(filePart))
        .string();
  }
  return MainProgram_ns::outputFileName(file);
}

// How the report judges file: as this request's conversion would.
ReportSettings reportSettings(const Request& request, const std::string& file) {
  ReportSettings settings;
  settings.ignorePulseTotal = request.ignorePulseTotal;
  settings.keepEdges = request.keepEdges;
  settings.acceptVersion1 = request.acceptVersion1;
  settings.outputIsStream = request.toStandardOutput();
  settings.outputName = outputNameFor(request, file);
  settings.rate = request.rate;
  return settings;
}

// One conversion, the same steps in the same order as the window's, into
// output or, when that is empty, into wav (standard output); a pulse total
// ignored by the load is told on err.
void convert(const std::string& file, const std::string& output, std::streambuf& wav, bool negate,
             std::ostream& err) {
  MainProgram_ns::loadPulses(file);
  for (const std::string& warning : MainProgram_ns::allowedFaultWarnings()) {
    err << programName << ": " << file << ": warning: " << warning << '\n';
  }
  if (output.empty()) {
    MainProgram_ns::createOutputOn(wav, std::string(standardOutputShown));
  } else {
    MainProgram_ns::createOutputAs(file, output);
  }
  MainProgram_ns::synthesiseSineWaves(negate);
  MainProgram_ns::closeOutput();
}

// The report on every file; the status tells whether all would convert.
int report(const Request& request, std::ostream& out) {
  std::vector<FileReport> reports;
  for (const std::string& file : request.command.files) {
    reports.push_back({file, describeTape(file, reportSettings(request, file))});
  }
  if (request.json) {
    printJsonReports(out, reports);
  } else {
    for (std::size_t i = 0; i < reports.size(); ++i) {
      out << (i == 0 ? "" : "\n");
      printTextReport(out, reports[i]);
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
// total or a version that is the file's only fault the option that
// converts it, as the report on the conversion's own load says.
std::string failureText(const std::string& file, const std::exception& error,
                        const Request& request) {
  std::string text = error.what();
  const auto* coded = dynamic_cast<const CodedError<CswError>*>(&error);
  if (coded == nullptr) {
    return text;
  }
  const auto report = [&] {
    return describeLoad(MainProgram_ns::lastLoad(), file, reportSettings(request, file));
  };
  if (coded->code() == CswError::wrongPulseTotal && !request.ignorePulseTotal &&
      report().onlyThePulseTotalIsWrong) {
    text += " (converts with --ignore-pulse-total)";
  } else if (coded->code() == CswError::unsupportedVersion && !request.acceptVersion1 &&
             report().convertsAsVersionOne) {
    text += " (converts with --accept-v1)";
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
  MainProgram_ns::acceptVersion1(request.acceptVersion1);
  MainProgram_ns::chooseRate(request.rate);
  // A stop from outside removes the output being written.
  const InterruptCleanup cleanup;

  int status = exitConverted;
  // Every output written so far, with the file it was written from.
  std::vector<std::pair<std::string, std::string>> written;
  for (const std::string& file : request.command.files) {
    const std::string output = outputNameFor(request, file);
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
      convert(file, output, *out.rdbuf(), request.negate, err);
      if (console.showProgress) {
        bar.clear();
      }
      if (!request.toStandardOutput()) {
        written.emplace_back(file, output);
        out << file << " -> " << output << '\n';
      }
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
      // Standard output is no file: after a failure there (a reader that
      // quit) the one message is enough, and the run has no more FILEs.
      if (MainProgram_ns::fileCloseFailed() && !request.toStandardOutput()) {
        err << closeFailedNotice << '\n';
        break;
      }
    }
  }
  MainProgram_ns::registerProgressCallback({});
  MainProgram_ns::ignorePulseTotal(false);
  MainProgram_ns::keepEdges(false);
  MainProgram_ns::acceptVersion1(false);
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

  if (request.info) {
    return checkedStatus(report(request, out), out, err);
  }
  if (request.toStandardOutput()) {
    if (console.outputIsTerminal) {
      err << programName << ": refusing to write a WAV to a terminal\n"
          << "Try '" << programName << " --help'.\n";
      return exitUsage;
    }
    if (console.prepareWavOutput != nullptr) {
      console.prepareWavOutput();
    }
    // Standard output holds the WAV alone, and its failure has been told.
    return convertAll(request, out, err, console);
  }
  return checkedStatus(convertAll(request, out, err, console), out, err);
}
