// Tests of the part of the window layer that every backend shares, run on
// each: exception routing, the boxes and the beep through the dialog seam,
// the progress bar's and the spin edit's ranges, a form's key preview, and
// the open dialog's request.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Toolkit_fixture.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Toolkit.h"

using namespace toolkit;

namespace {

using test_support::applicationTitle;

using SharedToolkitTest = test_support::ToolkitFixture;

TEST_F(SharedToolkitTest, WithoutOnExceptionOrWhenItThrowsTheErrorBoxIsShown) {
  auto form = makeForm();
  auto* button = new TButton(form.get(), form.get());
  button->OnClick = [](TObject*) { throw Exception("Could not open game.csw"); };

  button->Click();
  ASSERT_EQ(scripted.boxes.size(), 1U);
  EXPECT_EQ(scripted.boxes[0].text, "Could not open game.csw.");

  // A handler that fails itself: its own message is shown, nothing escapes.
  Application->OnException = [](TObject*, Exception&) { throw std::logic_error("handler broke"); };
  EXPECT_NO_THROW(button->Click());
  ASSERT_EQ(scripted.boxes.size(), 2U);
  EXPECT_EQ(scripted.boxes[1].kind, MessageBoxKind::error);
  EXPECT_EQ(scripted.boxes[1].text, "handler broke.");
}

TEST_F(SharedToolkitTest, ShowExceptionAddsAFullStopAfterCharactersSortingAfterIt) {
  struct Case {
    std::string message; // the exception's message
    std::string reason;  // the exception's reason
    std::string shown;   // the box's text
  };
  const std::vector<Case> cases{
      {"Could not close WAV file", "", "Could not close WAV file."},
      {"Incorrect number of pulses by -3", "", "Incorrect number of pulses by -3."},
      {"x.", "", "x."},
      {"x!", "", "x!"},
      {"x,", "", "x,"},  // ',' (0x2C) sorts before '.'
      {"x-", "", "x-"},  // '-' (0x2D) sorts before '.'
      {"x/", "", "x/."}, // '/' (0x2F) sorts after '.'
      {"a?", "", "a?."},
      {"", "", ""},
      {"caf\xC3\xA9", "", "caf\xC3\xA9."}, // the last byte of a UTF-8 letter sorts after '.'
      // The reason goes on a second line, under the same rule.
      {"Could not open game.csw", "No such file or directory",
       "Could not open game.csw.\nNo such file or directory."},
      {"Could not open output WAV file", "/tapes/game.wav: Permission denied",
       "Could not open output WAV file.\n/tapes/game.wav: Permission denied."},
      {"File writing error", "No space left on device.",
       "File writing error.\nNo space left on device."},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE("message \"" + row.message + "\", reason \"" + row.reason + "\"");
    scripted.boxes.clear();
    Application->ShowException(Exception(row.message, row.reason));
    ASSERT_EQ(scripted.boxes.size(), 1U);
    EXPECT_EQ(scripted.boxes[0].kind, MessageBoxKind::error);
    EXPECT_EQ(scripted.boxes[0].caption, applicationTitle);
    EXPECT_EQ(scripted.boxes[0].text, row.shown);
  }
}

TEST_F(SharedToolkitTest, ShowMessageAndMessageBeepGoThroughTheSeam) {
  ShowMessage("A file has not closed.");
  ShowMessage("no full stop added");
  ASSERT_EQ(scripted.boxes.size(), 2U);
  EXPECT_EQ(scripted.boxes[0].kind, MessageBoxKind::information);
  EXPECT_EQ(scripted.boxes[0].caption, applicationTitle);
  EXPECT_EQ(scripted.boxes[0].text, "A file has not closed.");
  EXPECT_EQ(scripted.boxes[1].text, "no full stop added");
  EXPECT_EQ(scripted.beeps, 0);

  EXPECT_TRUE(MessageBeep(mbOk));
  EXPECT_EQ(scripted.beeps, 1);
  EXPECT_EQ(scripted.boxes.size(), 2U);
}

TEST_F(SharedToolkitTest, ProgressBarStepsAndStopsAtItsLimits) {
  auto form = makeForm();
  auto* bar = new TProgressBar(form.get(), form.get());
  bar->setName("bar");
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(bar->Position(), 0);

  bar->setMin(0);
  bar->setMax(100);
  bar->setStep(1);
  bar->setSmooth(true);
  EXPECT_TRUE(bar->Smooth());
  for (int i = 0; i < 37; ++i) {
    bar->StepIt();
  }
  EXPECT_EQ(bar->Position(), 37);
  // The driver may signal a few more steps than 100: the bar stays full.
  for (int i = 0; i < 70; ++i) {
    bar->StepIt();
  }
  EXPECT_EQ(bar->Position(), 100);

  bar->setPosition(0);
  bar->setPosition(150);
  EXPECT_EQ(bar->Position(), 100);
  bar->setPosition(-5);
  EXPECT_EQ(bar->Position(), 0);
  bar->setStep(-3);
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 0);
  bar->setPosition(60);
  bar->setMax(50);
  EXPECT_EQ(bar->Position(), 50);
}

TEST_F(SharedToolkitTest, OpenDialogPassesItsRequestAndKeepsTheNameOnCancel) {
  TOpenDialog dialog(nullptr);
  dialog.setFilter("CSW Audio|*.csw");
  dialog.setOptions({ofReadOnly, ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
  scripted.chosenFiles = {std::string("/tapes/game.CSW"), std::nullopt};

  EXPECT_EQ(dialog.FileName(), "");
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/tapes/game.CSW");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/tapes/game.CSW");

  ASSERT_EQ(scripted.requests.size(), 2U);
  const OpenFileRequest& request = scripted.requests[0];
  ASSERT_EQ(request.filters.size(), 1U);
  EXPECT_EQ(request.filters[0].description, "CSW Audio");
  EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"*.csw"});
  EXPECT_TRUE(request.fileMustExist);
  EXPECT_TRUE(request.readOnly);
  EXPECT_TRUE(scripted.boxes.empty());
  EXPECT_EQ(scripted.beeps, 0);
}

TEST_F(SharedToolkitTest, SpinEditKeepsItsValueInRangeAndSetValueRunsNoOnChange) {
  auto form = makeForm();
  auto* box = new TSpinEdit(form.get(), form.get());
  int changes = 0;
  box->OnChange = [&changes](TObject*) { ++changes; };
  EXPECT_EQ(box->MinValue(), 0);
  EXPECT_EQ(box->MaxValue(), 100);
  EXPECT_EQ(box->Value(), 0);
  box->setMinValue(1);
  EXPECT_EQ(box->Value(), 1) << "the value follows the lowest";
  box->setValue(150);
  EXPECT_EQ(box->Value(), 100);
  box->setValue(-5);
  EXPECT_EQ(box->Value(), 1);
  box->setValue(40);
  box->setMaxValue(30);
  EXPECT_EQ(box->Value(), 30) << "the value follows the highest";
  box->setMinValue(50);
  EXPECT_EQ(box->MaxValue(), 50);
  EXPECT_EQ(box->Value(), 50);
  EXPECT_EQ(changes, 0);
}

// The key preview: the form's handler sees a key only while it is set, and
// takes it by setting it to none; an exception goes to the handler of the
// application, and the key is not taken.
TEST_F(SharedToolkitTest, AFormSeesItsKeysFirstWhenItAsks) {
  auto form = makeForm();
  std::vector<TKey> seen;
  form->OnKeyDown = [&seen](TObject*, TKey& key) {
    seen.push_back(key);
    if (key == TKey::space) {
      key = TKey::none;
    } else if (key == TKey::enter) {
      throw Exception("Could not play");
    }
  };
  EXPECT_FALSE(form->KeyDown(TKey::space)) << "no preview asked for";
  EXPECT_TRUE(seen.empty());
  form->setKeyPreview(true);
  EXPECT_TRUE(form->KeyDown(TKey::space));
  EXPECT_FALSE(form->KeyDown(TKey::left));
  EXPECT_FALSE(form->KeyDown(TKey::enter));
  EXPECT_EQ(seen, (std::vector<TKey>{TKey::space, TKey::left, TKey::enter}));
  ASSERT_EQ(scripted.boxes.size(), 1U);
  EXPECT_EQ(scripted.boxes[0].text, "Could not play.");
}

} // namespace
