// The deck window on either backend, seen through the neutral probe, over a
// sound output of the test's own that plays only when the test says: the
// test drives the deck's timer itself. Its layout, the blocks of a TZX tape
// with a stop, what plays after each of its buttons, keys and a double
// click, the samples against the WAV file the converter window writes with
// the same choices, the stop, a change of drawing while playing, stereo,
// the refusals, a missing or failing sound output, and the choices it
// remembers.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "playback/Playback_errors.h"
#include "playback/Tape_deck.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Deck_tape.h"
#include "tests/support/Deck_window_fixture.h"
#include "tests/support/Scripted_output.h"
#include "tests/support/Test_support.h"
#include "tests/support/Window_probe.h"
#include "ui/Deck_window.h"

namespace {

using test_support::Bytes;
using test_support::ScriptedOutput;
using test_support::Stream;
using toolkit::MessageBoxKind;
using toolkit::TKey;

// The frames the test lets the output play between two ticks of the deck's
// timer: less than the output holds.
constexpr std::size_t framesPerTick = 1200;
// The most ticks a test waits for the deck to pause.
constexpr int mostTicks = 100000;
// Where the tape of the tests stops: after its third block.
constexpr std::size_t stopBlock = 2;

// A scripted output that can be made to fail as a sound output fails when
// its server goes.
class FailingOutput : public ScriptedOutput {
public:
  using ScriptedOutput::ScriptedOutput;

  std::size_t queue(std::span<const std::int16_t> samples) override {
    if (failure) {
      throwError(Playback_ns::PlaybackError::soundOutputFailed, {}, *failure);
    }
    return ScriptedOutput::queue(samples);
  }

  // The reason of the failure from the next frames queued on; none: it works.
  std::optional<std::string> failure;
};

class DeckWindowTest : public test_support::DeckWindowFixture {
protected:
  void SetUp() override {
    DeckWindowFixture::SetUp();
    TdeckWindow::setSoundOutputOpener(
        [this](const Playback_ns::OutputFormat& format)
            -> std::unique_ptr<Playback_ns::SoundOutput> {
          formats.push_back(format);
          if (noOutput) {
            throwError(Playback_ns::PlaybackError::noSoundOutput, {}, *noOutput);
          }
          auto made = std::make_unique<FailingOutput>(format.channels, format.rate);
          FailingOutput* raw = made.get();
          made->onGone = [this, raw] {
            if (output == raw) {
              output = nullptr;
            }
          };
          output = raw;
          return made;
        });
    tape = dir.write("stop.tzx", test_support::tapeWithAStop());
    // The tape as the deck knows it, for the block starts.
    deckTape = blocksOf(tape);
  }

  void TearDown() override {
    DeckWindowFixture::TearDown();
    TdeckWindow::setSoundOutputOpener({});
  }

  // The frames the deck's outputs have played, the first channel, each
  // output after the one before.
  Stream played() const {
    Stream all = playedBefore;
    if (output != nullptr) {
      const Stream now = output->played();
      all.insert(all.end(), now.begin(), now.end());
    }
    return all;
  }

  // Lets the output play frames more, ticking the deck's timer between;
  // stops early when the deck pauses.
  void advance(std::size_t frames) {
    for (std::size_t done = 0; done < frames && probe::running(deck()->deckTimer);) {
      probe::tick(deck()->deckTimer);
      ASSERT_NE(output, nullptr);
      const std::uint64_t before = output->playedFrames();
      output->playFor(std::min(framesPerTick, frames - done));
      done += static_cast<std::size_t>(output->playedFrames() - before);
    }
  }

  // Lets the deck play until it pauses: at a stop of the tape or its end.
  void playUntilPaused() {
    for (int round = 0; round < mostTicks && probe::running(deck()->deckTimer); ++round) {
      probe::tick(deck()->deckTimer);
      ASSERT_NE(output, nullptr);
      output->playFor(framesPerTick);
    }
    EXPECT_FALSE(probe::running(deck()->deckTimer)) << "the deck never paused";
  }

  // Where block index starts.
  std::uint64_t start(std::size_t index) const { return deckTape.blocks[index].start; }

  std::string tape;                              // the tape with a stop
  Playback_ns::DeckTape deckTape;                // its blocks and its stop
  std::vector<Playback_ns::OutputFormat> formats; // every output opened, in order
  std::optional<std::string> noOutput;           // outputs do not open, for this reason
  FailingOutput* output = nullptr;               // the output open, if any
  Stream playedBefore;                           // what outputs closed since had played
};

TEST_F(DeckWindowTest, TheDeckWindowShowsTheTapesBlocksWhereAndAsDesigned) {
  playInDeck(tape);
  ASSERT_NE(deck(), nullptr);
  EXPECT_TRUE(probe::visible(deck()));
  EXPECT_EQ(probe::text(deck()), "Sinuvane.  Tape deck: stop.tzx.");
  EXPECT_EQ(probe::size(deck()), (probe::Pair{520, 330}));
  EXPECT_EQ(probe::frame(deck()), (probe::Frame{true, true, false, false}));
  struct Row {
    const toolkit::TControl* control;
    probe::Pair place;
    probe::Pair size;
    std::optional<std::string> text; // none: not a text of its own
  };
  const std::vector<Row> rows{
      {deck()->fileNameLabel, {8, 8}, {504, 16}, tape},
      {deck()->blockList, {8, 28}, {504, 184}, std::nullopt},
      {deck()->counterLabel, {8, 220}, {320, 22}, "0:00 of 0:16 (0%)"},
      {deck()->messageLabel, {8, 248}, {504, 16}, ""},
      {deck()->previousButton, {8, 274}, {75, 25}, "Previous"},
      {deck()->playButton, {88, 274}, {75, 25}, "Play"},
      {deck()->stopButton, {168, 274}, {75, 25}, "Stop"},
      {deck()->nextButton, {248, 274}, {75, 25}, "Next"},
      {deck()->levelLabel, {336, 279}, {100, 13}, "Level of the signal"},
      {deck()->levelSpinEdit, {440, 275}, {50, 21}, std::nullopt},
      {deck()->levelPercentLabel, {494, 279}, {18, 13}, "%"},
      {deck()->stereoCheckBox, {336, 304}, {176, 17}, "Stereo, second channel inverted"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->Name());
    EXPECT_EQ(probe::position(row.control), row.place);
    EXPECT_EQ(probe::size(row.control), row.size);
    EXPECT_TRUE(probe::visible(row.control));
    if (row.text) {
      EXPECT_EQ(probe::text(row.control), *row.text);
    }
  }
  EXPECT_EQ(probe::columns(deck()->blockList),
            (std::vector<std::string>{"Block", "Kind", "Name", "Duration"}));
  EXPECT_EQ(probe::rows(deck()->blockList), (std::vector<std::vector<std::string>>{
                                                 {"1", "Standard speed data", "deck", "0:05"},
                                                 {"2", "Standard speed data", "", "0:02"},
                                                 {"3", "Stop the tape", "", "0:02"},
                                                 {"4", "Standard speed data", "more", "0:05"},
                                                 {"5", "Standard speed data", "", "0:02"},
                                             }));
  EXPECT_EQ(probe::selectedRow(deck()->blockList), 0);
  EXPECT_EQ(probe::spinValue(deck()->levelSpinEdit), 100) << "the full level at first";
  EXPECT_FALSE(probe::checked(deck()->stereoCheckBox));
  EXPECT_FALSE(probe::running(deck()->deckTimer)) << "the deck waits for Play";
  ASSERT_EQ(formats.size(), 1U);
  EXPECT_EQ(formats[0].rate, 44100U);
  EXPECT_EQ(formats[0].channels, 1U);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(dialogs.requests.back().multiSelect) << "one tape at a time";
}

// The deck plays the samples of the WAV file the converter writes with the
// same boxes and level, pauses where the tape says stop and says so, and
// Play goes on with the block after the stop, to the end.
TEST_F(DeckWindowTest, TheDeckPlaysTheWavAndStopsWhereTheTapeSays) {
  struct Drawing {
    const char* name;
    bool negate;
    bool keepEdges;
    int level;
  };
  const std::vector<Drawing> drawings{
      {"as the tape is", false, false, 100},
      {"negated, keeping edges, at 40 %", true, true, 40},
  };
  for (const Drawing& drawing : drawings) {
    SCOPED_TRACE(drawing.name);
    if (probe::checked(userInterface->negateCheckBox) != drawing.negate) {
      probe::click(userInterface->negateCheckBox);
    }
    if (probe::checked(userInterface->keepEdgesCheckBox) != drawing.keepEdges) {
      probe::click(userInterface->keepEdgesCheckBox);
    }
    probe::enterValue(userInterface->levelSpinEdit, drawing.level);
    const Stream wav = converted(tape);
    playInDeck(tape);
    ASSERT_NE(deck(), nullptr);
    probe::enterValue(deck()->levelSpinEdit, drawing.level);
    playedBefore.clear();
    const std::size_t outputsBefore = formats.size();

    probe::click(deck()->playButton);
    EXPECT_EQ(probe::text(deck()->playButton), "Pause");
    EXPECT_TRUE(probe::running(deck()->deckTimer));
    playUntilPaused();
    const std::uint64_t stopAt = deckTape.stops[0].at;
    EXPECT_EQ(played(), part(wav, 0, stopAt));
    EXPECT_EQ(probe::text(deck()->messageLabel),
              "The tape stops here, after block 3: press Play when the program asks for the "
              "tape");
    EXPECT_EQ(probe::text(deck()->playButton), "Play");
    EXPECT_EQ(probe::selectedRow(deck()->blockList), static_cast<int>(stopBlock));
    EXPECT_TRUE(output->paused());

    probe::click(deck()->playButton);
    EXPECT_EQ(probe::text(deck()->messageLabel), "");
    playUntilPaused();
    Stream expected = part(wav, 0, stopAt);
    const Stream rest = part(wav, start(stopBlock + 1), wav.size());
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(played(), expected);
    EXPECT_EQ(probe::text(deck()->messageLabel), "The tape has played to its end");
    EXPECT_EQ(probe::text(deck()->counterLabel), "0:16 of 0:16 (100%)");
    EXPECT_EQ(probe::selectedRow(deck()->blockList), 4);
    EXPECT_EQ(formats.size(), outputsBefore) << "the output stays open";
  }
  // The level reached the samples: at 40 % the peak is 127 * 40 / 100.
  const Stream quiet = converted(tape);
  const auto loudest = *std::max_element(quiet.begin(), quiet.end());
  EXPECT_EQ(loudest, Playback_ns::TapeDeck::streamSample(51));
}

// Each button, key and a double click, from a place 30000 samples into the
// fourth block while playing: what plays next is the WAV file's from where
// the deck moved to, or nothing while it pauses; Play then goes on.
TEST_F(DeckWindowTest, TheButtonsTheKeysAndADoubleClickMoveTheDeck) {
  const Stream wav = converted(tape);
  playInDeck(tape);
  ASSERT_NE(deck(), nullptr);
  constexpr std::uint64_t into = 30000;
  constexpr std::size_t base = 3;
  const std::uint64_t here = start(base) + into;
  struct Move {
    const char* name;
    std::function<void()> act; // what the user does
    bool pauses;               // the deck pauses
    std::uint64_t from;        // where it plays from next
    int row;                   // the row selected afterwards
  };
  const auto key = [](TKey pressed) { return [pressed] { probe::pressKey(deck(), pressed); }; };
  const auto click = [](const toolkit::TControl* button) {
    return [button] { probe::click(button); };
  };
  const std::vector<Move> moves{
      {"Pause", click(deck()->playButton), true, here, 3},
      {"space", key(TKey::space), true, here, 3},
      {"Stop", click(deck()->stopButton), true, start(3), 3},
      {"Next", click(deck()->nextButton), false, start(4), 4},
      {"right", key(TKey::right), false, start(4), 4},
      {"Previous", click(deck()->previousButton), false, start(3), 3},
      {"left", key(TKey::left), false, start(3), 3},
      {"a double click on block 2", [] { probe::doubleClickRow(deck()->blockList, 1); }, false,
       start(1), 1},
      {"up twice and Return",
       [key] {
         key(TKey::up)();
         key(TKey::up)();
         key(TKey::enter)();
       },
       false, start(1), 1},
  };
  constexpr std::size_t heard = 2000;
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    probe::doubleClickRow(deck()->blockList, static_cast<int>(base));
    ASSERT_TRUE(probe::running(deck()->deckTimer));
    advance(into);
    const std::size_t mark = played().size();
    move.act();
    probe::tick(deck()->deckTimer);
    EXPECT_EQ(probe::selectedRow(deck()->blockList), move.row);
    if (move.pauses) {
      EXPECT_FALSE(probe::running(deck()->deckTimer));
      EXPECT_EQ(probe::text(deck()->playButton), "Play");
      output->playFor(heard);
      EXPECT_EQ(played().size(), mark) << "a paused deck plays nothing";
      probe::click(deck()->playButton);
    }
    EXPECT_EQ(probe::text(deck()->playButton), "Pause");
    advance(heard);
    EXPECT_EQ(part(played(), mark, mark + heard), part(wav, move.from, move.from + heard));
  }
  // Near a block's start, Previous goes to the block before.
  probe::doubleClickRow(deck()->blockList, 4);
  advance(100);
  const std::size_t mark = played().size();
  probe::click(deck()->previousButton);
  advance(heard);
  EXPECT_EQ(part(played(), mark, mark + heard), part(wav, start(3), start(3) + heard));
}

// The level, the boxes of the converter window and stereo, changed while
// the deck plays: it goes on from the sample playing, drawn anew; stereo
// on an output of two channels, the second the first inverted.
TEST_F(DeckWindowTest, AChangeOfDrawingGoesOnFromTheSamplePlaying) {
  const Stream plain = converted(tape);
  probe::enterValue(userInterface->levelSpinEdit, 60);
  const Stream quieter = converted(tape);
  probe::enterValue(userInterface->levelSpinEdit, 100);
  probe::click(userInterface->negateCheckBox);
  const Stream negated = converted(tape);
  probe::click(userInterface->negateCheckBox);

  playInDeck(tape);
  ASSERT_NE(deck(), nullptr);
  probe::click(deck()->playButton);
  constexpr std::size_t step = 20000;
  std::uint64_t at = 0;
  struct Change {
    const char* name;
    std::function<void()> make; // the change
    const Stream* after;        // what plays from then on
    std::uint16_t channels;     // the output's channels from then on
  };
  const std::vector<Change> changes{
      {"negated in the converter window", [] { probe::click(userInterface->negateCheckBox); },
       &negated, 1},
      {"stereo", [] { probe::click(deck()->stereoCheckBox); }, &negated, 2},
      {"at 60 %, negated back",
       [] {
         probe::click(userInterface->negateCheckBox);
         probe::enterValue(deck()->levelSpinEdit, 60);
       },
       &quieter, 2},
      {"mono", [] { probe::click(deck()->stereoCheckBox); }, &quieter, 1},
  };
  Stream expected = part(plain, 0, step);
  advance(step);
  at += step;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Counted, not compared by address: a new output may be made where
    // the one it replaces was.
    const std::size_t outputsBefore = formats.size();
    const Stream playedSoFar = played();
    change.make();
    if (formats.size() != outputsBefore) {
      playedBefore = playedSoFar;
    }
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->format().channels, change.channels);
    EXPECT_TRUE(probe::running(deck()->deckTimer)) << "the deck plays on";
    advance(step);
    const Stream next = part(*change.after, at, at + step);
    expected.insert(expected.end(), next.begin(), next.end());
    at += step;
    EXPECT_EQ(played(), expected);
    if (change.channels == 2) {
      // The second channel is the first inverted, the lowest value becoming
      // the highest.
      const Stream& both = output->all();
      for (std::size_t sample = 0; sample + 1 < both.size(); sample += 2) {
        const int first = both[sample];
        ASSERT_EQ(both[sample + 1], first == std::numeric_limits<std::int16_t>::min()
                                        ? std::numeric_limits<std::int8_t>::max() * 256
                                        : -first);
      }
    }
  }
}

// A file the deck cannot play is refused with the box a conversion of it
// gives; a refusal for the pulse total alone is offered a way past, to play
// anyway.
TEST_F(DeckWindowTest, ARefusedFileGetsTheBoxOfAConversion) {
  const std::vector<std::uint32_t> pulses{2000, 3000, 2000};
  struct Case {
    const char* name;
    std::optional<Bytes> file; // none: no file
    bool wayPast;              // the box offers a way past
  };
  const std::vector<Case> cases{
      {"not a tape", test_support::bytesOf("Not a tape"), false},
      {"no such file", std::nullopt, false},
      {"a wrong pulse total",
       test_support::buildCsw(test_support::CswHeader{}.declaring(5), pulses), true},
  };
  int made = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string name = "refused-" + std::to_string(made++) + ".csw";
    const std::string file = row.file ? dir.write(name, *row.file) : dir.file(name);
    dialogs.boxes.clear();
    dialogs.proceedAnswers = {false};
    dialogs.chosenFiles.push_back(file);
    probe::click(userInterface->openCSWFileButton);
    dialogs.proceedAnswers = {false};
    playInDeck(file);
    ASSERT_EQ(dialogs.boxes.size(), 2U);
    const toolkit::ScriptedDialogs::Box& conversion = dialogs.boxes[0];
    const toolkit::ScriptedDialogs::Box& deckBox = dialogs.boxes[1];
    EXPECT_EQ(deckBox.kind, conversion.kind);
    EXPECT_EQ(deckBox.caption, conversion.caption);
    EXPECT_EQ(deckBox.text, conversion.text);
    EXPECT_EQ(deckBox.file, file);
    EXPECT_EQ(deckBox.kind, row.wayPast ? MessageBoxKind::warning : MessageBoxKind::error);
    if (row.wayPast) {
      EXPECT_EQ(deckBox.proceedCaption, "Play anyway");
    }
    EXPECT_TRUE(deck() == nullptr || !probe::visible(deck()));
    EXPECT_TRUE(probe::enabled(userInterface));
  }
  // Played anyway, the tape is the one block of the CSW file.
  dialogs.boxes.clear();
  dialogs.proceedAnswers = {true};
  playInDeck(dir.file("refused-2.csw"));
  ASSERT_NE(deck(), nullptr);
  EXPECT_TRUE(probe::visible(deck()));
  EXPECT_EQ(probe::rows(deck()->blockList).size(), 1U);
  EXPECT_EQ(dialogs.boxes.size(), 1U);
}

// No sound output: one box with the system's reason, naming the tape, and
// no deck. An output that fails while playing: one box, the deck stands
// paused where it was, and Play opens the output again and goes on.
TEST_F(DeckWindowTest, AMissingOrFailingSoundOutputIsToldInOneBox) {
  noOutput = "Connection refused";
  playInDeck(tape);
  ASSERT_EQ(dialogs.boxes.size(), 1U);
  EXPECT_EQ(dialogs.boxes[0].kind, MessageBoxKind::error);
  EXPECT_EQ(dialogs.boxes[0].text, "No sound output.\nConnection refused.");
  EXPECT_EQ(dialogs.boxes[0].file, tape);
  EXPECT_TRUE(deck() == nullptr || !probe::visible(deck()));

  noOutput.reset();
  dialogs.boxes.clear();
  const Stream wav = converted(tape);
  playInDeck(tape);
  ASSERT_NE(deck(), nullptr);
  probe::click(deck()->playButton);
  advance(10000);
  const Stream before = played();
  output->failure = "Broken pipe";
  probe::tick(deck()->deckTimer);
  ASSERT_EQ(dialogs.boxes.size(), 1U);
  EXPECT_EQ(dialogs.boxes[0].text, "The sound output failed.\nBroken pipe.");
  EXPECT_EQ(dialogs.boxes[0].file, tape);
  EXPECT_FALSE(probe::running(deck()->deckTimer));
  EXPECT_EQ(probe::text(deck()->playButton), "Play");
  EXPECT_EQ(output, nullptr) << "the failed output is closed";

  playedBefore = before;
  const std::size_t opened = formats.size();
  probe::click(deck()->playButton);
  EXPECT_EQ(formats.size(), opened + 1);
  advance(5000);
  EXPECT_EQ(played(), part(wav, 0, before.size() + 5000));
}

// The deck's level and stereo choice and the converter's level come back in
// the next windows; closing the deck stops the sound and closes the output.
TEST_F(DeckWindowTest, TheChoicesAreRememberedAndClosingStopsTheSound) {
  playInDeck(tape);
  ASSERT_NE(deck(), nullptr);
  probe::enterValue(deck()->levelSpinEdit, 35);
  probe::click(deck()->stereoCheckBox);
  probe::enterValue(userInterface->levelSpinEdit, 60);
  probe::click(deck()->playButton);
  advance(1000);
  probe::closeWindow(deck());
  EXPECT_FALSE(probe::visible(deck()));
  EXPECT_EQ(output, nullptr) << "the output is closed";
  EXPECT_FALSE(probe::running(deck()->deckTimer));

  test_support::startTheWindow();
  probe::waitUntilShown(userInterface);
  EXPECT_EQ(probe::spinValue(userInterface->levelSpinEdit), 60);
  EXPECT_EQ(deck(), nullptr) << "a new window has no deck yet";
  playInDeck(tape);
  ASSERT_NE(deck(), nullptr);
  EXPECT_EQ(probe::spinValue(deck()->levelSpinEdit), 35);
  EXPECT_TRUE(probe::checked(deck()->stereoCheckBox));
  EXPECT_EQ(formats.back().channels, 2U);
}

} // namespace
