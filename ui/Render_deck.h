#ifndef SINUVANE_UI_RENDER_DECK_H
#define SINUVANE_UI_RENDER_DECK_H

// The deck window as the pictures of the documentation show it, for both
// programs that render the windows: a tape of a few files, played on a
// sound output of the tests' own (nothing sounds) to where the tape says
// stop.

#include <filesystem>
#include <memory>
#include <string>

#include "conversion/Mainprogram.h"
#include "tests/support/Scripted_output.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Tzx_builder.h"
#include "ui/Deck_window.h"
#include "ui/User_Interface.h"

// Shows the deck window of the main window with its tape stopped where the
// tape says stop, its file shown as shownPath; nullptr when it could not.
inline TdeckWindow* showDeckAtItsStop(const std::string& shownPath) {
  // The blocks' lengths, in bytes: a loader, a loading screen, the code
  // and the next level's.
  constexpr std::uint16_t loaderBytes = 300;
  constexpr std::uint16_t screenBytes = 6912;
  constexpr std::uint16_t codeBytes = 24000;
  constexpr std::uint16_t levelBytes = 9000;
  constexpr std::uint16_t screenAddress = 16384;
  constexpr std::uint16_t codeAddress = 32768;
  constexpr int mostTicks = 1000000;
  using test_support::romBlockBytes;
  using test_support::romHeaderBytes;
  const auto data = [](std::uint16_t length) {
    return romBlockBytes(0xFF, test_support::Bytes(length, 0x5A));
  };
  test_support::TzxBuilder tape;
  tape.text("Skylark, side A")
      .standard(romHeaderBytes(0, "skylark", loaderBytes, 10, loaderBytes))
      .standard(data(loaderBytes))
      .standard(romHeaderBytes(3, "screen", screenBytes, screenAddress, 0))
      .standard(data(screenBytes))
      .standard(romHeaderBytes(3, "code", codeBytes, codeAddress, 0))
      .standard(data(codeBytes))
      .pause(0)
      .standard(romHeaderBytes(3, "level 2", levelBytes, codeAddress, 0))
      .standard(data(levelBytes), 0);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "sinuvane-render-skylark.tzx";
  test_support::writeFile(file, tape.bytes());
  test_support::ScriptedOutput* output = nullptr;
  TdeckWindow::setSoundOutputOpener([&output](const Playback_ns::OutputFormat& format) {
    auto made = std::make_unique<test_support::ScriptedOutput>(format.channels, format.rate);
    output = made.get();
    return made;
  });
  MainProgram_ns::loadPulses(file.string());
  std::filesystem::remove(file);
  userInterface->deckWindow = new TdeckWindow(userInterface);
  TdeckWindow* deck = userInterface->deckWindow;
  deck->putTape(shownPath, DeckDrawing{});
  deck->playButtonClick(deck->playButton);
  for (int tick = 0; tick < mostTicks && deck->deckTimer->Enabled(); ++tick) {
    deck->deckTimerTimer(deck->deckTimer);
    output->playFor(output->bufferFrames());
  }
  return deck->deckTimer->Enabled() ? nullptr : deck;
}

#endif
