#ifndef SINUVANE_UI_DECK_WINDOW_H
#define SINUVANE_UI_DECK_WINDOW_H

// The deck window: a tape played into the machine through the system's
// sound output as a cassette deck plays it (playback/Tape_deck.h). It lists
// the tape's blocks (number, kind, name, duration), counts what has played
// ("1:05 of 3:20 (32%)"), and has Play/Pause, Stop (back to the start of
// the block playing), Previous and Next block; a double click on a block
// plays from it. The space bar plays and pauses, Left and Right go to the
// previous and the next block, Up and Down choose a block in the list and
// Return plays from it. Where the tape says stop, the deck pauses and the
// window says so. The tape is drawn as the converter window's boxes say
// (negate, keep edges), at the deck's own level, in mono or in stereo with
// the second channel inverted; a change of any of them goes on from the
// sample playing. The window remembers the level and the stereo choice for
// the user (toolkit/Settings_store.h). A failure of the sound output is
// shown in a box that names the tape, and the deck stands paused.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/Tape_load.h"
#include "playback/Sound_output.h"
#include "playback/Tape_deck.h"
#include "playback/Tape_samples.h"
#include "toolkit/Settings_store.h"
#include "toolkit/Toolkit.h"

// How the converter window's boxes have the tape drawn.
struct DeckDrawing {
  bool negate = false;    // the first half-wave on the other side of the zero line
  bool keepEdges = false; // the rendering that keeps the edge before each pause
};

// Opens the sound output the deck plays into, as Playback_ns::openSoundOutput
// does.
using SoundOutputOpener =
    std::function<std::unique_ptr<Playback_ns::SoundOutput>(const Playback_ns::OutputFormat&)>;

class TdeckWindow : public toolkit::TForm {
public:
  // Builds the hidden window, with the level and the stereo choice the user
  // had.
  explicit TdeckWindow(toolkit::TComponent* owner);

  toolkit::TLabel* fileNameLabel;     // the tape in the deck
  toolkit::TListView* blockList;      // the tape's blocks
  toolkit::TLabel* counterLabel;      // what has played, of the whole
  toolkit::TLabel* messageLabel;      // where the tape stopped, or its end
  toolkit::TButton* previousButton;   // to the start of the block, or of the one before
  toolkit::TButton* playButton;       // Play, or Pause while playing
  toolkit::TButton* stopButton;       // paused, back at the start of the block
  toolkit::TButton* nextButton;       // to the start of the next block
  toolkit::TLabel* levelLabel;        // "Level of the signal"
  toolkit::TSpinEdit* levelSpinEdit;  // the level, in percent
  toolkit::TLabel* levelPercentLabel; // "%"
  toolkit::TCheckBox* stereoCheckBox; // stereo, the second channel inverted
  toolkit::TTimer* deckTimer;         // feeds the sound output while the deck plays

  // Takes the tape the driver has just loaded from fileName (its pulses
  // leave the driver), drawn as drawing says, opens the sound output and
  // shows the window, paused at the tape's start. When the sound output
  // does not open, the window is hidden, without a tape, and the UI's
  // exception naming the file is thrown.
  void putTape(const std::string& fileName, const DeckDrawing& drawing);
  // Draws the tape as drawing says from the sample playing on.
  void setDrawing(const DeckDrawing& drawing);
  // The tape's file; empty when the deck holds none.
  const std::string& tapeFile() const { return fileName; }
  // Stops the sound, closes the output and gives the tape back; the
  // program does so before it ends.
  void eject();

  // Plays, or pauses while playing; at the end of the tape, plays it from
  // its start.
  void playButtonClick(toolkit::TObject* sender);
  // Paused, back at the start of the block playing.
  void stopButtonClick(toolkit::TObject* sender);
  // To the start of the block playing, or of the one before near its start.
  void previousButtonClick(toolkit::TObject* sender);
  // To the start of the next block.
  void nextButtonClick(toolkit::TObject* sender);
  // Plays from the start of block row.
  void blockListDblClick(toolkit::TObject* sender, int row);
  // Feeds the sound output, and tells where the tape stopped or that it ended.
  void deckTimerTimer(toolkit::TObject* sender);
  // The keys of a deck, wherever the focus is: the level box keeps its own.
  void formKeyDown(toolkit::TObject* sender, toolkit::TKey& key);
  // The window closed: the sound stops and the deck gives the tape back.
  void formClose(toolkit::TObject* sender);

  // Replaces the opener of the sound output (tests: an output of their
  // own); an empty one gives the system's back.
  static void setSoundOutputOpener(SoundOutputOpener opener);

private:
  // Makes the deck anew for the drawing, the level and the channels chosen,
  // opening the sound output again when the channels changed, and puts it
  // where the last one stood (after a stop of the tape: where Play goes on),
  // playing when that one played. Throws the sound output's errors.
  void rebuild();
  // Runs move on the deck, the window's message cleared, when a tape is in
  // it: with opens, also after a failure of the sound output, which it
  // then opens again; else only while the output is open.
  void command(const std::function<void(Playback_ns::TapeDeck&)>& move, bool opens);
  // Runs action on the deck; a failure of the sound output stops the deck,
  // closes the output and is shown naming the tape. The window then shows
  // the deck as it stands.
  void withDeck(const std::function<void()>& action);
  // Shows the deck as it stands: the counter, the block playing, Play or
  // Pause, and the timer running while it plays.
  void showDeck();
  // Where the deck goes on from: after a stop of the tape, where that stop
  // goes on; else where it stands.
  std::uint64_t placeToGoOn();
  // The level chosen, in percent.
  std::uint32_t level() const;

  toolkit::TSettingsStore settings;                   // the choices remembered
  std::string fileName;                               // the tape's file; empty: none
  std::vector<std::uint32_t> pulses;                  // the tape's pulses
  MainProgram_ns::TapeLoad load;                      // what its load found
  DeckDrawing drawing;                                // as the converter's boxes say
  std::unique_ptr<Playback_ns::SoundOutput> output;   // the sound output, while open
  std::unique_ptr<Playback_ns::TapeSamples> samples;  // the tape's samples, as drawn
  std::unique_ptr<Playback_ns::TapeDeck> deck;        // the deck, while the output is open
  std::uint64_t heldPlace = 0;                        // where the deck stood when it went
  std::size_t shownBlock = 0;                         // the block the list shows playing
};

#endif
