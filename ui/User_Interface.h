#ifndef SINUVANE_UI_USER_INTERFACE_H
#define SINUVANE_UI_USER_INTERFACE_H

// The main window: one button that picks a CSW file and converts it, the
// "Negate the signal" and "Keep the edge before each pause" options and a
// progress panel. The whole conversion runs
// inside the button's click handler, on the one thread of the window.

#include "toolkit/Toolkit.h"

class TuserInterface : public toolkit::TForm {
public:
  // Builds the window and registers progressStep with the conversion driver.
  explicit TuserInterface(toolkit::TComponent* owner);

  toolkit::TOpenDialog* cSWFileOpenDialog;      // picks the CSW file
  toolkit::TButton* openCSWFileButton;          // starts a conversion
  toolkit::TCheckBox* negateCheckBox;           // negates the signal
  toolkit::TCheckBox* keepEdgesCheckBox;        // keeps the edge before each pause
  toolkit::TPanel* progressPanel;               // shown while converting
  toolkit::TLabel* convertingFileLabel;         // "CONVERTING FILE"
  toolkit::TProgressBar* convertingProgressBar; // the conversion's progress
  toolkit::TLabel* Label1;                      // the version

  // Runs one conversion of a file the user picks.
  void openCSWFileButtonClick(toolkit::TObject* sender);
  // The application's exception handler: shows the error and restores the
  // idle window, or ends the program when a file could not be closed.
  void applicationException(toolkit::TObject* sender, toolkit::Exception& error);
  // One step of the progress bar, drawn at once.
  void progressStep();
  // Disables the window and shows the progress panel.
  void beginConversionDisplay();
  // Hides the progress panel and empties the bar.
  void resetProgressDisplay();
  // Back to idle after a successful conversion, with a beep.
  void endConversionDisplay();
};

// The one main window, made by the application's CreateForm.
extern TuserInterface* userInterface;

// The program entry's start-up sequence: runs the window until it closes or
// the application ends. Returns the program's exit status.
int runUserInterface();

#endif
