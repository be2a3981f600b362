// Renders the main window to PNG files, idle after a conversion and while
// converting, and the deck window stopped where its tape says stop:
//   sinuvane-render-window OUTPUT_FOLDER
// Run it with QT_QPA_PLATFORM=offscreen to render without a display.

#include <cstdio>
#include <string>

#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include "toolkit/Settings_store.h"
#include "toolkit/qt/Qt_toolkit.h"
#include "ui/Render_deck.h"
#include "ui/User_Interface.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sinuvane-render-window OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  constexpr int convertingPosition = 42;
  const std::string tape = "/home/me/tapes/game.csw";

  toolkit::Application->Initialize();
  // The windows as a new user sees them, whatever this user chose.
  const QTemporaryDir settingsFolder;
  toolkit::setSettingsRoot(settingsFolder.path().toStdString());
  toolkit::Application->setTitle("Sinuvane");
  toolkit::Application->CreateForm(userInterface);
  userInterface->Show();
  // Idle after a conversion: the status line says what was written.
  userInterface->statusLabel->setCaption("Wrote /home/me/tapes/game.wav: 10.6 s");
  const bool idleSaved =
      qtWidget(userInterface)->grab().save(QString::fromStdString(folder + "/window-idle.png"));

  userInterface->statusLabel->setCaption("");
  userInterface->convertingFileNameLabel->setCaption(tape);
  userInterface->beginConversionDisplay();
  userInterface->convertingProgressBar->setPosition(convertingPosition);
  const bool convertingSaved = qtWidget(userInterface)
                                   ->grab()
                                   .save(QString::fromStdString(folder + "/window-converting.png"));

  userInterface->resetProgressDisplay();
  userInterface->setEnabled(true);
  TdeckWindow* deck = showDeckAtItsStop("/home/me/tapes/skylark.tzx");
  const bool deckSaved =
      deck != nullptr &&
      qtWidget(deck)->grab().save(QString::fromStdString(folder + "/deck-window.png"));
  return idleSaved && convertingSaved && deckSaved ? 0 : 1;
}
