/*
 * Runs the converter's main window. A click, a drop or the FILE of the command line ends in
 * convertCSWFile, which has the MainProgram_ns driver load, synthesise and write one file while
 * progressStep moves the bar. Errors travel up as exceptions: runNamingFile adds the file's name,
 * attemptOfferingWayPast turns two kinds of refusal into a question, and applicationException
 * shows the rest. Playing a tape loads it through the same steps, then hands over to the deck
 * window. The driver's last load and its settings are shared state, so reports and status texts
 * must be made before the next load.
 */
#include "ui/User_Interface.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "arguments/Command_arguments.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_extensions.h"
#include "conversion/Tape_report.h"
#include "csw/Csw_errors.h"
#include "sound/File_name.h"
#include "sound/Sound_error.h"
#include "ui/Window_layout.h"

using namespace toolkit;

// Null until CreateForm has made the window; the exception handler and the queued conversion in
// runUserInterface reach the window through it.
TuserInterface* userInterface = nullptr;

namespace {

constexpr const char* applicationTitle = "Sinuvane";
constexpr const char* closeFailedNotice = "A file has not closed.";

// Where the window's settings are kept, and their names.
constexpr const char* settingsSection = "Converter";
// These names are the keys in the user's stored settings: after a rename the old value is no
// longer found and the default is used.
constexpr const char* negateSetting = "NegateSignal";
constexpr const char* keepEdgesSetting = "KeepEdges";
constexpr const char* levelSetting = "Level";
constexpr const char* folderSetting = "LastFolder";
constexpr const char* filterSetting = "Filter";

// The boxes that offer a way past a refusal, for a conversion and for the
// deck.
constexpr const char* convertAnywayCaption = "Convert anyway";
constexpr const char* playAnywayCaption = "Play anyway";
constexpr const char* pulseTotalWayPast =
    "The header's pulse total is the file's only fault: common tape tools write a wrong one. "
    "Converted anyway, the pulses are counted from the data, as with --ignore-pulse-total.";
constexpr const char* versionOneWayPast =
    "This is a CSW file of version 1, which Sinuvane reads on request: it has no pulse total, "
    "and its pulses are those of its data, as with --accept-v1.";

// The window's layout, in pixels at the design resolution.
constexpr Bounds formBounds{0, 0, 610, 250};
constexpr Bounds label1Bounds{568, 8, 16, 13};
constexpr Bounds buttonBounds{40, 18, 225, 25};
constexpr Bounds checkBoxBounds{40, 64, 113, 17};
constexpr Bounds keepEdgesBounds{40, 88, 185, 17};
constexpr Bounds panelBounds{16, 128, 577, 81};
// This and the next two lie inside the progress panel, their parent, and must fit its 577 by 81:
// the bar ends at 8 + 561 = 569, as the file name does at 201 + 368.
constexpr Bounds convertingLabelBounds{8, 9, 185, 24};
constexpr Bounds progressBarBounds{8, 49, 561, 16};
constexpr Bounds convertingFileNameBounds{201, 14, 368, 16};
constexpr Bounds statusBounds{16, 216, 577, 16};
// The deck's button and the level, in the room right of the first ones.
constexpr Bounds playTapeBounds{320, 18, 225, 25};
constexpr LevelPlaces levelPlaces{{320, 66, 100, 13}, {424, 62, 50, 21}, {478, 66, 18, 13}};

constexpr int convertingFontHeight = -19;

constexpr int progressMin = 0;
constexpr int progressMax = 100;
// With a range of 0 to 100 and steps of 1, a hundred calls of progressStep fill the bar.
constexpr int progressStepSize = 1;

// Tenths in a second, and seconds in a minute, for the playing time of the
// status line.
constexpr std::uint64_t tenthsPerSecond = 10;
constexpr std::uint64_t secondsPerMinute = 60;

// The program's name in its messages.
constexpr std::string_view programName = "sinuvane";

constexpr std::string_view usageText =
    "Usage: sinuvane [FILE]\n"
    "Opens the window that converts tape images into 8-bit mono WAV files\n"
    "of sine half-waves, written beside them under the same name with the\n"
    "extension \"wav\", and plays them straight into the machine on its tape deck.\n"
    "It reads CSW, the ZX Spectrum's TZX, TAP and PZX, the Amstrad CPC's CDT,\n"
    "the MSX's TSX and CAS, the Acorn Electron's and BBC Micro's UEF, the ZX81's\n"
    "P and the ZX80's O files, and the Commodore 64's, VIC-20's and C16's TAP.\n"
    "With FILE, the window converts FILE at once, as if it had been picked.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of the options: the next argument is the FILE\n"
    "\n"
    "It needs a display; sinuvane-cli converts without one.\n";

// The command line: the common options and at most one FILE.
CommandArguments parse(const std::vector<std::string>& arguments) {
  CommandArguments command =
      readCommandArguments(arguments, [](const std::string&) { return false; });
  // An error found earlier is kept, so the count of files is judged only when the rest of the
  // command line was good.
  if (command.usageError.empty() && command.files.size() > 1) {
    command.usageError = "more than one FILE given";
  }
  return command;
}

// The playing time of samples at sampleRate, in seconds rounded to tenths,
// and from a minute on also in minutes and whole seconds, as the command
// line's report gives it: "10.6 s", "605.3 s (10:05)".
std::string playingTime(std::uint64_t samples, std::int32_t sampleRate) {
  // Guards the divisions below; the status line then ends after its colon.
  if (sampleRate <= 0) {
    return "";
  }
  const auto rate = static_cast<std::uint64_t>(sampleRate);
  // Adding half the rate rounds to the nearest tenth: 470000 samples at 44100 give (4700000 +
  // 22050) / 44100 = 107, shown as "10.7 s".
  const std::uint64_t tenths = (samples * tenthsPerSecond + rate / 2) / rate;
  std::string text = std::to_string(tenths / tenthsPerSecond) + "." +
                     std::to_string(tenths % tenthsPerSecond) + " s";
  // Complete seconds decide here, not the rounded tenths: 2644677 samples at 44100 read "60.0 s"
  // without minutes, as only 59 seconds are complete.
  if (samples / rate >= secondsPerMinute) {
    text += " (" + minutesAndSeconds(samples, static_cast<std::uint32_t>(sampleRate)) + ")";
  }
  return text;
}

// The dialog's filter: "CSW Audio" first, then every tape file type read.
std::string tapeFilter() {
  std::string patterns;
  for (const std::string& extension : MainProgram_ns::tapeExtensions()) {
    // The first pattern goes without a semicolon: extensions "tzx" and "tap" would give
    // "*.tzx;*.tap".
    patterns += (patterns.empty() ? "*." : ";*.") + extension;
  }
  // Descriptions and patterns alternate between the bars. chooseFiles stores the description of
  // the chosen entry, so changing one makes a remembered choice fall back to the first entry.
  return "CSW Audio|*.csw|Tape images|" + patterns;
}

// What a file the driver refused needs to convert, when that is all it
// needs.
enum class WayPast {
  none,             // nothing converts it
  ignorePulseTotal, // its pulse total taken from its data
  acceptVersionOne, // its version 1 accepted
};

// The way past the refusal of fileName, as the report on the refused
// conversion's own load, with keepsEdges, says.
WayPast refusalWayPast(const std::string& fileName, bool keepsEdges) {
  ReportSettings asConverted;
  asConverted.keepEdges = keepsEdges;
  // Describes the load that was just refused, so it must run before anything else is loaded.
  const TapeReport report = describeLoad(MainProgram_ns::lastLoad(), fileName, asConverted);
  if (report.onlyThePulseTotalIsWrong) {
    return WayPast::ignorePulseTotal;
  }
  return report.convertsAsVersionOne ? WayPast::acceptVersionOne : WayPast::none;
}

// Sets the driver to take a way past while it lives, then back to refusing.
class AllowedWayPast {
public:
  explicit AllowedWayPast(WayPast way) { allow(way); }
  // Runs also when the repeated attempt throws, so that the next file is judged by the strict
  // rules again.
  ~AllowedWayPast() { allow(WayPast::none); }
  // A copy's destructor would set the driver back to refusing while the first object still lives.
  AllowedWayPast(const AllowedWayPast&) = delete;
  AllowedWayPast& operator=(const AllowedWayPast&) = delete;

private:
  // Sets both switches each time, so at most one is on, and WayPast::none turns both off.
  static void allow(WayPast way) {
    MainProgram_ns::ignorePulseTotal(way == WayPast::ignorePulseTotal);
    MainProgram_ns::acceptVersion1(way == WayPast::acceptVersionOne);
  }
};

// The status line after fileName was converted: the WAV file written, by
// its full path, and its playing time.
std::string writtenText(const std::string& fileName) {
  // The rate and the sample count are the driver's, from the last conversion; call this before
  // another file is loaded.
  const std::int32_t sampleRate = MainProgram_ns::loadedSampleRate();
  const std::uint64_t samples = MainProgram_ns::writtenSamples();
  // The name may be relative: from /home/me/games, "../tapes/game.csw" is shown as
  // "/home/me/tapes/game.wav".
  const std::filesystem::path written =
      std::filesystem::absolute(pathOfFileName(MainProgram_ns::outputFileName(fileName)))
          .lexically_normal();
  return "Wrote " + fileNameOfPath(written) + ": " + playingTime(samples, sampleRate);
}

// Runs step for fileName, throwing the UI's exception naming the file for
// the errors step throws, except for a refusal of the CSW reader, which it
// lets through.
template <class Step> void runNamingFile(const std::string& fileName, Step&& step) {
  // The CSW refusal is caught first so that no later handler can turn it into an Exception, which
  // would lose the code attemptOfferingWayPast decides by. An error that matches none of the
  // handlers passes through unchanged.
  try {
    step();
  } catch (const CodedError<CswError>&) {
    throw;
  } catch (const SoundError& error) {
    // The window stays disabled until the application's exception handler
    // has shown the error, with the system's reason under the system's
    // text.
    throw Exception(error.message(), error.reason(), fileName);
  } catch (const ErrorFamily& error) {
    throw Exception(error.what(), {}, fileName);
  }
}

} // namespace

TuserInterface::TuserInterface(TComponent* owner)
    : TForm(owner), settings(settingsProgram, settingsSection) {
  setName("userInterface");
  setCaption("Sinuvane.  CSW file to sine waves WAV file converter.");
  setBounds(formBounds.left, formBounds.top, formBounds.width, formBounds.height);
  // The smallest and the largest size are the same, which fixes the window at 610 by 250.
  setConstraints(
      TSizeConstraints{formBounds.width, formBounds.height, formBounds.width, formBounds.height});
  setBorderIcons({biSystemMenu, biMinimize});
  setPosition(poScreenCenter);
  setColor(clBtnFace);
  setFont(TFont{formFontName, formFontHeight, false, clWindowText});

  cSWFileOpenDialog = new TOpenDialog(this);
  // "CSW Audio" comes first, chosen until the user chooses another; the
  // second entry lists every tape image the converter reads.
  cSWFileOpenDialog->setFilter(tapeFilter());
  // One file or several is chosen before each Execute.
  cSWFileOpenDialog->setOptions(
      {ofReadOnly, ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});

  openCSWFileButton = new TButton(this, this);
  place(openCSWFileButton, "openCSWFileButton", buttonBounds);
  openCSWFileButton->setCaption("Select a CSW file to convert to a WAV file");
  openCSWFileButton->setTabOrder(0);
  openCSWFileButton->OnClick = [this](TObject* sender) { openCSWFileButtonClick(sender); };

  // Both boxes are remembered, and the deck draws its tape as they say.
  const auto rememberedBox = [this](TCheckBox* box, const char* setting) {
    // The remembered state is set before the handler exists, so restoring it neither writes the
    // setting back nor reaches for the deck.
    box->setChecked(settings.ReadBool(setting, false));
    // The handler outlives this call, so box and setting are captured by value.
    box->OnClick = [this, box, setting](TObject*) {
      settings.WriteBool(setting, box->Checked());
      // There is no deck until the first tape has been played.
      if (deckWindow != nullptr) {
        deckWindow->setDrawing(deckDrawing());
      }
    };
  };
  negateCheckBox = new TCheckBox(this, this);
  place(negateCheckBox, "negateCheckBox", checkBoxBounds);
  negateCheckBox->setCaption("Negate the signal");
  negateCheckBox->setTabOrder(1);
  rememberedBox(negateCheckBox, negateSetting);

  keepEdgesCheckBox = new TCheckBox(this, this);
  place(keepEdgesCheckBox, "keepEdgesCheckBox", keepEdgesBounds);
  keepEdgesCheckBox->setCaption("Keep the edge before each pause");
  keepEdgesCheckBox->setTabOrder(2);
  rememberedBox(keepEdgesCheckBox, keepEdgesSetting);

  playTapeButton = new TButton(this, this);
  place(playTapeButton, "playTapeButton", playTapeBounds);
  playTapeButton->setCaption("Play a tape into the machine...");
  playTapeButton->setTabOrder(3);
  playTapeButton->OnClick = [this](TObject* sender) { playTapeButtonClick(sender); };

  // No callback for changes is passed: runConversion reads the box when it starts, so a new level
  // counts from the next conversion on.
  const LevelControls level = makeLevelControls(this, settings, levelSetting, levelPlaces);
  levelLabel = level.caption;
  levelSpinEdit = level.box;
  levelPercentLabel = level.percent;
  levelSpinEdit->setTabOrder(4);

  progressPanel = new TPanel(this, this);
  place(progressPanel, "progressPanel", panelBounds);
  progressPanel->setCaption("");
  progressPanel->setTabOrder(5);
  progressPanel->setVisible(false);

  // The label, the bar and the file name have the panel as their parent, so showing or hiding the
  // panel is enough for all three.
  convertingFileLabel = new TLabel(this, progressPanel);
  place(convertingFileLabel, "convertingFileLabel", convertingLabelBounds);
  convertingFileLabel->setCaption("CONVERTING FILE");
  convertingFileLabel->setFont(TFont{formFontName, convertingFontHeight, true, clRed});

  convertingProgressBar = new TProgressBar(this, progressPanel);
  place(convertingProgressBar, "convertingProgressBar", progressBarBounds);
  convertingProgressBar->setMin(progressMin);
  convertingProgressBar->setMax(progressMax);
  convertingProgressBar->setStep(progressStepSize);
  convertingProgressBar->setSmooth(true);
  convertingProgressBar->setTabOrder(0);

  convertingFileNameLabel = new TLabel(this, progressPanel);
  place(convertingFileNameLabel, "convertingFileNameLabel", convertingFileNameBounds);
  convertingFileNameLabel->setPathEllipsis(true);

  statusLabel = new TLabel(this, this);
  place(statusLabel, "statusLabel", statusBounds);
  statusLabel->setPathEllipsis(true);

  Label1 = new TLabel(this, this);
  place(Label1, "Label1", label1Bounds);
  Label1->setCaption("V 2");

  setActiveControl(openCSWFileButton);
  setAcceptDroppedFiles(true);
  OnDropFiles = [this](TObject*, const std::vector<std::string>& files) { convertFiles(files); };

  // The callback holds a pointer to this window, so no conversion may run once the window is gone.
  MainProgram_ns::registerProgressCallback([this] { progressStep(); });
}

std::vector<std::string> TuserInterface::chooseFiles(bool several) {
  cSWFileOpenDialog->setInitialDir(settings.ReadString(folderSetting, ""));
  const std::vector<FileFilter> filters = parseFilter(cSWFileOpenDialog->Filter());
  const std::string chosenFilter = settings.ReadString(filterSetting, "");
  // Filter indexes count from 1. The first entry stands unless the stored description matches one:
  // "Tape images", at position 1 of the list, gives index 2.
  cSWFileOpenDialog->setFilterIndex(1);
  for (std::size_t index = 0; index < filters.size(); ++index) {
    if (filters[index].description == chosenFilter) {
      cSWFileOpenDialog->setFilterIndex(static_cast<int>(index) + 1);
    }
  }
  // The dialog is shared and keeps its options between calls, so the flag has to be removed as
  // well as added: a deck's single choice may follow a converter's multiple one.
  TOpenOptions options = cSWFileOpenDialog->Options();
  if (several) {
    options.insert(ofAllowMultiSelect);
  } else {
    options.erase(ofAllowMultiSelect);
  }
  cSWFileOpenDialog->setOptions(options);
  if (!cSWFileOpenDialog->Execute()) {
    // An empty list means cancelled: both callers then do nothing, and the stored filter stays as
    // it was.
    return {};
  }
  // An index of 0 would wrap to a huge value here and fail the range test below, leaving the
  // setting alone.
  const auto chosen = static_cast<std::size_t>(cSWFileOpenDialog->FilterIndex() - 1);
  if (chosen < filters.size()) {
    settings.WriteString(filterSetting, filters[chosen].description);
  }
  return cSWFileOpenDialog->Files();
}

void TuserInterface::openCSWFileButtonClick(TObject*) { convertFiles(chooseFiles(true)); }

void TuserInterface::playTapeButtonClick(TObject*) {
  const std::vector<std::string> chosen = chooseFiles(false);
  if (!chosen.empty()) {
    playTape(chosen.front());
  }
}

DeckDrawing TuserInterface::deckDrawing() const {
  return DeckDrawing{negateCheckBox->Checked(), keepEdgesCheckBox->Checked()};
}

void TuserInterface::playTape(const std::string& fileName) {
  // Comes before the load, so the folder is remembered even when the tape is refused.
  rememberFolderOf(fileName);
  const DeckDrawing drawing = deckDrawing();
  const auto load = [&] {
    runNamingFile(fileName, [&] { MainProgram_ns::loadPulses(fileName); });
  };
  // No progress panel is shown for the deck, so there is nothing to hide before the question and
  // beforeAsking is empty.
  if (!attemptOfferingWayPast(fileName, drawing.keepEdges, playAnywayCaption, load, {})) {
    return;
  }
  // The deck window is made once; later tapes go into the same one.
  if (deckWindow == nullptr) {
    deckWindow = new TdeckWindow(this);
  }
  // Must follow the load: putTape gets only a name and the drawing, while the tape itself is the
  // one the driver loaded last.
  deckWindow->putTape(fileName, drawing);
}

void TuserInterface::convertFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    // Each file has its own try block, so a failure ends that file's conversion and not the whole
    // list.
    try {
      convertCSWFile(file);
    } catch (...) {
      // No exception is passed on, so this has to be called inside the handler, while the
      // exception is still the current one.
      Application->HandleException(this);
    }
    // applicationException calls Terminate when a file could not be closed; without this test the
    // loop would go on with the next file.
    if (Application->Terminated()) {
      return;
    }
  }
}

void TuserInterface::runConversion(const std::string& fileName, bool keepsEdges) {
  runNamingFile(fileName, [&] {
    // The choices are set before the load and the output is created after it, so a file that
    // loadPulses refuses never gets as far as a WAV file.
    MainProgram_ns::keepEdges(keepsEdges);
    MainProgram_ns::chooseLevel(static_cast<std::uint32_t>(levelSpinEdit->Value()));
    MainProgram_ns::loadPulses(fileName);
    MainProgram_ns::createOutput(fileName);
    MainProgram_ns::synthesiseSineWaves(negateCheckBox->Checked());
    MainProgram_ns::closeOutput();
  });
}

bool TuserInterface::attemptOfferingWayPast(const std::string& fileName, bool keepsEdges,
                                            const char* proceedCaption,
                                            const std::function<void()>& attempt,
                                            const std::function<void()>& beforeAsking) {
  try {
    // May run twice, so attempt must be able to start afresh; both callers begin by loading the
    // file again.
    attempt();
    return true;
  } catch (const CodedError<CswError>& refusal) {
    // Only these two codes can have a way past; for others the report is not made at all.
    const bool mayHaveAWayPast = refusal.code() == CswError::wrongPulseTotal ||
                                 refusal.code() == CswError::unsupportedVersion;
    const WayPast way = mayHaveAWayPast ? refusalWayPast(fileName, keepsEdges) : WayPast::none;
    if (way == WayPast::none) {
      // Nothing to offer: the refusal becomes the UI's exception here, with the file's name that
      // runNamingFile left out.
      throw Exception(refusal.message(), refusal.reason(), fileName);
    }
    // Calling an empty std::function would throw, and playTape passes one.
    if (beforeAsking) {
      beforeAsking();
    }
    const std::string why =
        way == WayPast::ignorePulseTotal ? pulseTotalWayPast : versionOneWayPast;
    if (!AskToProceed(fileName, withFullStop(refusal.message()) + "\n" + why, proceedCaption)) {
      return false;
    }
    // Made only after the user has agreed, and named so that it lives through the second attempt;
    // an unnamed object would be destroyed at once.
    const AllowedWayPast allowed(way);
    try {
      // A refusal this time is final: it is thrown as the UI's exception instead of being asked
      // about again.
      attempt();
    } catch (const CodedError<CswError>& error) {
      throw Exception(error.message(), error.reason(), fileName);
    }
    return true;
  }
}

void TuserInterface::convertCSWFile(const std::string& fileName) {
  // Clears the last result first, so that it does not stay beside a file that fails.
  statusLabel->setCaption("");
  convertingFileNameLabel->setCaption(fileName);
  rememberFolderOf(fileName);
  // Read once, so that the conversion, its repetition and the report on a refusal all use the same
  // choice.
  const bool keepsEdges = keepEdgesCheckBox->Checked();
  // The display is part of the attempt: the panel is hidden while the user is asked, and a second
  // attempt shows it again.
  const auto conversion = [&] {
    beginConversionDisplay();
    runConversion(fileName, keepsEdges);
  };
  if (!attemptOfferingWayPast(fileName, keepsEdges, convertAnywayCaption, conversion,
                              [this] { resetProgressDisplay(); })) {
    // The user declined, but beginConversionDisplay had already disabled the window, and
    // resetProgressDisplay does not enable it.
    restoreIdleWindow();
    return;
  }
  statusLabel->setCaption(writtenText(fileName));
  endConversionDisplay();
}

void TuserInterface::rememberFolderOf(const std::string& fileName) {
  // With an error code, a folder that cannot be looked up is simply not remembered; it does not
  // stop the conversion or the playing.
  std::error_code unknown;
  const std::filesystem::path folder =
      std::filesystem::absolute(pathOfFileName(fileName), unknown).parent_path();
  if (!unknown && std::filesystem::is_directory(folder, unknown)) {
    // From /home/me, "tapes/game.csw" stores "/home/me/tapes", which holds good wherever the
    // program starts next.
    settings.WriteString(folderSetting, fileNameOfPath(folder.lexically_normal()));
  }
}

void TuserInterface::restoreIdleWindow() {
  setActiveControl(openCSWFileButton);
  resetProgressDisplay();
  setEnabled(true);
}

// The panel goes before the message is shown, while the window is enabled only at the end, after
// the user has seen it.
void TuserInterface::applicationException(TObject*, Exception& error) {
  resetProgressDisplay();
  Application->BringToFront();
  Application->ShowException(error);
  if (MainProgram_ns::fileCloseFailed()) {
    ShowMessage(closeFailedNotice, error.File());
    // Only asks the program to end: the lines below still run, and convertFiles checks Terminated
    // before it takes another file.
    Application->Terminate();
  }
  restoreIdleWindow();
}

void TuserInterface::progressStep() {
  convertingProgressBar->StepIt();
  // The conversion holds the window's one thread, so the bar is drawn here without waiting for the
  // event loop.
  Repaint();
}

void TuserInterface::beginConversionDisplay() {
  // Whoever calls this must later reach endConversionDisplay or restoreIdleWindow, which enable
  // the window again.
  setEnabled(false);
  progressPanel->setVisible(true);
  Repaint();
}

// Leaves the window enabled or disabled as it is, because it also runs in the middle of a
// conversion, before the question about a refused file.
void TuserInterface::resetProgressDisplay() {
  progressPanel->setVisible(false);
  convertingProgressBar->setPosition(0);
}

void TuserInterface::endConversionDisplay() {
  resetProgressDisplay();
  MessageBeep(mbOk);
  setEnabled(true);
}

int runUserInterface(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  const CommandArguments command = parse(arguments);
  // A status means that the command line is already answered; returning here, before Initialize,
  // lets help and version work without a display.
  if (const auto status =
          answerCommandArguments(command, programName, usageText, SINUVANE_VERSION, out, err)) {
    return *status;
  }
  try {
    Application->Initialize();
    Application->setTitle(applicationTitle);
    Application->CreateForm(userInterface);
    // Set after CreateForm, since the handler uses the window; an Exception thrown before that is
    // shown by the catch below.
    Application->OnException = [](TObject* sender, Exception& error) {
      userInterface->applicationException(sender, error);
    };
    if (!command.files.empty()) {
      // Queued so that the conversion starts from the event loop of Run, where its errors reach
      // OnException as those of a click do. The name is copied into the task.
      Application->Queue([file = command.files.front()] { userInterface->convertCSWFile(file); });
    }
    Application->Run();
    // No sound plays on while the program ends.
    if (userInterface->deckWindow != nullptr) {
      userInterface->deckWindow->eject();
    }
  } catch (Exception& error) {
    Application->ShowException(error);
  }
  // Only a file that could not be closed makes the program fail; a refused file was shown to the
  // user and leaves the status at 0.
  return MainProgram_ns::fileCloseFailed() ? commandFailureStatus : 0;
}
