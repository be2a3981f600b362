#ifndef SINUVANE_UI_USER_INTERFACE_H
#define SINUVANE_UI_USER_INTERFACE_H

// The main window: one button that picks tape files and converts them, the
// "Negate the signal" and "Keep the edge before each pause" options, the
// level of the signal and a progress panel; files dropped on it convert
// too. The whole conversion runs inside the handler of the click or the
// drop, on the one thread of the window. A second button plays a tape
// picked in the same dialog into the machine, in the deck window
// (ui/Deck_window.h), drawn as the boxes say. It remembers for the user
// (toolkit/Settings_store.h) both boxes, the level, the folder of the last
// file converted or played and the filter chosen.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "toolkit/Settings_store.h"
#include "toolkit/Toolkit.h"
#include "ui/Deck_window.h"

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
  toolkit::TButton* playTapeButton;             // plays a tape into the machine
  toolkit::TLabel* levelLabel;                  // "Level of the signal"
  toolkit::TSpinEdit* levelSpinEdit;            // the level of the conversions, in percent
  toolkit::TLabel* levelPercentLabel;           // "%"
  TdeckWindow* deckWindow = nullptr;            // the deck, once a tape was played

  // Converts the files the user picks, in turn.
  void openCSWFileButtonClick(toolkit::TObject* sender);
  // Plays the tape the user picks in the deck window.
  void playTapeButtonClick(toolkit::TObject* sender);
  // Loads fileName into the deck window and shows it, drawn as the boxes
  // say. It is refused as a conversion refuses it, and a file refused for
  // its pulse total or its version alone is offered to play anyway.
  void playTape(const std::string& fileName);
  // Converts each of files in turn, as if each had been picked alone: a
  // failure is shown, then the next file converts; after a file that could
  // not be closed the program ends and nothing more converts.
  void convertFiles(const std::vector<std::string>& files);
  // Converts fileName, naming it in the progress panel; on success the
  // status line says what was written. A file refused for its pulse total
  // or its version alone is offered to convert anyway.
  void convertCSWFile(const std::string& fileName);
  // The application's exception handler: hides the progress panel, shows
  // the error and restores the idle window, or ends the program when a file
  // could not be closed.
  void applicationException(toolkit::TObject* sender, toolkit::Exception& error);
  // One step of the progress bar, drawn at once.
  void progressStep();
  // Disables the window and shows the progress panel.
  void beginConversionDisplay();
  // Hides the progress panel and empties the bar.
  void resetProgressDisplay();
  // Back to idle after a successful conversion, with a beep.
  void endConversionDisplay();

private:
  // Lets the user pick files in the dialog, several when several; none
  // when the user cancels. The folder and the filter are remembered.
  std::vector<std::string> chooseFiles(bool several);
  // Runs attempt, which throws the UI's exception naming fileName or lets
  // a refusal of the CSW reader through. A refusal for the pulse total or
  // the version alone is put to the user in a box offering proceedCaption,
  // after beforeAsking; when the user proceeds, attempt runs again with
  // that fault allowed. Returns false when the user declined.
  bool attemptOfferingWayPast(const std::string& fileName, bool keepsEdges,
                              const char* proceedCaption,
                              const std::function<void()>& attempt,
                              const std::function<void()>& beforeAsking);
  // The converter's boxes, as the deck draws the tape.
  DeckDrawing deckDrawing() const;
  // Runs the conversion of fileName with the driver as it is set; throws
  // the UI's exception naming the file, except for a refusal of the CSW
  // reader, which it lets through.
  void runConversion(const std::string& fileName, bool keepsEdges);
  // Back to idle after a conversion that did not run to its end.
  void restoreIdleWindow();
  // Stores the folder of fileName as the one the dialog starts in.
  void rememberFolderOf(const std::string& fileName);

  toolkit::TSettingsStore settings; // what the window remembers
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
