#ifndef SINUVANE_UI_USER_INTERFACE_H
#define SINUVANE_UI_USER_INTERFACE_H

// The main window: one button that picks a CSW file and converts it, the
// "Negate the signal" and "Keep the edge before each pause" options and a
// progress panel. The whole conversion runs
// inside the button's click handler, on the one thread of the window.

#include <iosfwd>
#include <string>
#include <vector>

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
  toolkit::TLabel* convertingFileNameLabel;     // the file being converted
  toolkit::TLabel* statusLabel;                 // what the last conversion wrote

  // Runs one conversion of a file the user picks.
  void openCSWFileButtonClick(toolkit::TObject* sender);
  // Converts fileName, naming it in the progress panel; on success the
  // status line says what was written.
  void convertCSWFile(const std::string& fileName);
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

// The program entry: answers --help and --version on out and usage errors
// on err, else runs the window until it closes or the application ends,
// converting the FILE argument first when there is one. Returns the
// program's exit status.
int runUserInterface(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

#endif
