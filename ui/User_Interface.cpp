#include "ui/User_Interface.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "arguments/Command_arguments.h"
#include "conversion/Mainprogram.h"
#include "sound/File_name.h"
#include "sound/Sound_error.h"

using namespace toolkit;

TuserInterface* userInterface = nullptr;

namespace {

constexpr const char* applicationTitle = "Sinuvane";
constexpr const char* closeFailedNotice = "A file has not closed.";

// The window's layout, in pixels at the design resolution.
struct Bounds {
  int left;
  int top;
  int width;
  int height;
};
constexpr Bounds formBounds{0, 0, 610, 250};
constexpr Bounds label1Bounds{568, 8, 16, 13};
constexpr Bounds buttonBounds{40, 18, 225, 25};
constexpr Bounds checkBoxBounds{40, 64, 113, 17};
constexpr Bounds keepEdgesBounds{40, 88, 185, 17};
constexpr Bounds panelBounds{16, 128, 577, 81};
constexpr Bounds convertingLabelBounds{8, 9, 185, 24};
constexpr Bounds progressBarBounds{8, 49, 561, 16};
constexpr Bounds convertingFileNameBounds{201, 14, 368, 16};
constexpr Bounds statusBounds{16, 216, 577, 16};

constexpr int formFontHeight = -11;
constexpr int convertingFontHeight = -19;
constexpr const char* formFontName = "MS Sans Serif";

constexpr int progressMin = 0;
constexpr int progressMax = 100;
constexpr int progressStepSize = 1;

// Tenths in a second, for the playing time of the status line.
constexpr std::uint64_t tenthsPerSecond = 10;

// The program's name in its messages.
constexpr std::string_view programName = "sinuvane";

constexpr std::string_view usageText =
    "Usage: sinuvane [FILE]\n"
    "Opens the window that converts a CSW tape image into an 8-bit mono WAV file\n"
    "of sine half-waves, written beside it under the same name with the extension\n"
    "\"wav\". With FILE, the window converts FILE at once, as if it had been picked.\n"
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
  if (command.usageError.empty() && command.files.size() > 1) {
    command.usageError = "more than one FILE given";
  }
  return command;
}

// The playing time of samples at sampleRate, in seconds rounded to tenths:
// "10.6 s".
std::string playingTime(std::uint64_t samples, std::int32_t sampleRate) {
  if (sampleRate <= 0) {
    return "";
  }
  const auto rate = static_cast<std::uint64_t>(sampleRate);
  const std::uint64_t tenths = (samples * tenthsPerSecond + rate / 2) / rate;
  return std::to_string(tenths / tenthsPerSecond) + "." + std::to_string(tenths % tenthsPerSecond) +
         " s";
}

// The status line after fileName was converted: the WAV file written, by
// its full path, and its playing time.
std::string writtenText(const std::string& fileName) {
  const std::int32_t sampleRate = MainProgram_ns::loadedSampleRate();
  const std::uint64_t samples = MainProgram_ns::writtenSamples();
  const std::filesystem::path written =
      std::filesystem::absolute(pathOfFileName(MainProgram_ns::outputFileName(fileName)))
          .lexically_normal();
  return "Wrote " + fileNameOfPath(written) + ": " + playingTime(samples, sampleRate);
}

template <class Control> void place(Control* control, const char* name, Bounds bounds) {
  control->setName(name);
  control->setBounds(bounds.left, bounds.top, bounds.width, bounds.height);
}

} // namespace

TuserInterface::TuserInterface(TComponent* owner) : TForm(owner) {
  setName("userInterface");
  setCaption("Sinuvane.  CSW file to sine waves WAV file converter.");
  setBounds(formBounds.left, formBounds.top, formBounds.width, formBounds.height);
  setConstraints(
      TSizeConstraints{formBounds.width, formBounds.height, formBounds.width, formBounds.height});
  setBorderIcons({biSystemMenu, biMinimize});
  setPosition(poScreenCenter);
  setColor(clBtnFace);
  setFont(TFont{formFontName, formFontHeight, false, clWindowText});

  cSWFileOpenDialog = new TOpenDialog(this);
  // "CSW Audio" stays first and chosen; the second entry lists every tape
  // image the converter reads.
  cSWFileOpenDialog->setFilter("CSW Audio|*.csw|Tape images|*.csw;*.tzx;*.tap;*.pzx");
  cSWFileOpenDialog->setOptions(
      {ofReadOnly, ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});

  openCSWFileButton = new TButton(this, this);
  place(openCSWFileButton, "openCSWFileButton", buttonBounds);
  openCSWFileButton->setCaption("Select a CSW file to convert to a WAV file");
  openCSWFileButton->setTabOrder(0);
  openCSWFileButton->OnClick = [this](TObject* sender) { openCSWFileButtonClick(sender); };

  negateCheckBox = new TCheckBox(this, this);
  place(negateCheckBox, "negateCheckBox", checkBoxBounds);
  negateCheckBox->setCaption("Negate the signal");
  negateCheckBox->setTabOrder(1);
  negateCheckBox->setChecked(false);

  keepEdgesCheckBox = new TCheckBox(this, this);
  place(keepEdgesCheckBox, "keepEdgesCheckBox", keepEdgesBounds);
  keepEdgesCheckBox->setCaption("Keep the edge before each pause");
  keepEdgesCheckBox->setTabOrder(2);
  keepEdgesCheckBox->setChecked(false);

  progressPanel = new TPanel(this, this);
  place(progressPanel, "progressPanel", panelBounds);
  progressPanel->setCaption("");
  progressPanel->setTabOrder(3);
  progressPanel->setVisible(false);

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

  MainProgram_ns::registerProgressCallback([this] { progressStep(); });
}

void TuserInterface::openCSWFileButtonClick(TObject*) {
  if (!cSWFileOpenDialog->Execute()) {
    return;
  }
  convertCSWFile(cSWFileOpenDialog->FileName());
}

void TuserInterface::convertCSWFile(const std::string& fileName) {
  statusLabel->setCaption("");
  convertingFileNameLabel->setCaption(fileName);
  const bool keepsEdges = keepEdgesCheckBox->Checked();
  beginConversionDisplay();
  try {
    MainProgram_ns::keepEdges(keepsEdges);
    MainProgram_ns::loadPulses(fileName);
    MainProgram_ns::createOutput(fileName);
    MainProgram_ns::synthesiseSineWaves(negateCheckBox->Checked());
    MainProgram_ns::closeOutput();
  } catch (const SoundError& error) {
    // The window stays disabled with the panel shown until the
    // application's exception handler has shown the error, with the
    // system's reason under the system's text.
    throw Exception(error.message(), error.reason());
  } catch (const ErrorFamily& error) {
    throw Exception(error.what());
  }
  statusLabel->setCaption(writtenText(fileName));
  endConversionDisplay();
}

void TuserInterface::applicationException(TObject*, Exception& error) {
  Application->BringToFront();
  Application->ShowException(error);
  if (MainProgram_ns::fileCloseFailed()) {
    ShowMessage(closeFailedNotice);
    Application->Terminate();
  }
  setActiveControl(openCSWFileButton);
  resetProgressDisplay();
  setEnabled(true);
}

void TuserInterface::progressStep() {
  convertingProgressBar->StepIt();
  Repaint();
}

void TuserInterface::beginConversionDisplay() {
  setEnabled(false);
  progressPanel->setVisible(true);
  Repaint();
}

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
  if (const auto status =
          answerCommandArguments(command, programName, usageText, SINUVANE_VERSION, out, err)) {
    return *status;
  }
  try {
    Application->Initialize();
    Application->setTitle(applicationTitle);
    Application->CreateForm(userInterface);
    Application->OnException = [](TObject* sender, Exception& error) {
      userInterface->applicationException(sender, error);
    };
    if (!command.files.empty()) {
      Application->Queue([file = command.files.front()] { userInterface->convertCSWFile(file); });
    }
    Application->Run();
  } catch (Exception& error) {
    Application->ShowException(error);
  }
  return MainProgram_ns::fileCloseFailed() ? commandFailureStatus : 0;
}
