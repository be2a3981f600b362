#include "cli/Command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "arguments/Command_arguments.h"
#include "cli/Deck_play.h"
#include "cli/Info_report.h"
#include "cli/Interrupt_cleanup.h"
#include "cli/Terminal_line.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "csw/Csw_errors.h"
#include "sound/File_name.h"
#include "sound/Sound_error.h"
#include "tape/Tape_file.h"

namespace {

constexpr std::string_view programName = cliProgramName;
constexpr std::string_view closeFailedNotice = "A file has not closed.";
constexpr std::string_view stdoutFailure = "cannot write to standard output";
// What is said of each FILE the run did not come to after a file that has
// not closed.
constexpr std::string_view notConvertedAfterStop =
    "not converted (the run stopped at a file that has not closed)";

constexpr std::string_view usageText =
    "Usage: sinuvane-cli [OPTION...] FILE...\n"
    "       sinuvane-cli --info [--json] [OPTION...] FILE...\n"
    "       sinuvane-cli --play [--from-block N] [OPTION...] FILE\n"
    "Converts each tape image FILE (CSW, the ZX Spectrum's TZX, TAP and PZX, the\n"
    "Amstrad CPC's CDT, the MSX's TSX and CAS, the Acorn machines' UEF, the ZX81's\n"
    "P and the ZX80's O files, and the Commodore 64's, VIC-20's and C16's TAP)\n"
    "into an 8-bit mono WAV file of sine half-waves, written beside it under the\n"
    "same name with the extension \"wav\". FILE \"-\" is the tape on standard input, told by its\n"
    "signature only (so not a TAP file), with -o or --output-dir naming its WAV.\n"
    "With --play the one FILE plays into the sound output as a tape deck plays\n"
    "it, the samples of its WAV file; in a terminal the keys space (pause, play\n"
    "on), n (next block), p (this block's start, or the one before) and q (quit)\n"
    "work without Return, and the tape stops by itself where it says stop.\n"
    "\n"
    "  -o, --output FILE     write the WAV file of the one FILE as FILE; \"-\" writes\n"
    "                        it to standard output (for a player: | aplay)\n"
    "  --output-dir DIR      write each WAV file into the folder DIR instead; that\n"
    "                        of standard input as DIR/stdin.wav\n"
    "  -n, --no-clobber      leave a WAV file that exists alone, and say so\n"
    "  --negate              negate the signal: the first half-wave goes to the\n"
    "                        other side\n"
    "  --keep-edges          keep the edge before each pause: a pulse too long for\n"
    "                        a sine half-wave starts with a short one, and a tape\n"
    "                        ending on a half-wave gets one more, so that every\n"
    "                        edge crosses the zero line\n"
    "  --rate HZ             write the WAV file at HZ samples per second, 8000 to\n"
    "                        192000; without it a tape image gets 44100\n"
    "                        and a CSW file keeps its own rate\n"
    "  --level PERCENT       draw the half-waves' peak at PERCENT of the full level,\n"
    "                        1 to 100 (default 100), for a machine that wants less\n"
    "  --stereo-inverted     two channels instead of one, the second the first\n"
    "                        negated, for an input that wants the two sides of a\n"
    "                        stereo plug in opposition\n"
    "  --ignore-pulse-total  take the pulse total from the data when the header\n"
    "                        declares another, with a warning naming both; every\n"
    "                        other check still applies\n"
    "  --accept-v1           also read CSW files of version 1 (1.00 and 1.01)\n"
    "  --info                write nothing: report on each FILE its header, its\n"
    "                        pulses and playing time, and what converting it gives\n"
    "  --json                with --info: the report as JSON\n"
    "  --play                play the one FILE into the sound output instead of\n"
    "                        writing its WAV file; it ends once the last sample\n"
    "                        has played, or at q\n"
    "  --from-block N        with --play: start at block N, as --info numbers them\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n"
    "  --                    end of the options: every later argument is a FILE\n"
    "\n"
    "A short option's value may follow it at once (-oFILE), a long option's\n"
    "after '=' (--output=FILE); short options without a value combine (-nh).\n"
    "\n"
    "Exit status: 0 when every FILE converted (with --info: would convert; with\n"
    "--play: played to its end or until q) or was left alone by -n, 1 when any\n"
    "failed, 2 on a usage error.\n";

// A progress bar on one terminal line, naming the file it is for, advanced
// by the driver's progress calls; the driver signals about one call per
// hundredth of the pulses. It fits the terminal's width, so that it never
// wraps onto another line: the name gives way first, down to its end (the
// file part), then the bar.
class ProgressBar {
public:
  ProgressBar(std::ostream& stream, std::size_t (*terminalColumns)())
      : line(stream, terminalColumns) {}

  // Starts the bar of the file name, at 0%.
  void begin(const std::string& name) {
    file = name;
    percent = 0;
  }

  // One progress call of the driver.
  void step() {
    if (percent < fullPercent) {
      ++percent;
      draw();
    }
  }

  // Removes the bar, leaving the line empty for the next message.
  void clear() {
    line.clear();
    percent = 0;
  }

private:
  static constexpr int fullPercent = 100;
  // The widest bar, between its brackets.
  static constexpr std::size_t widestBar = 40;
  // The narrowest bar that leaves room for the name.
  static constexpr std::size_t narrowestBarBesideName = 10;
  // The characters around the bar: "[", "] " and the widest "100%".
  static constexpr std::size_t aroundBar = 7;
  // Room for the widest percentage alone.
  static constexpr std::size_t percentOnly = 4;
  // What stands for the start of a name cut short.
  static constexpr std::string_view cutMark = "...";
  // The shortest name shown: the cut mark and a few of its last characters.
  static constexpr std::size_t shortestName = 8;

  // The name as it fits before a bar of room columns in all, name, space
  // and bar together; empty when it does not fit. A name cut short keeps
  // its end, from the start of a character (a byte of UTF-8 takes at most
  // one column).
  std::string fittedName(std::size_t room) const {
    const std::size_t besideBar = aroundBar + narrowestBarBesideName + 1;
    if (file.empty() || room < besideBar + shortestName) {
      return {};
    }
    const std::size_t fits = room - besideBar;
    if (file.size() <= fits) {
      return file;
    }
    constexpr unsigned char continuationMask = 0xC0;
    constexpr unsigned char continuationByte = 0x80;
    std::size_t from = file.size() - (fits - cutMark.size());
    while (from < file.size() &&
           (static_cast<unsigned char>(file[from]) & continuationMask) == continuationByte) {
      ++from;
    }
    return std::string(cutMark) + file.substr(from);
  }

  void draw() {
    const std::size_t room = line.room();
    const std::string figure = std::to_string(percent) + '%';
    std::string text;
    if (room > aroundBar) {
      const std::string name = fittedName(room);
      const std::size_t barRoom = room - (name.empty() ? 0 : name.size() + 1);
      const std::size_t bar = std::min(widestBar, barRoom - aroundBar);
      const std::size_t filled = static_cast<std::size_t>(percent) * bar / fullPercent;
      text = (name.empty() ? std::string() : name + ' ') + '[' + std::string(filled, '#') +
             std::string(bar - filled, ' ') + "] " + figure;
    } else if (room >= percentOnly) {
      text = figure;
    }
    line.draw(text);
  }

  TerminalLine line;
  std::string file; // the file the bar is for
  int percent = 0;
};

// The name -o takes for standard output.
constexpr std::string_view standardOutputName = "-";
// How messages call standard output.
constexpr std::string_view standardOutputShown = "standard output";
// What the WAV file of standard input is named after in --output-dir.
constexpr std::string_view standardInputFilePart = "stdin";

// What the command line asks for.
struct Request {
  bool negate = false;
  bool keepEdges = false;
  bool ignorePulseTotal = false;
  bool acceptVersion1 = false;
  bool info = false;
  bool json = false;
  bool noClobber = false; // -n: an output that exists is left alone
  bool play = false;      // --play: the one FILE plays into the sound output
  bool stereoInverted = false; // --stereo-inverted: two channels in opposition
  std::optional<std::string> output;    // -o: the output of the one FILE; "-" standard output
  std::optional<std::string> outputDir; // --output-dir: the folder of every output
  std::optional<std::string> rateText;  // --rate: the rate as given
  std::optional<std::uint32_t> rate;    // the rate, once checked
  std::optional<std::string> levelText; // --level: the level as given
  std::uint32_t level = MainProgram_ns::fullLevel; // the level, once checked
  std::optional<std::string> fromBlockText; // --from-block: the block as given
  std::optional<std::size_t> fromBlock;      // the block, once checked
  CommandArguments command; // --help, --version, the FILEs and a usage error

  // Whether the WAV goes to standard output.
  bool toStandardOutput() const { return output == standardOutputName; }
  // How many FILEs are standard input.
  std::size_t standardInputs() const {
    return static_cast<std::size_t>(
        std::count_if(command.files.begin(), command.files.end(),
                      [](const std::string& file) { return Tape_ns::namesStandardInput(file); }));
  }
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
    ValueOption{"--level", "PERCENT", &Request::levelText},
    ValueOption{"--from-block", "N", &Request::fromBlockText},
};

// What --rate, --level and --from-block say when their value is not one
// that can be chosen.
constexpr std::string_view rateUsage =
    "--rate needs a number of samples per second from 8000 to 192000";
constexpr std::string_view levelUsage = "--level needs a percentage from 1 to 100";
constexpr std::string_view fromBlockUsage = "--from-block needs a block number from 1 on";

// The number the decimal digits give, from lowest to highest; nothing when
// they give none in that range.
template <class Number>
std::optional<Number> numberIn(std::string_view digits, Number lowest, Number highest) {
  Number number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty() ||
      number < lowest || number > highest) {
    return std::nullopt;
  }
  return number;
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
        if (option == "-n" || option == "--no-clobber") {
          request.noClobber = true;
        } else if (option == "--negate") {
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
        } else if (option == "--play") {
          request.play = true;
        } else if (option == "--stereo-inverted") {
          request.stereoInverted = true;
        } else {
          return false;
        }
        return true;
      },
      valueNames, takeValue, StandardInput::read);
  const std::vector<std::string>& files = request.command.files;
  if (request.rateText) {
    request.rate =
        numberIn(*request.rateText, MainProgram_ns::lowestRate, MainProgram_ns::highestRate);
    if (!request.rate) {
      refuse(std::string(rateUsage));
    }
  }
  if (request.levelText) {
    const std::optional<std::uint32_t> level =
        numberIn(*request.levelText, MainProgram_ns::lowestLevel, MainProgram_ns::fullLevel);
    if (!level) {
      refuse(std::string(levelUsage));
    }
    request.level = level.value_or(MainProgram_ns::fullLevel);
  }
  if (request.fromBlockText) {
    request.fromBlock = numberIn(*request.fromBlockText, std::size_t{1},
                                 std::numeric_limits<std::size_t>::max());
    if (!request.fromBlock) {
      refuse(std::string(fromBlockUsage));
    }
    if (!request.play) {
      refuse("--from-block needs --play");
    }
  }
  if (request.play) {
    // The deck writes no file: what names or guards one has no use.
    for (const auto& [given, option] :
         {std::pair{request.info, "--info"}, std::pair{request.output.has_value(), "-o"},
          std::pair{request.outputDir.has_value(), "--output-dir"},
          std::pair{request.noClobber, "-n"}}) {
      if (given) {
        refuse(std::string("--play and ") + option + " exclude each other");
      }
    }
    if (files.size() > 1) {
      refuse("--play plays a single FILE");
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
  if (request.standardInputs() > 1) {
    refuse("'-' (standard input) is given twice");
  }
  if (request.standardInputs() > 0 && !request.info && !request.play && !request.output &&
      !request.outputDir) {
    refuse("'-' (standard input) needs -o or --output-dir to name its WAV file");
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
    const std::string filePart = Tape_ns::namesStandardInput(file)
                                     ? std::string(standardInputFilePart)
                                     : std::filesystem::path(file).filename().string();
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
  settings.stereoInverted = request.stereoInverted;
  return settings;
}

// Loads file as a conversion loads it and tells on err what the load let
// pass.
void loadTelling(const std::string& file, std::ostream& err) {
  MainProgram_ns::loadPulses(file);
  for (const std::string& warning : MainProgram_ns::allowedFaultWarnings()) {
    err << programName << ": " << file << ": warning: " << warning << '\n';
  }
}

// One conversion, the same steps in the same order as the window's, into
// output or, when that is empty, into wav (standard output); a pulse total
// ignored by the load is told on err.
void convert(const std::string& file, const std::string& output, std::streambuf& wav, bool negate,
             std::ostream& err) {
  loadTelling(file, err);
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

// While it lives, the driver loads and draws as the request chooses; its
// own choices come back when it goes.
class DriverChoices {
public:
  explicit DriverChoices(const Request& request) {
    MainProgram_ns::ignorePulseTotal(request.ignorePulseTotal);
    MainProgram_ns::keepEdges(request.keepEdges);
    MainProgram_ns::acceptVersion1(request.acceptVersion1);
    MainProgram_ns::chooseRate(request.rate);
    MainProgram_ns::chooseLevel(request.level);
    MainProgram_ns::chooseStereoInverted(request.stereoInverted);
  }
  DriverChoices(const DriverChoices&) = delete;
  DriverChoices& operator=(const DriverChoices&) = delete;
  ~DriverChoices() {
    MainProgram_ns::ignorePulseTotal(false);
    MainProgram_ns::keepEdges(false);
    MainProgram_ns::acceptVersion1(false);
    MainProgram_ns::chooseRate(std::nullopt);
    MainProgram_ns::chooseLevel(MainProgram_ns::fullLevel);
    MainProgram_ns::chooseStereoInverted(false);
  }
};

// Plays the one FILE into the sound output, after loading it as a
// conversion loads it: whatever a conversion refuses is refused, in its
// words, before any sound.
int play(const Request& request, std::ostream& err, const Console& console) {
  const std::string& file = request.command.files.front();
  const DriverChoices choices(request);
  try {
    loadTelling(file, err);
    MainProgram_ns::refuseWhatWouldNotConvert();
  } catch (const ErrorFamily& error) {
    err << programName << ": " << file << ": " << failureText(file, error, request) << '\n';
    return exitFailed;
  }
  DeckChoices deck;
  deck.negate = request.negate;
  deck.keepEdges = request.keepEdges;
  deck.level = request.level;
  deck.stereoInverted = request.stereoInverted;
  deck.fromBlock = request.fromBlock;
  return playLoadedTape(file, deck, err, console);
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
  const DriverChoices choices(request);
  // A stop from outside removes the output being written.
  const InterruptCleanup cleanup;

  int status = exitConverted;
  // Every output written so far, with the file it was written from.
  std::vector<std::pair<std::string, std::string>> written;
  const std::vector<std::string>& files = request.command.files;
  for (auto next = files.begin(); next != files.end(); ++next) {
    const std::string& file = *next;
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
    std::error_code unknown;
    if (request.noClobber && !output.empty() &&
        std::filesystem::exists(std::filesystem::symlink_status(pathOfFileName(output), unknown))) {
      err << programName << ": " << file << ": " << output
          << " exists, left alone (--no-clobber)\n";
      continue;
    }
    bar.begin(file);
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
        for (auto skipped = next + 1; skipped != files.end(); ++skipped) {
          err << programName << ": " << *skipped << ": " << notConvertedAfterStop << '\n';
        }
        break;
      }
    }
  }
  MainProgram_ns::registerProgressCallback({});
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

  // A standard stream that is a terminal takes no WAV and gives no tape.
  const auto refuseTerminal = [&err](std::string_view refusal) {
    err << programName << ": " << refusal << '\n'
        << "Try '" << programName << " --help'.\n";
    return exitUsage;
  };
  if (request.standardInputs() > 0) {
    if (console.inputIsTerminal) {
      return refuseTerminal("refusing to read a tape from a terminal");
    }
    if (console.prepareTapeInput != nullptr) {
      console.prepareTapeInput();
    }
  }
  if (request.info) {
    return checkedStatus(report(request, out), out, err);
  }
  if (request.play) {
    return play(request, err, console);
  }
  if (request.toStandardOutput()) {
    if (console.outputIsTerminal) {
      return refuseTerminal("refusing to write a WAV to a terminal");
    }
    if (console.prepareWavOutput != nullptr) {
      console.prepareWavOutput();
    }
    // Standard output holds the WAV alone, and its failure has been told.
    return convertAll(request, out, err, console);
  }
  return checkedStatus(convertAll(request, out, err, console), out, err);
}
