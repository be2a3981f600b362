// The main window driven as a user drives it: the open dialog scripted, the
// boxes and the beep recorded, the widgets found by their object names.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Scripted_dialogs.h"
#include "tests/support/Test_support.h"
#include "tests/support/Window_start.h"
#include "toolkit/Toolkit.h"
#include "toolkit/qt/Qt_toolkit.h"
#include "ui/User_Interface.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::TempDir;
using toolkit::Application;
using toolkit::MessageBoxKind;
using toolkit::ScriptedDialogs;

constexpr std::size_t wavHeaderSize = 44;
// How long a test waits for the window to show, in ms: far beyond what a
// sanitized build on two busy cores needs, since a wait ends as soon as the
// window is there.
constexpr int patienceMs = 60000;

// What the window shows at one moment of a conversion.
struct Snapshot {
  bool windowEnabled;
  bool panelVisible;
  int barPosition;
  std::string fileShown; // the file the panel names
  std::string status;    // the status line
};

// What the window shows now.
Snapshot snapshot() {
  return Snapshot{qtWidget(userInterface)->isEnabled(), userInterface->progressPanel->Visible(),
                  userInterface->convertingProgressBar->Position(),
                  userInterface->convertingFileNameLabel->Caption(),
                  userInterface->statusLabel->Caption()};
}

// Records the window's state at every paint of the progress bar: the
// conversion repaints at its start and at every progress step.
class PaintRecorder : public QObject {
public:
  explicit PaintRecorder(QWidget* bar) { bar->installEventFilter(this); }
  std::vector<Snapshot> seen;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      seen.push_back(snapshot());
    }
    return QObject::eventFilter(watched, event);
  }
};

// Starts the program as its entry does, without running the event loop: the
// tests click and read the window themselves.
class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::startTheWindow();
    QWidget* window = qtWidget(userInterface);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patienceMs));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, patienceMs));
  }

  // The widget of the window named name.
  template <class Widget> Widget* find(const char* name) {
    auto* widget = qtWidget(userInterface)->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Clicks the button as a user does, with the next dialog answering choice.
  void clickWith(std::optional<std::string> choice) {
    dialogs.chosenFiles.push_back(std::move(choice));
    QTest::mouseClick(find<QPushButton>("openCSWFileButton"), Qt::LeftButton);
  }

  void expectIdle() {
    EXPECT_TRUE(qtWidget(userInterface)->isEnabled());
    EXPECT_FALSE(find<QWidget>("progressPanel")->isVisible());
    EXPECT_EQ(userInterface->convertingProgressBar->Position(), 0);
  }

  Bytes samples(const std::string& wav) {
    const Bytes bytes = test_support::readBytes(wav);
    return bytes.size() < wavHeaderSize ? Bytes{}
                                        : Bytes(bytes.begin() + wavHeaderSize, bytes.end());
  }

  TempDir dir;
  ScriptedDialogs dialogs;
};

TEST_F(WindowTest, TheWindowIsLaidOutAsDesigned) {
  EXPECT_EQ(userInterface->Caption(), "Sinuvane.  CSW file to sine waves WAV file converter.");
  EXPECT_EQ(qtWidget(userInterface)->size(), QSize(610, 250));
  EXPECT_FALSE(qtWidget(userInterface)->windowFlags() & Qt::WindowMaximizeButtonHint);

  struct Control {
    const char* name;
    QRect bounds;
    QString caption;
  };
  const std::array controls{
      Control{"Label1", {568, 8, 16, 13}, "V 2"},
      Control{"openCSWFileButton", {40, 18, 225, 25}, "Select a CSW file to convert to a WAV file"},
      Control{"negateCheckBox", {40, 64, 113, 17}, "Negate the signal"},
      Control{"keepEdgesCheckBox", {40, 88, 185, 17}, "Keep the edge before each pause"},
      Control{"progressPanel", {16, 128, 577, 81}, ""},
      Control{"convertingFileLabel", {8, 9, 185, 24}, "CONVERTING FILE"},
      Control{"convertingProgressBar", {8, 49, 561, 16}, ""},
      Control{"convertingFileNameLabel", {201, 14, 368, 16}, ""},
      Control{"statusLabel", {16, 216, 577, 16}, ""},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    QWidget* widget = find<QWidget>(control.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), control.bounds);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), control.caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), control.caption);
    }
  }
  EXPECT_EQ(find<QWidget>("convertingFileLabel")->parentWidget(), find<QWidget>("progressPanel"));
  EXPECT_EQ(find<QWidget>("convertingProgressBar")->parentWidget(), find<QWidget>("progressPanel"));

  EXPECT_FALSE(find<QWidget>("progressPanel")->isVisible());
  EXPECT_FALSE(find<QCheckBox>("negateCheckBox")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("keepEdgesCheckBox")->isChecked());
  for (const char* box : {"negateCheckBox", "keepEdgesCheckBox"}) {
    SCOPED_TRACE(box);
    EXPECT_LE(find<QCheckBox>(box)->sizeHint().width(), find<QCheckBox>(box)->width())
        << "the whole caption shows";
  }
  const QFont labelFont = find<QLabel>("convertingFileLabel")->font();
  EXPECT_TRUE(labelFont.bold());
  EXPECT_EQ(find<QLabel>("convertingFileLabel")->palette().color(QPalette::WindowText),
            QColor(Qt::red));
  auto* bar = find<QProgressBar>("convertingProgressBar");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(userInterface->convertingProgressBar->Step(), 1);
  EXPECT_EQ(userInterface->ActiveControl(), userInterface->openCSWFileButton);
  EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("openCSWFileButton"));
  EXPECT_EQ(find<QWidget>("openCSWFileButton")->nextInFocusChain(),
            find<QWidget>("negateCheckBox"));
  EXPECT_EQ(find<QWidget>("negateCheckBox")->nextInFocusChain(),
            find<QWidget>("keepEdgesCheckBox"));
}

TEST_F(WindowTest, CancellingChangesNothing) {
  PaintRecorder recorder(find<QWidget>("convertingProgressBar"));
  clickWith(std::nullopt);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.beeps, 0);
  EXPECT_TRUE(recorder.seen.empty());
  expectIdle();
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(WindowTest, ASuccessfulConversionShowsItsProgressThenBeeps) {
  const std::string input =
      dir.write("tape.csw", test_support::buildCsw({}, std::vector<std::uint32_t>(1000, 4)));
  PaintRecorder recorder(find<QWidget>("convertingProgressBar"));
  clickWith(input);

  ASSERT_GE(recorder.seen.size(), 101U) << "one repaint at the start and one per step";
  EXPECT_EQ(recorder.seen.front().barPosition, 0);
  EXPECT_EQ(recorder.seen.back().barPosition, 100);
  for (const Snapshot& snapshot : recorder.seen) {
    EXPECT_FALSE(snapshot.windowEnabled);
    EXPECT_TRUE(snapshot.panelVisible);
  }
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.beeps, 1);
  expectIdle();
  EXPECT_EQ(samples(dir.file("tape.wav")).size(), 4000U);
}

TEST_F(WindowTest, TheErrorBoxGivesTheReasonUnderTheText) {
  clickWith(dir.file("none.csw"));
  ASSERT_EQ(dialogs.boxes.size(), 1U);
  EXPECT_EQ(dialogs.boxes[0].kind, MessageBoxKind::error);
  EXPECT_EQ(dialogs.boxes[0].text,
            "Could not open " + dir.file("none.csw") + ".\nNo such file or directory.");
  expectIdle();
}

TEST_F(WindowTest, AnUnreadableCswGivesOneBoxAndTheIdleWindow) {
  const std::string input = dir.write("bad.csw", test_support::bytesOf("Not a tape at all, sorry"));
  std::vector<Snapshot> whileShown;
  dialogs.onMessageBox = [&](const ScriptedDialogs::Box&) { whileShown.push_back(snapshot()); };
  clickWith(input);

  ASSERT_EQ(dialogs.boxes.size(), 1U);
  EXPECT_EQ(dialogs.boxes[0].kind, MessageBoxKind::error);
  EXPECT_EQ(dialogs.boxes[0].caption, "Sinuvane");
  EXPECT_EQ(dialogs.boxes[0].text,
            "Doesn't appear to be a valid CSW file.\n" + MainProgram_ns::unrecognisedReason() + ".");
  ASSERT_EQ(whileShown.size(), 1U);
  EXPECT_FALSE(whileShown[0].windowEnabled) << "the window waits behind the box";
  EXPECT_FALSE(whileShown[0].panelVisible) << "the panel goes before the box shows";
  EXPECT_EQ(dialogs.beeps, 0);
  expectIdle();
  EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("openCSWFileButton"));
  EXPECT_FALSE(Application->Terminated());
  EXPECT_FALSE(fs::exists(dir.file("bad.wav")));
}

// Input that the user gives while the conversion holds the event loop: it is
// posted at the conversion's first paint and waits in the queue, as the
// window system's events do.
class QueuedInput : public QObject {
public:
  // Posts events, made when the first paint comes, to the main window.
  QueuedInput(QWidget* bar, std::function<std::vector<QEvent*>()> events)
      : make(std::move(events)) {
    bar->installEventFilter(this);
  }
  bool posted = false; // true once the events are queued

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !posted) {
      posted = true;
      for (QEvent* input : make()) {
        QCoreApplication::postEvent(qtWidget(userInterface)->windowHandle(), input);
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<std::vector<QEvent*>()> make; // makes the events to queue
};

// Space pressed and released on the focused button.
std::vector<QEvent*> spaceKey() {
  return {new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "),
          new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ")};
}

// A left click on the button.
std::vector<QEvent*> clickOnButton() {
  QWidget* button = qtWidget(userInterface->openCSWFileButton);
  const QPointF at = button->mapTo(qtWidget(userInterface), button->rect().center());
  const QPointF global = qtWidget(userInterface)->mapToGlobal(at);
  return {new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier),
          new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier)};
}

TEST_F(WindowTest, KeysAndClicksMadeWhileConvertingAreDropped) {
  const std::string input =
      dir.write("tape.csw", test_support::buildCsw({}, std::vector<std::uint32_t>(1000, 4)));
  struct Case {
    const char* name;                 // the input
    std::vector<QEvent*> (*events)(); // makes it
  };
  const std::vector<Case> cases{{"space on the button", spaceKey},
                                {"a click on the button", clickOnButton}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::size_t dialogsBefore = dialogs.requests.size();
    QueuedInput user(find<QWidget>("convertingProgressBar"), row.events);
    clickWith(input);
    ASSERT_TRUE(user.posted);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.requests.size(), dialogsBefore + 1) << "no dialog opens for the queued input";
    expectIdle();
  }

  // The button has the focus back, and a key pressed now opens the dialog.
  EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("openCSWFileButton"));
  const std::size_t dialogsBefore = dialogs.requests.size();
  QTest::keyClick(find<QWidget>("openCSWFileButton"), Qt::Key_Space);
  EXPECT_EQ(dialogs.requests.size(), dialogsBefore + 1);
}

// ------------------------------------------------------------ program entry

// The exit status of a usage error.
constexpr int exitUsage = 2;

TEST(ProgramEntry, HelpVersionAndUsageErrorsAnswerWithoutAWindow) {
  struct Case {
    std::vector<std::string> arguments; // the command line after the program
    int status;                         // the exit status
    std::string outStart;               // what standard output starts with
    std::string err;                    // standard error
  };
  const std::vector<Case> cases{
      {{"--help"}, 0, "Usage: sinuvane [FILE]\n", ""},
      {{"-h"}, 0, "Usage: sinuvane [FILE]\n", ""},
      {{"--version"}, 0, std::string("sinuvane ") + SINUVANE_VERSION + "\n", ""},
      {{"--what"}, exitUsage, "", "sinuvane: unknown option '--what'\nTry 'sinuvane --help'.\n"},
      {{"-"},
       exitUsage,
       "",
       "sinuvane: '-' (standard input) is not read by this program\nTry 'sinuvane --help'.\n"},
      {{"a.csw", "b.csw"},
       exitUsage,
       "",
       "sinuvane: more than one FILE given\nTry 'sinuvane --help'.\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.arguments.front());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runUserInterface(row.arguments, out, err), row.status);
    EXPECT_EQ(out.str().substr(0, row.outStart.size()), row.outStart);
    EXPECT_EQ(out.str().empty(), row.outStart.empty());
    EXPECT_EQ(err.str(), row.err);
  }
}

TEST(ProgramEntry, AFileArgumentIsConvertedAtStartAsIfPicked) {
  if (Application->Terminated()) {
    GTEST_SKIP() << "an earlier test of this process ended the application";
  }
  TempDir dir;
  const std::string input =
      dir.write("tape.csw", test_support::buildCsw({}, std::vector<std::uint32_t>(1000, 4)));
  ScriptedDialogs dialogs;
  // The window ends at the beep of the conversion, or at an error box.
  bool shownBeforeItConverted = false;
  MainProgram_ns::registerProgressCallback([] {});
  dialogs.onBeep = [&] { Application->Terminate(); };
  dialogs.onMessageBox = [](const ScriptedDialogs::Box&) { Application->Terminate(); };
  std::ostringstream out;
  std::ostringstream err;
  QTimer::singleShot(0, [&] { shownBeforeItConverted = userInterface->Visible(); });
  EXPECT_EQ(runUserInterface({"--", input}, out, err), 0);

  EXPECT_TRUE(shownBeforeItConverted);
  EXPECT_TRUE(dialogs.requests.empty()) << "no dialog asks for the file";
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.beeps, 1);
  EXPECT_EQ(test_support::readBytes(dir.file("tape.wav")).size(), wavHeaderSize + 4000U);
  EXPECT_EQ(userInterface->statusLabel->Caption(), "Wrote " + dir.file("tape.wav") + ": 0.1 s");
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(err.str().empty());
}

// The real program without a display: one line, exit status 1, no abort.
TEST(ProgramEntry, WithoutADisplayTheProgramSaysSoAndEnds) {
  struct Case {
    const char* name;        // the situation
    std::string environment; // how the environment is changed
    std::string line;        // the one line on standard error
  };
  const std::vector<Case> cases{
      {"no display set", "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
       "sinuvane: no display to show the window on (DISPLAY is not set)\n"},
      {"a display that is not there", "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:65000",
       "sinuvane: no display to show the window on (cannot open the display :65000)\n"},
      {"a platform that is not there", "QT_QPA_PLATFORM=none",
       "sinuvane: no display to show the window on (cannot start the Qt platform none)\n"},
  };
  TempDir dir;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string command = "env " + row.environment + " " + SINUVANE_PATH + " 2>" +
                                dir.file("stderr.txt") + " >" + dir.file("stdout.txt");
    const int result = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(result)) << "ended by signal " << WTERMSIG(result);
    EXPECT_EQ(WEXITSTATUS(result), 1);
    EXPECT_EQ(test_support::readBytes(dir.file("stderr.txt")), test_support::bytesOf(row.line));
    EXPECT_TRUE(test_support::readBytes(dir.file("stdout.txt")).empty());
  }
}

} // namespace
