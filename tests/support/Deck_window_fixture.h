#ifndef SINUVANE_TESTS_SUPPORT_DECK_WINDOW_FIXTURE_H
#define SINUVANE_TESTS_SUPPORT_DECK_WINDOW_FIXTURE_H

// The start of the deck window's tests, on either backend: the converter
// window as the program starts it, with settings and dialogs of the test's
// own, and the ways the user plays a tape and converts one.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "playback/Tape_deck.h"
#include "tests/support/Scripted_dialogs.h"
#include "tests/support/Test_support.h"
#include "tests/support/Window_probe.h"
#include "tests/support/Window_start.h"
#include "ui/Deck_window.h"
#include "ui/User_Interface.h"

namespace test_support {

// Samples as the deck's stream has them.
using Stream = std::vector<std::int16_t>;

class DeckWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    startTheWindow();
    probe::waitUntilShown(userInterface);
  }
  // The sound output closes before the program ends, as the program's does.
  void TearDown() override {
    if (deck() != nullptr) {
      deck()->eject();
    }
  }

  // The deck window, once a tape was played.
  static TdeckWindow* deck() { return userInterface->deckWindow; }

  // Plays file as the user does: the deck's button, then the dialog.
  void playInDeck(const std::string& file) {
    dialogs.chosenFiles.push_back(file);
    probe::click(userInterface->playTapeButton);
    if (deck() != nullptr && probe::visible(deck())) {
      probe::waitUntilShown(deck());
    }
  }

  // The samples of the WAV file the converter window writes of file, with
  // its boxes and level as they stand, as the deck's stream has them.
  Stream converted(const std::string& file) {
    constexpr std::size_t wavHeaderSize = 44;
    constexpr int silence = 0x80;
    dialogs.chosenFiles.push_back(file);
    probe::click(userInterface->openCSWFileButton);
    const Bytes bytes = readBytes(MainProgram_ns::outputFileName(file));
    Stream stream;
    for (std::size_t at = wavHeaderSize; at < bytes.size(); ++at) {
      stream.push_back(Playback_ns::TapeDeck::streamSample(
          static_cast<std::int8_t>(static_cast<int>(bytes[at]) - silence)));
    }
    return stream;
  }

  // The blocks and stops of file as the deck knows them, drawn at 44100 Hz.
  static Playback_ns::DeckTape blocksOf(const std::string& file) {
    constexpr std::int32_t tapeRate = 44100;
    MainProgram_ns::loadPulses(file);
    return Playback_ns::deckTapeOf(MainProgram_ns::lastLoad(), MainProgram_ns::loadedPulses(),
                                   MainProgram_ns::Rendering{tapeRate, false});
  }

  // The stretch of stream from from up to to (its end at most).
  static Stream part(const Stream& stream, std::uint64_t from, std::uint64_t to) {
    to = std::min<std::uint64_t>(to, stream.size());
    from = std::min(from, to);
    return Stream(stream.begin() + static_cast<std::ptrdiff_t>(from),
                  stream.begin() + static_cast<std::ptrdiff_t>(to));
  }

  probe::PrivateSettings settings; // what the windows remember, this test's own
  TempDir dir;
  toolkit::ScriptedDialogs dialogs;
};

} // namespace test_support

#endif
