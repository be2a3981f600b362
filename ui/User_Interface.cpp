#include "ui/User_Interface.h"

#include <string>

#include "conversion/Mainprogram.h"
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

constexpr int formFontHeight = -11;
constexpr int convertingFontHeight = -19;
constexpr const char* formFontName = "MS Sans Serif";

constexpr int progressMin = 0;
constexpr int progressMax = 100;
constexpr int progressStepSize = 1;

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
  cSWFileOpenDialog->setFilter("CSW Audio|*.csw");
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
  beginConversionDisplay();
  try {
    MainProgram_ns::keepEdges(keepEdgesCheckBox->Checked());
    MainProgram_ns::loadPulses(cSWFileOpenDialog->FileName());
    MainProgram_ns::createOutput(cSWFileOpenDialog->FileName());
    MainProgram_ns::synthesiseSineWaves(negateCheckBox->Checked());
    MainProgram_ns::closeOutput();
  } catch (const ErrorFamily& error) {
    // The window stays disabled with the panel shown until the
    // application's exception handler has shown the error.
    throw Exception(error.what());
  }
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
  MessageBeep(MB_OK);
  setEnabled(true);
}

int runUserInterface() {
  try {
    Application->Initialize();
    Application->setTitle(applicationTitle);
    Application->CreateForm(userInterface);
    Application->OnException = [](TObject* sender, Exception& error) {
      userInterface->applicationException(sender, error);
    };
    Application->Run();
  } catch (Exception& error) {
    Application->ShowException(error);
  }
  return 0;
}
