// The window on either backend, seen through the neutral probe: its layout,
// fonts and colours, what the user sees of a conversion, the choices it
// remembers, the files dropped on it and the way past a refusal.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_extensions.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Scripted_dialogs.h"
#include "tests/support/Test_support.h"
#include "tests/support/Unclosable_output.h"
#include "tests/support/Window_probe.h"
#include "tests/support/Window_start.h"
#include "ui/User_Interface.h"

namespace {

using test_support::Bytes;
using toolkit::Application;
using toolkit::MessageBoxKind;

constexpr std::size_t wavHeaderSize = 44;
// Flags byte of a tape whose signal starts high.
constexpr std::uint8_t polarityHigh = 0x01;

// What the window shows at one moment of a conversion.
struct Moment {
  bool windowEnabled;    // the window takes input
  bool panelShown;       // the progress panel shows
  int barPosition;       // where the bar stands
  std::string fileShown; // the file the panel names
  std::string status;    // the status line
};

// The moment now.
Moment now() {
  return Moment{probe::enabled(userInterface), probe::visible(userInterface->progressPanel),
                userInterface->convertingProgressBar->Position(),
                probe::text(userInterface->convertingFileNameLabel),
                probe::text(userInterface->statusLabel)};
}

// The window as the program starts it; every progress step of the driver
// also records the moment.
class NeutralWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::startTheWindow();
    MainProgram_ns::registerProgressCallback([this] {
      userInterface->progressStep();
      steps.push_back(now());
      if (onStep) {
        onStep();
      }
    });
    probe::waitUntilShown(userInterface);
  }

  void TearDown() override { MainProgram_ns::registerProgressCallback({}); }

  // Clicks the button as a user does, with the next dialog answering choice.
  void clickWith(std::optional<std::string> choice) {
    dialogs.chosenFiles.push_back(std::move(choice));
    probe::click(userInterface->openCSWFileButton);
  }

  // The window as it stands between conversions.
  void expectIdle() {
    EXPECT_TRUE(probe::enabled(userInterface));
    EXPECT_FALSE(probe::visible(userInterface->progressPanel));
    EXPECT_EQ(userInterface->convertingProgressBar->Position(), 0);
  }

  // The samples of a WAV file.
  static Bytes samples(const std::string& wav) {
    const Bytes bytes = test_support::readBytes(wav);
    return bytes.size() < wavHeaderSize ? Bytes{}
                                        : Bytes(bytes.begin() + wavHeaderSize, bytes.end());
  }

  probe::PrivateSettings settings; // what the window remembers, this test's own
  test_support::TempDir dir;
  toolkit::ScriptedDialogs dialogs;
  std::vector<Moment> steps;    // the moment of every progress step
  std::function<void()> onStep; // runs at every progress step
};

TEST_F(NeutralWindowTest, TheControlsShowWhereAndAsDesigned) {
  EXPECT_EQ(probe::text(userInterface), "Sinuvane.  CSW file to sine waves WAV file converter.");
  EXPECT_EQ(probe::size(userInterface), (probe::Pair{610, 250}));
  EXPECT_EQ(probe::frame(userInterface), (probe::Frame{true, true, false, false}))
      << "a fixed size, the system menu and minimize only";
  struct Row {
    const toolkit::TControl* control;
    probe::Pair place;
    probe::Pair size;
    const char* text;
    bool shown;
  };
  const std::vector<Row> rows{
      {userInterface->Label1, {568, 8}, {16, 13}, "V 2", true},
      {userInterface->openCSWFileButton,
       {40, 18},
       {225, 25},
       "Select a CSW file to convert to a WAV file",
       true},
      {userInterface->negateCheckBox, {40, 64}, {113, 17}, "Negate the signal", true},
      {userInterface->keepEdgesCheckBox,
       {40, 88},
       {185, 17},
       "Keep the edge before each pause",
       true},
      {userInterface->progressPanel, {16, 128}, {577, 81}, "", false},
      {userInterface->convertingFileLabel, {8, 9}, {185, 24}, "CONVERTING FILE", false},
      {userInterface->convertingProgressBar, {8, 49}, {561, 16}, "", false},
      {userInterface->statusLabel, {16, 216}, {577, 16}, "", true},
      // In the free room right of the first controls: the deck and the level.
      {userInterface->playTapeButton, {320, 18}, {225, 25}, "Play a tape into the machine...",
       true},
      {userInterface->levelLabel, {320, 66}, {100, 13}, "Level of the signal", true},
      {userInterface->levelSpinEdit, {424, 62}, {50, 21}, "", true},
      {userInterface->levelPercentLabel, {478, 66}, {18, 13}, "%", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->Name());
    EXPECT_EQ(probe::position(row.control), row.place);
    EXPECT_EQ(probe::size(row.control), row.size);
    EXPECT_EQ(probe::visible(row.control), row.shown);
    if (row.control != userInterface->convertingProgressBar &&
        row.control != userInterface->progressPanel &&
        row.control != userInterface->levelSpinEdit) {
      EXPECT_EQ(probe::text(row.control), row.text);
    }
  }
  EXPECT_FALSE(probe::checked(userInterface->negateCheckBox));
  EXPECT_FALSE(probe::checked(userInterface->keepEdgesCheckBox));
  EXPECT_EQ(probe::spinValue(userInterface->levelSpinEdit), 100) << "the full level at first";

  const toolkit::TFont formFont{"MS Sans Serif", -11, false, toolkit::clWindowText};
  const toolkit::TFont bigFont{"MS Sans Serif", -19, true, toolkit::clRed};
  for (const toolkit::TControl* control :
       {static_cast<const toolkit::TControl*>(userInterface->openCSWFileButton),
        static_cast<const toolkit::TControl*>(userInterface->negateCheckBox),
        static_cast<const toolkit::TControl*>(userInterface->Label1)}) {
    SCOPED_TRACE(control->Name());
    EXPECT_EQ(probe::font(control), (probe::Font{probe::faceFor(formFont), 11, false}));
  }
  EXPECT_EQ(probe::font(userInterface->convertingFileLabel),
            (probe::Font{probe::faceFor(bigFont), 19, true}));
  EXPECT_EQ(probe::colour(userInterface->convertingFileLabel), (probe::Colour{255, 0, 0}));
}

TEST_F(NeutralWindowTest, TheDialogAsksForAnExistingTapeImage) {
  clickWith(std::nullopt);
  ASSERT_EQ(dialogs.requests.size(), 1U);
  const std::vector<toolkit::FileFilter>& filters = dialogs.requests[0].filters;
  ASSERT_EQ(filters.size(), 2U);
  EXPECT_EQ(filters[0].description, "CSW Audio");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.csw"});
  EXPECT_EQ(filters[1].description, "Tape images");
  // Every extension of the tape file types read, the first ones as before.
  std::vector<std::string> every;
  for (const std::string& extension : MainProgram_ns::tapeExtensions()) {
    every.push_back("*." + extension);
  }
  EXPECT_EQ(filters[1].patterns, every);
  ASSERT_GE(filters[1].patterns.size(), 4U);
  EXPECT_EQ(std::vector<std::string>(filters[1].patterns.begin(), filters[1].patterns.begin() + 4),
            (std::vector<std::string>{"*.csw", "*.tzx", "*.tap", "*.pzx"}));
  EXPECT_TRUE(dialogs.requests[0].fileMustExist);
  EXPECT_TRUE(dialogs.requests[0].multiSelect);
  EXPECT_EQ(dialogs.requests[0].filterIndex, 0U) << "CSW Audio is chosen until another is";
}

TEST_F(NeutralWindowTest, ACancelledDialogChangesNothing) {
  clickWith(std::nullopt);
  EXPECT_EQ(dialogs.requests.size(), 1U);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.beeps, 0);
  EXPECT_TRUE(steps.empty());
  expectIdle();
}

TEST_F(NeutralWindowTest, AConversionRunsInTheDisabledWindowAndEndsWithABeep) {
  const std::string input =
      dir.write("tape.csw", test_support::buildCsw({}, std::vector<std::uint32_t>(1000, 4)));
  std::optional<Moment> atBeep;
  dialogs.onBeep = [&] { atBeep = now(); };
  clickWith(input);

  ASSERT_EQ(steps.size(), 100U);
  for (const Moment& step : steps) {
    EXPECT_FALSE(step.windowEnabled);
    EXPECT_TRUE(step.panelShown);
  }
  EXPECT_EQ(steps.front().barPosition, 1);
  EXPECT_EQ(steps.back().barPosition, 100);
  ASSERT_TRUE(atBeep.has_value());
  EXPECT_FALSE(atBeep->panelShown) << "the panel goes before the beep";
  EXPECT_FALSE(atBeep->windowEnabled) << "the window takes input after the beep";
  EXPECT_EQ(dialogs.beeps, 1);
  EXPECT_TRUE(dialogs.boxes.empty());
  expectIdle();
  EXPECT_EQ(samples(dir.file("tape.wav")).size(), 4000U);
  EXPECT_EQ(probe::text(userInterface->statusLabel).rfind("Wrote ", 0), 0U);
}

TEST_F(NeutralWindowTest, AFailedConversionShowsTheErrorThenTheIdleWindow) {
  const std::string missing = dir.file("missing.csw");
  std::optional<Moment> whileShown;
  dialogs.onMessageBox = [&](const toolkit::ScriptedDialogs::Box&) { whileShown = now(); };
  clickWith(missing);

  ASSERT_EQ(dialogs.boxes.size(), 1U);
  EXPECT_EQ(dialogs.boxes[0].kind, MessageBoxKind::error);
  EXPECT_EQ(dialogs.boxes[0].caption, "Sinuvane");
  EXPECT_EQ(dialogs.boxes[0].text, "Could not open " + missing + ".\nNo such file or directory.");
  EXPECT_EQ(dialogs.boxes[0].file, missing);
  ASSERT_TRUE(whileShown.has_value());
  EXPECT_FALSE(whileShown->windowEnabled);
  EXPECT_FALSE(whileShown->panelShown) << "the panel goes before the box shows";
  EXPECT_EQ(dialogs.beeps, 0);
  expectIdle();
  EXPECT_EQ(userInterface->ActiveControl(), userInterface->openCSWFileButton);
}

TEST_F(NeutralWindowTest, AFailedCloseIsToldAndEndsTheProgram) {
  const std::string input = dir.write("tape.csw", test_support::buildCsw({}, {4, 4}));
  const test_support::UnclosableOutput output(dir.file("tape.wav"));
  ASSERT_TRUE(output.ready());
  clickWith(input);

  ASSERT_EQ(dialogs.boxes.size(), 2U);
  EXPECT_EQ(dialogs.boxes[0].kind, MessageBoxKind::error);
  EXPECT_EQ(dialogs.boxes[0].text, "Could not close WAV file.\n" + dir.file("tape.wav") + ": " +
                                       test_support::UnclosableOutput::reason + ".");
  EXPECT_EQ(dialogs.boxes[1].kind, MessageBoxKind::information);
  EXPECT_EQ(dialogs.boxes[1].caption, "Sinuvane");
  EXPECT_EQ(dialogs.boxes[1].text, "A file has not closed.");
  EXPECT_EQ(dialogs.boxes[0].file, input) << "both boxes name the file converted";
  EXPECT_EQ(dialogs.boxes[1].file, input);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(NeutralWindowTest, TheStatusLineSaysWhatWasWrittenUntilTheNextConversion) {
  test_support::CswHeader header;
  header.sampleRate = 1000;
  // 10.55 s at 1000 Hz: the playing time rounds half up to tenths.
  const std::string input = dir.write("tape.csw", test_support::buildCsw(header, {10000, 550}));
  clickWith(input);
  ASSERT_FALSE(steps.empty());
  for (const Moment& step : steps) {
    EXPECT_EQ(step.fileShown, input) << "the panel names the file while it converts";
    EXPECT_EQ(step.status, "");
  }
  expectIdle();
  const std::string wrote = "Wrote " + dir.file("tape.wav") + ": 10.6 s";
  EXPECT_EQ(probe::text(userInterface->statusLabel), wrote);
  EXPECT_TRUE(probe::visible(userInterface->statusLabel));
  clickWith(std::nullopt);
  EXPECT_EQ(probe::text(userInterface->statusLabel), wrote) << "a cancel is no conversion";

  // The next conversion empties the line; after a failure it stays empty.
  const std::string bad = dir.write("bad.csw", test_support::bytesOf("Not a tape"));
  steps.clear();
  std::optional<Moment> whileShown;
  dialogs.onMessageBox = [&](const toolkit::ScriptedDialogs::Box&) { whileShown = now(); };
  clickWith(bad);
  ASSERT_TRUE(whileShown.has_value());
  EXPECT_EQ(whileShown->fileShown, bad);
  EXPECT_EQ(whileShown->status, "");
  EXPECT_EQ(probe::text(userInterface->statusLabel), "");
}

TEST_F(NeutralWindowTest, TheNegateBoxTicksWithAClickAndTurnsTheSignal) {
  const std::string input = dir.write("tape.csw", test_support::buildCsw({}, {2, 2}));
  clickWith(input);
  EXPECT_EQ(samples(dir.file("tape.wav")), (Bytes{0x80, 0x00, 0x80, 0xFF})) << "it starts low";
  probe::click(userInterface->negateCheckBox);
  EXPECT_TRUE(probe::checked(userInterface->negateCheckBox));
  clickWith(input);
  EXPECT_EQ(samples(dir.file("tape.wav")), (Bytes{0x80, 0xFF, 0x80, 0x00}));
  EXPECT_EQ(dialogs.beeps, 2);
}

// The keep-edges box is read when a conversion starts: at 44100 Hz a pause
// of 300 samples after a half-wave of 2 starts with a half-wave of 44 when
// it is ticked.
TEST_F(NeutralWindowTest, EachConversionUsesTheKeepEdgesBoxAsItStandsThen) {
  test_support::CswHeader header;
  header.flags = polarityHigh;
  const std::string input = dir.write("tape.csw", test_support::buildCsw(header, {2, 300}));
  constexpr std::size_t edgePeak = 2 + 22;
  const auto peak = [&] {
    const Bytes written = samples(dir.file("tape.wav"));
    EXPECT_EQ(written.size(), 302U);
    return written.size() > edgePeak ? written[edgePeak] : std::uint8_t{0xFF};
  };
  clickWith(input);
  EXPECT_EQ(peak(), 0x80);
  probe::click(userInterface->keepEdgesCheckBox);
  ASSERT_TRUE(probe::checked(userInterface->keepEdgesCheckBox));
  clickWith(input);
  EXPECT_EQ(peak(), 0x00) << "the edge's half-wave, negative";
  probe::click(userInterface->keepEdgesCheckBox);
  clickWith(input);
  EXPECT_EQ(peak(), 0x80);
  EXPECT_EQ(dialogs.beeps, 3);
}

TEST_F(NeutralWindowTest, KeysAndClicksMadeWhileConvertingAreDropped) {
  const std::string input =
      dir.write("tape.csw", test_support::buildCsw({}, std::vector<std::uint32_t>(1000, 4)));
  onStep = [&] {
    if (steps.size() == 1) {
      probe::queueClick(userInterface->openCSWFileButton);
      probe::queueSpaceBar(userInterface->openCSWFileButton);
      probe::queueSpaceBar(userInterface->negateCheckBox);
    }
  };
  clickWith(input);
  probe::processEvents();
  EXPECT_EQ(dialogs.requests.size(), 1U) << "input made while converting opened a dialog";
  EXPECT_FALSE(probe::checked(userInterface->negateCheckBox));
  expectIdle();
}

// A name in several scripts goes from the dialog to the conversion and to
// the status line unchanged.
TEST_F(NeutralWindowTest, AUnicodeFileNameConverts) {
  const std::string input =
      dir.write("t\xC3\xA2pe-\xE6\x97\xA5\xE6\x9C\xAC.csw", test_support::buildCsw({}, {2, 2}));
  const std::string output = dir.file("t\xC3\xA2pe-\xE6\x97\xA5\xE6\x9C\xAC.wav");
  clickWith(input);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(samples(output).size(), 4U);
  EXPECT_EQ(probe::text(userInterface->statusLabel), "Wrote " + output + ": 0.0 s");
}

// The status line gives the playing time in seconds, and from a minute on in
// minutes and seconds as well, as the command line's report does.
TEST_F(NeutralWindowTest, TheStatusLineGivesMinutesAndSecondsFromAMinuteOn) {
  struct Case {
    std::vector<std::uint32_t> pulses; // at 1000 Hz
    std::string time;                  // the time the line gives
  };
  const std::vector<Case> cases{
      {{10000, 550}, "10.6 s"},
      {{59000, 999}, "60.0 s"},
      {{60000, 5000}, "65.0 s (1:05)"},
      {{600000, 5300}, "605.3 s (10:05)"},
  };
  test_support::CswHeader header;
  header.sampleRate = 1000;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.time);
    const std::string input = dir.write("tape.csw", test_support::buildCsw(header, row.pulses));
    clickWith(input);
    EXPECT_EQ(probe::text(userInterface->statusLabel),
              "Wrote " + dir.file("tape.wav") + ": " + row.time);
  }
}

// Both boxes, the folder of the last file converted and the filter chosen
// come back in the next window, as they do at the program's next start.
TEST_F(NeutralWindowTest, TheNextWindowRemembersTheBoxesTheFolderAndTheFilter) {
  std::filesystem::create_directory(dir.path() / "tapes");
  const std::string input = dir.write("tapes/tape.csw", test_support::buildCsw({}, {2, 2}));
  probe::click(userInterface->negateCheckBox);
  probe::click(userInterface->keepEdgesCheckBox);
  dialogs.chosenFiles.push_back(toolkit::ScriptedDialogs::Answer({input}, 1));
  probe::click(userInterface->openCSWFileButton);
  ASSERT_EQ(dialogs.beeps, 1);

  // The next window shows the boxes as given, and its dialog opens in the
  // folder with "Tape images", as chosen.
  const auto nextWindowShows = [&](bool negate, bool keepEdges) {
    test_support::startTheWindow();
    probe::waitUntilShown(userInterface);
    EXPECT_EQ(probe::checked(userInterface->negateCheckBox), negate);
    EXPECT_EQ(probe::checked(userInterface->keepEdgesCheckBox), keepEdges);
    clickWith(std::nullopt);
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().initialFolder, dir.file("tapes"));
    EXPECT_EQ(dialogs.requests.back().filterIndex, 1U);
  };
  nextWindowShows(true, true);
  // A box cleared is remembered as cleared; a cancel changes no choice.
  probe::click(userInterface->negateCheckBox);
  nextWindowShows(false, true);
  EXPECT_EQ(dialogs.requests.size(), 3U);
}

// Files dropped on the window, or chosen together in the dialog, convert in
// turn as if each had been chosen alone; a failure is told, naming its
// file, and the next file still converts.
TEST_F(NeutralWindowTest, SeveralFilesDroppedOrChosenConvertInTurn) {
  struct Case {
    const char* name;                                           // how the files come
    std::function<void(const std::vector<std::string>&)> give; // gives them to the window
  };
  const std::vector<Case> cases{
      {"dropped", [](const std::vector<std::string>& files) {
         probe::dropFiles(userInterface, files);
       }},
      {"chosen in the dialog", [this](const std::vector<std::string>& files) {
         dialogs.chosenFiles.push_back(toolkit::ScriptedDialogs::Answer(files, 0));
         probe::click(userInterface->openCSWFileButton);
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    dialogs.boxes.clear();
    dialogs.beeps = 0;
    const std::string first = dir.write("first.csw", test_support::buildCsw({}, {2, 2}));
    const std::string second = dir.write("second.csw", test_support::buildCsw({}, {3, 3}));
    const std::string bad = dir.write("bad.csw", test_support::bytesOf("Not a tape"));
    std::filesystem::remove(dir.file("first.wav"));
    std::filesystem::remove(dir.file("second.wav"));
    row.give({first, bad, second});
    EXPECT_EQ(samples(dir.file("first.wav")).size(), 4U);
    EXPECT_EQ(samples(dir.file("second.wav")).size(), 6U);
    EXPECT_EQ(dialogs.beeps, 2);
    ASSERT_EQ(dialogs.boxes.size(), 1U);
    EXPECT_EQ(dialogs.boxes[0].kind, MessageBoxKind::error);
    EXPECT_EQ(dialogs.boxes[0].file, bad);
    EXPECT_EQ(probe::text(userInterface->statusLabel), "Wrote " + dir.file("second.wav") + ": 0.0 s");
    expectIdle();
  }
}

// A CSW file whose header miscounts its pulses, or one of version 1, and
// nothing else wrong: the box names the file, says so and offers
// "Convert anyway"; the conversion then is that of the command line's
// option, and nothing else is let through.
TEST_F(NeutralWindowTest, AFileRefusedForItsPulseTotalOrVersionAloneIsOfferedAWayPast) {
  const std::vector<std::uint32_t> pulses{2, 3, 2};
  const Bytes written = [&] {
    const std::string right = dir.write("right.csw", test_support::buildCsw({}, pulses));
    clickWith(right);
    return samples(dir.file("right.wav"));
  }();
  ASSERT_EQ(written.size(), 7U);
  struct Case {
    const char* name;   // the file
    Bytes tape;         // its bytes
    const char* error;  // the start of the refusal
    bool offered;       // a way past is offered
    bool proceed;       // the user chooses "Convert anyway"
  };
  const std::vector<Case> cases{
      {"a wrong pulse total, converted anyway",
       test_support::buildCsw(test_support::CswHeader{}.declaring(5), pulses),
       "Incorrect number of pulses by ", true, true},
      {"a wrong pulse total, cancelled",
       test_support::buildCsw(test_support::CswHeader{}.declaring(5), pulses),
       "Incorrect number of pulses by ", true, false},
      {"version 1, converted anyway",
       test_support::buildCswVersionOne({}, test_support::encodeRle(pulses)),
       "Not a supported version of CSW file format", true, true},
      {"a wrong pulse total and a bad compression type",
       test_support::buildCsw(test_support::CswHeader{}.declaring(5).withCompression(7), pulses),
       "", false, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    dialogs.boxes.clear();
    std::filesystem::remove(dir.file("tape.wav"));
    const std::string input = dir.write("tape.csw", row.tape);
    std::optional<Moment> whileAsked;
    dialogs.onMessageBox = [&](const toolkit::ScriptedDialogs::Box&) { whileAsked = now(); };
    dialogs.proceedAnswers = {row.proceed};
    clickWith(input);

    ASSERT_EQ(dialogs.boxes.size(), 1U);
    const toolkit::ScriptedDialogs::Box& box = dialogs.boxes[0];
    EXPECT_EQ(box.file, input);
    ASSERT_TRUE(whileAsked.has_value());
    EXPECT_FALSE(whileAsked->panelShown);
    if (!row.offered) {
      EXPECT_EQ(box.kind, MessageBoxKind::error);
      EXPECT_FALSE(std::filesystem::exists(dir.file("tape.wav")));
      expectIdle();
      continue;
    }
    EXPECT_EQ(box.kind, MessageBoxKind::warning);
    EXPECT_EQ(box.proceedCaption, "Convert anyway");
    EXPECT_EQ(box.text.rfind(row.error, 0), 0U) << box.text;
    if (row.proceed) {
      EXPECT_EQ(samples(dir.file("tape.wav")), written);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir.file("tape.wav")));
    }
    expectIdle();
    // The next conversion checks the file again.
    dialogs.boxes.clear();
    dialogs.proceedAnswers.clear();
    std::filesystem::remove(dir.file("tape.wav"));
    clickWith(input);
    ASSERT_EQ(dialogs.boxes.size(), 1U);
    EXPECT_EQ(dialogs.boxes[0].kind, MessageBoxKind::warning);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tape.wav")));
  }
}

// The program started with a tape whose WAV file does not close: it tells
// so and ends with exit status 1.
TEST(WindowProgram, AFailedCloseEndsTheProgramWithStatusOne) {
  const test_support::TempDir dir;
  const std::string input = dir.write("tape.csw", test_support::buildCsw({}, {4, 4}));
  const test_support::UnclosableOutput output(dir.file("tape.wav"));
  ASSERT_TRUE(output.ready());
  toolkit::ScriptedDialogs dialogs;
  // A conversion that closed after all ends the program too, with its beep.
  dialogs.onBeep = [] { Application->Terminate(); };
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runUserInterface({input}, out, err), 1);
  ASSERT_EQ(dialogs.boxes.size(), 2U);
  EXPECT_EQ(dialogs.boxes[1].text, "A file has not closed.");
  EXPECT_EQ(dialogs.beeps, 0);
}

} // namespace
