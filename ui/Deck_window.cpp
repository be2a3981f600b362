/*
 * Runs a tape deck behind a window. The pulses and the load data are rendered to samples, and a
 * deck plays those into a sound output; rebuild makes that chain, and eject takes it down with the
 * tape. Buttons, keys and the list go through command, which runs its move inside withDeck; there
 * a sound failure drops the chain but keeps the tape and heldPlace, so that a later Play can build
 * it again. After each action that succeeds, showDeck brings the controls and the timer into line
 * with the deck, and the timer's ticks pump the sound while it plays.
 */
#include "ui/Deck_window.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "playback/Playback_errors.h"
#include "sound/File_name.h"
#include "sound/Sound_error.h"
#include "ui/Window_layout.h"

using namespace toolkit;

namespace {

// Where the deck's settings are kept, and their names.
constexpr const char* settingsSection = "Deck";
// The stored choices are found by these names; a changed name would lose what the user had chosen.
constexpr const char* levelSetting = "Level";
constexpr const char* stereoSetting = "StereoInverted";

// The window's layout, in pixels at the design resolution.
constexpr Bounds formBounds{0, 0, 520, 330};
constexpr Bounds fileNameBounds{8, 8, 504, 16};
constexpr Bounds blockListBounds{8, 28, 504, 184};
constexpr Bounds counterBounds{8, 220, 320, 22};
constexpr Bounds messageBounds{8, 248, 504, 16};
// The four buttons stand 80 pixels apart: 75 wide with 5 between them.
constexpr Bounds previousBounds{8, 274, 75, 25};
constexpr Bounds playBounds{88, 274, 75, 25};
constexpr Bounds stopBounds{168, 274, 75, 25};
constexpr Bounds nextBounds{248, 274, 75, 25};
constexpr LevelPlaces levelPlaces{{336, 279, 100, 13}, {440, 275, 50, 21}, {494, 279, 18, 13}};
constexpr Bounds stereoBounds{336, 304, 176, 17};
// The counter's font height.
constexpr int counterFontHeight = -16;
// The columns of the block list: the block's number, kind, name and
// duration.
constexpr int numberColumnWidth = 44;
// With the number column the widths come to 474 of the list's 504 pixels.
constexpr int kindColumnWidth = 170;
constexpr int nameColumnWidth = 190;
constexpr int durationColumnWidth = 70;

// How often the timer feeds the sound output, in ms: the stream holds
// about 60 ms, and the window wakes half as often as at 10 ms (1.2 % of a
// core while playing, against 2.3 %).
constexpr int pumpIntervalMs = 20;
// The channels of a mono and of a stereo output.
constexpr std::uint16_t monoChannels = 1;
constexpr std::uint16_t stereoChannels = 2;
// A hundred percent.
constexpr std::uint64_t wholePercent = 100;

// The captions of the play button.
constexpr const char* playCaption = "Play";
constexpr const char* pauseCaption = "Pause";
// What the window says at the end of the tape.
constexpr const char* endText = "The tape has played to its end";

// The opener tests installed; empty: the system's.
SoundOutputOpener installedOpener;

// Opens the sound output of format with the opener in use.
std::unique_ptr<Playback_ns::SoundOutput> openOutput(const Playback_ns::OutputFormat& format) {
  return installedOpener ? installedOpener(format) : Playback_ns::openSoundOutput(format);
}

// The counter: what has played of the whole, and in percent.
std::string counterText(std::uint64_t played, std::uint64_t length, std::uint32_t rate) {
  // An empty tape counts as 0 %, which avoids a division by zero. The division rounds down, so 199
  // of 200 shows 99 %, and 100 % appears only when the whole length has played.
  const std::uint64_t percent = length == 0 ? 0 : played * wholePercent / length;
  return minutesAndSeconds(played, rate) + " of " + minutesAndSeconds(length, rate) + " (" +
         std::to_string(percent) + "%)";
}

// The rows of the block list: each block's number, kind, name and duration.
std::vector<std::vector<std::string>> blockRows(const Playback_ns::DeckTape& tape) {
  std::vector<std::vector<std::string>> rows;
  // Rows keep the order of tape.blocks: showDeck and blockListDblClick use a row's index as the
  // block's index, so sorting or leaving out rows here would break both.
  for (const Playback_ns::DeckBlock& block : tape.blocks) {
    rows.push_back({std::to_string(block.number), block.kind, block.name,
                    minutesAndSeconds(block.length, tape.rate)});
  }
  return rows;
}

} // namespace

TdeckWindow::TdeckWindow(TComponent* owner)
    : TForm(owner), settings(settingsProgram, settingsSection) {
  place(this, "deckWindow", formBounds);
  setCaption("Sinuvane.  Tape deck.");
  // The least and the greatest size are the same, so the window can't be resized.
  setConstraints(
      TSizeConstraints{formBounds.width, formBounds.height, formBounds.width, formBounds.height});
  setBorderIcons({biSystemMenu, biMinimize});
  setPosition(poScreenCenter);
  setColor(clBtnFace);
  setFont(TFont{formFontName, formFontHeight, false, clWindowText});

  fileNameLabel = new TLabel(this, this);
  place(fileNameLabel, "fileNameLabel", fileNameBounds);
  fileNameLabel->setPathEllipsis(true);

  blockList = new TListView(this, this);
  place(blockList, "blockList", blockListBounds);
  blockList->setColumns({{"Block", numberColumnWidth},
                         {"Kind", kindColumnWidth},
                         {"Name", nameColumnWidth},
                         {"Duration", durationColumnWidth}});
  blockList->OnDblClick = [this](TObject* sender, int row) { blockListDblClick(sender, row); };

  counterLabel = new TLabel(this, this);
  place(counterLabel, "counterLabel", counterBounds);
  counterLabel->setFont(TFont{formFontName, counterFontHeight, true, clWindowText});

  messageLabel = new TLabel(this, this);
  place(messageLabel, "messageLabel", messageBounds);

  const auto button = [this](const char* buttonName, Bounds bounds, const char* caption,
                             void (TdeckWindow::*click)(TObject*)) {
    auto* made = new TButton(this, this);
    place(made, buttonName, bounds);
    made->setCaption(caption);
    made->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
    return made;
  };
  previousButton =
      button("previousButton", previousBounds, "Previous", &TdeckWindow::previousButtonClick);
  playButton = button("playButton", playBounds, playCaption, &TdeckWindow::playButtonClick);
  stopButton = button("stopButton", stopBounds, "Stop", &TdeckWindow::stopButtonClick);
  nextButton = button("nextButton", nextBounds, "Next", &TdeckWindow::nextButtonClick);

  const LevelControls level =
      makeLevelControls(this, settings, levelSetting, levelPlaces, [this] {
        // Without a deck there is nothing to draw again; the next rebuild reads the level from the
        // box.
        if (deck) {
          withDeck([this] { rebuild(); });
        }
      });
  levelLabel = level.caption;
  levelSpinEdit = level.box;
  levelPercentLabel = level.percent;

  stereoCheckBox = new TCheckBox(this, this);
  place(stereoCheckBox, "stereoCheckBox", stereoBounds);
  stereoCheckBox->setCaption("Stereo, second channel inverted");
  stereoCheckBox->setChecked(settings.ReadBool(stereoSetting, false));
  // Set after setChecked, so restoring the stored choice can't run this handler.
  stereoCheckBox->OnClick = [this](TObject*) {
    settings.WriteBool(stereoSetting, stereoCheckBox->Checked());
    if (deck) {
      withDeck([this] { rebuild(); });
    }
  };

  deckTimer = new TTimer(this);
  deckTimer->setName("deckTimer");
  deckTimer->setInterval(pumpIntervalMs);
  deckTimer->OnTimer = [this](TObject* sender) { deckTimerTimer(sender); };

  // The form gets the keys before the control with the focus, which formKeyDown relies on.
  setKeyPreview(true);
  OnKeyDown = [this](TObject* sender, TKey& key) { formKeyDown(sender, key); };
  OnClose = [this](TObject* sender) { formClose(sender); };
  setActiveControl(playButton);
}

void TdeckWindow::setSoundOutputOpener(SoundOutputOpener opener) {
  // Takes effect at the next opening; an output already open stays as it is.
  installedOpener = std::move(opener);
}

std::uint32_t TdeckWindow::level() const {
  return static_cast<std::uint32_t>(levelSpinEdit->Value());
}

void TdeckWindow::putTape(const std::string& file, const DeckDrawing& newDrawing) {
  // Must come before the new tape is taken, since it empties pulses, load and fileName. It also
  // closes the output, which was opened at the old tape's rate.
  eject();
  fileName = file;
  pulses = MainProgram_ns::takeLoadedPulses();
  load = MainProgram_ns::lastLoad();
  drawing = newDrawing;
  // With no deck standing, rebuild goes to heldPlace as it finds it, so the last tape's place must
  // not remain.
  heldPlace = 0;
  try {
    // Called without withDeck, so that a failure reaches the caller as an exception and not as a
    // box.
    rebuild();
  } catch (const SoundError& error) {
    eject();
    setVisible(false);
    throw Exception(error.message(), error.reason(), file);
  }
  setCaption("Sinuvane.  Tape deck: " +
             fileNameOfPath(pathOfFileName(file).filename()) + ".");
  fileNameLabel->setCaption(file);
  blockList->setRows(blockRows(deck->tape()));
  // No block has this index, so showDeck selects the row even when the new tape starts in the
  // block last shown.
  shownBlock = std::numeric_limits<std::size_t>::max();
  messageLabel->setCaption("");
  showDeck();
  setActiveControl(playButton);
  Show();
}

void TdeckWindow::setDrawing(const DeckDrawing& newDrawing) {
  drawing = newDrawing;
  if (deck) {
    withDeck([this] { rebuild(); });
  }
}

void TdeckWindow::rebuild() {
  bool playing = false;
  // Without a deck, as for a new tape or after a failure, heldPlace stands as it was and the new
  // deck is left paused.
  if (deck) {
    playing = deck->isPlaying();
    heldPlace = placeToGoOn();
  }
  // The deck is built on the samples and the output, so it goes first; its state has been read
  // above.
  deck.reset();
  samples.reset();
  const std::uint16_t channels = stereoCheckBox->Checked() ? stereoChannels : monoChannels;
  // Only the channels need comparing: the rate belongs to the tape, and a change of tape closes
  // the output. The old output is closed before the new one opens, and if that throws, none is
  // held.
  if (!output || output->format().channels != channels) {
    output.reset();
    output = openOutput({load.rate, channels});
  }
  const MainProgram_ns::Rendering rendering{static_cast<std::int32_t>(load.rate),
                                            drawing.keepEdges, level()};
  // Negating flips the starting side: a tape that starts high starts low with negate set, and the
  // other way round.
  samples = std::make_unique<Playback_ns::TapeSamples>(pulses, load.startsHigh != drawing.negate,
                                                       rendering);
  // Takes the same rendering as the samples, so that block places and lengths agree with what is
  // played.
  deck = std::make_unique<Playback_ns::TapeDeck>(Playback_ns::deckTapeOf(load, pulses, rendering),
                                                 *samples, *output, true);
  deck->moveTo(heldPlace);
  if (playing) {
    deck->play();
  }
}

void TdeckWindow::withDeck(const std::function<void()>& action) {
  try {
    action();
  } catch (const SoundError& error) {
    // The deck stands where it was, as far as the output still tells it;
    // the next Play opens the output again.
    try {
      // The deck may already be gone, when rebuild failed after letting it go. If asking for the
      // place fails too, heldPlace keeps what showDeck last stored.
      if (deck) {
        heldPlace = placeToGoOn();
      }
    } catch (const SoundError&) {
    }
    deckTimer->setEnabled(false);
    deck.reset();
    samples.reset();
    output.reset();
    playButton->setCaption(playCaption);
    // Shown last, when the timer is off and the chain is down, so anything that runs while the box
    // is up finds a consistent window. fileName and pulses stay, which lets Play build the deck
    // again.
    Application->ShowException(Exception(error.message(), error.reason(), fileName));
    return;
  }
  showDeck();
}

std::uint64_t TdeckWindow::placeToGoOn() {
  return deck->stoppedAt() ? deck->stoppedAt()->goesOnAt : deck->position();
}

void TdeckWindow::showDeck() {
  if (!deck) {
    return;
  }
  const std::uint64_t played = deck->position();
  // Kept up to date at each showing, as the place to fall back on when a failing output can no
  // longer tell it.
  heldPlace = deck->stoppedAt() ? deck->stoppedAt()->goesOnAt : played;
  const std::string counter = counterText(played, deck->tape().length, deck->tape().rate);
  // This runs at each timer tick, so a control is touched only when what it shows would change.
  if (counterLabel->Caption() != counter) {
    counterLabel->setCaption(counter);
  }
  // The selection moves only when the playing block changes, so a row chosen with Up or Down stays
  // chosen until then.
  if (const std::size_t block = deck->blockAt(played); block != shownBlock) {
    shownBlock = block;
    blockList->setItemIndex(static_cast<int>(block));
  }
  if (const std::string caption = deck->isPlaying() ? pauseCaption : playCaption;
      playButton->Caption() != caption) {
    playButton->setCaption(caption);
  }
  if (deckTimer->Enabled() != deck->isPlaying()) {
    deckTimer->setEnabled(deck->isPlaying());
  }
}

void TdeckWindow::eject() {
  deckTimer->setEnabled(false);
  deck.reset();
  samples.reset();
  output.reset();
  // Swapping with an empty vector gives the memory back; clear would keep the capacity.
  std::vector<std::uint32_t>().swap(pulses);
  load = MainProgram_ns::TapeLoad{};
  fileName.clear();
}

void TdeckWindow::command(const std::function<void(Playback_ns::TapeDeck&)>& move, bool opens) {
  // An empty fileName means no tape. A tape without a deck is what a sound failure leaves, and
  // then only moves that may open the output go on.
  if (fileName.empty() || (!deck && !opens)) {
    return;
  }
  withDeck([this, &move] {
    // Done inside withDeck, so a failure to open is shown like any other. The deck comes back
    // paused at heldPlace, and move starts from there.
    if (!deck) {
      rebuild();
    }
    messageLabel->setCaption("");
    move(*deck);
  });
}

void TdeckWindow::playButtonClick(TObject*) {
  command(
      [](Playback_ns::TapeDeck& tapeDeck) {
        // At the end there is nothing left to go on with, so Play starts again from block 0.
        if (!tapeDeck.isPlaying() && tapeDeck.position() >= tapeDeck.tape().length) {
          tapeDeck.playFrom(0);
        } else {
          tapeDeck.togglePause();
        }
      },
      true);
}

void TdeckWindow::stopButtonClick(TObject*) {
  // With false, Stop does nothing after a sound failure, and doesn't open the output just to stand
  // still; Previous and Next do the same.
  command([](Playback_ns::TapeDeck& tapeDeck) { tapeDeck.stop(); }, false);
}

void TdeckWindow::previousButtonClick(TObject*) {
  command([](Playback_ns::TapeDeck& tapeDeck) { tapeDeck.previousBlock(); }, false);
}

void TdeckWindow::nextButtonClick(TObject*) {
  command([](Playback_ns::TapeDeck& tapeDeck) { tapeDeck.nextBlock(); }, false);
}

void TdeckWindow::blockListDblClick(TObject*, int row) {
  // The row is below zero when no block is chosen, as Return may pass it on from the list.
  if (row >= 0) {
    command([row](Playback_ns::TapeDeck& tapeDeck) {
      tapeDeck.playFrom(static_cast<std::size_t>(row));
    }, true);
  }
}

void TdeckWindow::deckTimerTimer(TObject*) {
  if (!deck) {
    deckTimer->setEnabled(false);
    return;
  }
  withDeck([this] {
    // The messages stay until the next command clears them. When the deck no longer plays after
    // this, the showDeck at the end of withDeck turns the timer off.
    switch (deck->pump()) {
    case Playback_ns::DeckEvent::stopped:
      messageLabel->setCaption(Playback_ns::stopNotice(*deck->stoppedAt(), playCaption));
      break;
    case Playback_ns::DeckEvent::ended:
      messageLabel->setCaption(endText);
      break;
    case Playback_ns::DeckEvent::none:
      break;
    }
  });
}

void TdeckWindow::formKeyDown(TObject*, TKey& key) {
  const TKey pressed = key;
  // Handled before the level box is considered, so the space bar plays and pauses there too;
  // clearing the key keeps the focused control from acting on it as well.
  if (pressed == TKey::space) {
    key = TKey::none;
    playButtonClick(playButton);
    return;
  }
  // The level box keeps the arrows and Return for its number.
  if (ActiveControl() == levelSpinEdit) {
    return;
  }
  // The key is taken in advance, and the default case hands back those the deck has no use for.
  key = TKey::none;
  const int rows = blockList->RowCount();
  switch (pressed) {
  case TKey::left:
    previousButtonClick(previousButton);
    break;
  case TKey::right:
    nextButtonClick(nextButton);
    break;
  case TKey::up:
  case TKey::down:
    if (rows > 0) {
      const int step = pressed == TKey::up ? -1 : 1;
      // With no row chosen, either arrow picks the first. Otherwise the step is held within the
      // list: Down on row 2 of 3 rows gives 3, which is clamped back to 2.
      const int chosen = blockList->ItemIndex() < 0 ? 0 : blockList->ItemIndex() + step;
      blockList->setItemIndex(std::clamp(chosen, 0, rows - 1));
    }
    break;
  case TKey::enter:
    blockListDblClick(blockList, blockList->ItemIndex());
    break;
  default:
    key = pressed;
    break;
  }
}

void TdeckWindow::formClose(TObject*) { eject(); }
