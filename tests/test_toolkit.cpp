// Tests of the window layer's Qt backend: event dispatch and exceptions in
// Qt's loop, the controls' widgets, the Qt open dialog and its filter, the
// event loop and the font that must fit every caption of the main window.
// The part every backend shares is tested in test_toolkit_shared.cpp.

#include "tests/support/Scripted_dialogs.h"
#include "tests/support/Test_support.h"
#include "tests/support/Toolkit_fixture.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Toolkit.h"
#include "toolkit/qt/Qt_toolkit.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

using namespace toolkit;

static_assert(!std::is_base_of_v<std::exception, Exception>,
              "the UI's exception must not be caught as the core's error family");

namespace {

using test_support::applicationTitle;
// How long a test waits for Qt to do something before it fails, in ms: far
// beyond what a sanitized build on two busy cores needs, since a wait ends
// as soon as its condition holds.
constexpr int patienceMs = 60000;
// The face that stands in for "MS Sans Serif".
constexpr const char* substituteFace = "Liberation Sans Narrow";

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
  // The number of paint events seen.
  int paints = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
    }
    return QObject::eventFilter(watched, event);
  }
};

// An object whose handler of user events throws, as a faulty handler would.
class ThrowingObject : public QObject {
protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      throw std::runtime_error("posted handler failed");
    }
    return QObject::event(event);
  }
};

// What OnException received.
struct Received {
  TObject* sender = nullptr; // the sender passed on
  std::string message;       // the exception's message
  int calls = 0;             // how often the handler ran
};

class ToolkitTest : public test_support::ToolkitFixture {
protected:
  // Installs a handler that records into received.
  void recordExceptions() {
    Application->OnException = [this](TObject* sender, Exception& e) {
      received.sender = sender;
      received.message = e.Message();
      ++received.calls;
    };
  }

  // Finds the widget of class W named name inside form.
  template <class W> static W* find(const TForm& form, const char* name) {
    return qtWidget(&form)->findChild<W*>(name);
  }

  Received received; // what OnException got
};

TEST_F(ToolkitTest, ClickOnButtonRunsOnClickWithTheButtonAsSender) {
  auto form = makeForm();
  auto* button = new TButton(form.get(), form.get());
  button->setName("goButton");
  button->setBounds(10, 10, 100, 25);
  button->setCaption("Go");
  std::vector<TObject*> senders;
  button->OnClick = [&](TObject* sender) { senders.push_back(sender); };
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtWidget(form.get()), patienceMs));

  auto* pushButton = find<QPushButton>(*form, "goButton");
  ASSERT_NE(pushButton, nullptr);
  EXPECT_EQ(pushButton->text(), "Go");
  QTest::mouseClick(pushButton, Qt::LeftButton);
  button->Click();
  EXPECT_EQ(senders, (std::vector<TObject*>{button, button}));

  // Click acts as the user: a disabled button does nothing.
  form->setEnabled(false);
  button->Click();
  EXPECT_EQ(senders.size(), 2U);
}

TEST_F(ToolkitTest, ExceptionOfOnClickReachesOnExceptionAndTheLoopGoesOn) {
  struct Case {
    const char* name;            // what the handler throws
    std::function<void()> raise; // throws it
    std::string expected;        // the message OnException must get
  };
  const std::vector<Case> cases{
      {"toolkit Exception", [] { throw Exception("Could not close WAV file"); },
       "Could not close WAV file"},
      {"std::exception", [] { throw std::runtime_error("Header is too short"); },
       "Header is too short"},
      {"anything else", [] { throw 42; }, TApplication::unknownExceptionText},
  };
  auto form = makeForm();
  auto* button = new TButton(form.get(), form.get());
  button->setName("failingButton");
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtWidget(form.get()), patienceMs));
  recordExceptions();

  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    received = Received{};
    button->OnClick = [&](TObject*) { row.raise(); };
    // Clicked from inside the running event loop, as the user would.
    QTimer::singleShot(
        0, [&] { QTest::mouseClick(find<QPushButton>(*form, "failingButton"), Qt::LeftButton); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.calls == 1; }, patienceMs));
    EXPECT_EQ(received.message, row.expected);
    EXPECT_EQ(received.sender, button);
    // The loop still dispatches.
    bool later = false;
    QTimer::singleShot(0, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, patienceMs));
  }
  EXPECT_TRUE(scripted.boxes.empty());
}

TEST_F(ToolkitTest, EventsOutsideButtonsAreCaughtBeforeTheyLeaveTheLoop) {
  recordExceptions();
  ThrowingObject target;
  QEvent sent(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&target, &sent));
  EXPECT_EQ(received.message, "posted handler failed");
  EXPECT_EQ(received.calls, 1);

  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.calls == 2; }, patienceMs));
  EXPECT_EQ(received.message, "posted handler failed");
}

// The Qt bar shows the layer's range and position.
TEST_F(ToolkitTest, TheQtBarFollowsTheRangeAndPosition) {
  auto form = makeForm();
  auto* bar = new TProgressBar(form.get(), form.get());
  bar->setName("bar");
  auto* qtBar = find<QProgressBar>(*form, "bar");
  ASSERT_NE(qtBar, nullptr);
  EXPECT_EQ(qtBar->value(), 0);
  bar->StepIt();
  EXPECT_EQ(qtBar->value(), 10) << "the default step";
  bar->setMax(5);
  EXPECT_EQ(qtBar->value(), 5);
  EXPECT_EQ(qtBar->maximum(), 5);
}

TEST_F(ToolkitTest, FormHasItsFixedSizeNoMaximizeButtonAndAppearsCentred) {
  auto form = makeForm();
  EXPECT_FALSE(form->Visible());
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtWidget(form.get()), patienceMs));
  QWidget* window = qtWidget(form.get());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(window->windowTitle(), "Test form");
  EXPECT_EQ(window->size(), QSize(610, 250));
  EXPECT_EQ(window->minimumSize(), QSize(610, 250));
  EXPECT_EQ(window->maximumSize(), QSize(610, 250));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));

  const QPoint screenCentre = window->screen()->availableGeometry().center();
  const QPoint formCentre = window->frameGeometry().center();
  EXPECT_LE((screenCentre - formCentre).manhattanLength(), 2)
      << "screen " << screenCentre.x() << "," << screenCentre.y() << " form " << formCentre.x()
      << "," << formCentre.y() << " " << window->screen()->availableGeometry().width();

  form->Close();
  EXPECT_FALSE(form->Visible());
}

TEST_F(ToolkitTest, RepaintDrawsAtOnceWhatWasJustShownWhileDisabled) {
  auto form = makeForm();
  auto* button = new TButton(form.get(), form.get());
  auto* panel = new TPanel(form.get(), form.get());
  panel->setBounds(16, 128, 577, 81);
  panel->setVisible(false);
  auto* label = new TLabel(form.get(), panel);
  label->setBounds(8, 9, 185, 24);
  label->setCaption("CONVERTING FILE");
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtWidget(form.get()), patienceMs));
  EXPECT_FALSE(panel->Visible());
  EXPECT_TRUE(label->Visible()); // its own flag; only the panel is hidden

  // As a conversion starts: disable, show the panel, repaint, no event loop.
  PaintCounter labelPaints(qtWidget(label));
  form->setEnabled(false);
  panel->setVisible(true);
  form->Repaint();
  EXPECT_GE(labelPaints.paints, 1);
  EXPECT_FALSE(form->Enabled());
  EXPECT_TRUE(button->Enabled()); // its own state
  EXPECT_FALSE(qtWidget(button)->isEnabled());

  const int before = labelPaints.paints;
  form->Repaint();
  EXPECT_GT(labelPaints.paints, before);

  form->setEnabled(true);
  EXPECT_TRUE(form->Enabled());
  EXPECT_TRUE(qtWidget(button)->isEnabled());
}

TEST_F(ToolkitTest, ActiveControlGetsTheFocusAlsoWhenSetWhileDisabled) {
  auto form = makeForm();
  auto* button = new TButton(form.get(), form.get());
  button->setName("button");
  auto* check = new TCheckBox(form.get(), form.get());
  check->setName("check");
  form->setActiveControl(button);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtWidget(form.get()), patienceMs));
  EXPECT_EQ(qtWidget(form.get())->focusWidget(), qtWidget(button));

  form->setActiveControl(check);
  EXPECT_EQ(qtWidget(form.get())->focusWidget(), qtWidget(check));
  EXPECT_EQ(form->ActiveControl(), check);

  // The error path: disabled window, focus set, then enabled again.
  form->setEnabled(false);
  form->setActiveControl(button);
  form->setEnabled(true);
  EXPECT_EQ(qtWidget(form.get())->focusWidget(), qtWidget(button));
  EXPECT_EQ(form->ActiveControl(), button);
}

TEST_F(ToolkitTest, TabOrderIsKeptPerParentAndAppliedToTheFocusChain) {
  auto form = makeForm();
  auto* button = new TButton(form.get(), form.get());
  auto* check = new TCheckBox(form.get(), form.get());
  auto* panel = new TPanel(form.get(), form.get());
  auto* bar = new TProgressBar(form.get(), panel);
  auto* panelButton = new TButton(form.get(), panel);
  panelButton->setTabOrder(0);
  check->setTabOrder(0);
  EXPECT_EQ(check->TabOrder(), 0);
  EXPECT_EQ(button->TabOrder(), 1);
  EXPECT_EQ(panel->TabOrder(), 2);
  EXPECT_EQ(panelButton->TabOrder(), 0);
  EXPECT_EQ(bar->TabOrder(), 1);

  // The panel and the bar take no focus, so Tab passes them by.
  const std::vector<QWidget*> expected{qtWidget(check), qtWidget(button), qtWidget(panelButton)};
  std::vector<QWidget*> chain;
  for (QWidget* w = qtWidget(form.get())->nextInFocusChain(); w != qtWidget(form.get());
       w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) != 0) {
      chain.push_back(w);
    }
  }
  EXPECT_EQ(chain, expected);
}

TEST_F(ToolkitTest, OwnerDeletesItsComponentsAndForgetsThoseDeletedBefore) {
  auto form = makeForm();
  auto* panel = new TPanel(form.get(), form.get());
  auto* label = new TLabel(form.get(), panel);
  auto* dialog = new TOpenDialog(form.get());
  QPointer<QWidget> panelWidget = qtWidget(panel);
  QPointer<QWidget> labelWidget = qtWidget(label);
  delete dialog;
  delete panel; // its widget takes the label's widget along
  EXPECT_TRUE(panelWidget.isNull());
  EXPECT_TRUE(labelWidget.isNull());
  EXPECT_EQ(label->Parent(), nullptr);
  form.reset(); // deletes the label; a double delete would show under ASan
}

TEST(ToolkitFilter, FiltersBecomeCaseInsensitiveQtNameFilters) {
  struct Case {
    const char* filter;                // the filter as the window gives it
    std::vector<std::string> expected; // the Qt name filters
  };
  const std::vector<Case> cases{
      {"CSW Audio|*.csw", {"CSW Audio (*.[cC][sS][wW])"}},
      {"Sound|*.csw;*.wav|All files|*.*",
       {"Sound (*.[cC][sS][wW] *.[wW][aA][vV])", "All files (*.*)"}},
      {"Tape 1|tape?1.[ct]zx", {"Tape 1 ([tT][aA][pP][eE]?1.[ct][zZ][xX])"}},
      {"", {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(qtNameFilters(parseFilter(row.filter)), row.expected);
  }
}

TEST_F(ToolkitTest, QtFileDialogListsCswFilesWhateverTheirCase) {
  test_support::TempDir folder;
  for (const char* name : {"game.csw", "game.CSW", "other.Csw", "game.wav", "gamecsw"}) {
    folder.write(name, test_support::bytesOf("x"));
  }
  TOpenDialog openDialog(nullptr);
  openDialog.setFilter("CSW Audio|*.csw");
  openDialog.setOptions({ofFileMustExist});
  openDialog.Execute();
  ASSERT_EQ(scripted.requests.size(), 1U);

  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  prepareFileDialog(dialog, scripted.requests[0]);
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
  const QString path = QString::fromStdString(folder.path().string());
  dialog.setDirectory(path);
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(patienceMs));

  const auto listed = [&] {
    QStringList names;
    const QModelIndex root = model->index(path);
    for (int row = 0; row < model->rowCount(root); ++row) {
      names.append(model->fileName(model->index(row, 0, root)));
    }
    names.sort();
    return names;
  };
  const QStringList expected{"game.CSW", "game.csw", "other.Csw"};
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == expected; }, patienceMs))
      << listed().join(", ").toStdString();
}

TEST_F(ToolkitTest, TerminateEndsRun) {
  TForm* mainForm = nullptr;
  Application->CreateForm(mainForm);
  ASSERT_EQ(Application->MainForm(), mainForm);
  TForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), mainForm);

  bool shownWhileRunning = false;
  QTimer::singleShot(0, [&] {
    shownWhileRunning = mainForm->Visible();
    Application->Terminate();
  });
  Application->Run();
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_TRUE(Application->Terminated());
  // Once terminated, Run returns at once.
  Application->Run();
}

TEST_F(ToolkitTest, SubstituteFontFitsEveryCaptionOfTheMainWindow) {
  // The main window's captions, fonts and boxes.
  auto form = makeForm();
  form->setFont(TFont{"MS Sans Serif", -11, false, clWindowText});
  auto* button = new TButton(form.get(), form.get());
  button->setBounds(40, 18, 225, 25);
  button->setCaption("Select a CSW file to convert to a WAV file");
  auto* check = new TCheckBox(form.get(), form.get());
  check->setBounds(40, 64, 113, 17);
  check->setCaption("Negate the signal");
  auto* version = new TLabel(form.get(), form.get());
  version->setBounds(568, 8, 16, 13);
  version->setCaption("V 2");
  auto* panel = new TPanel(form.get(), form.get());
  panel->setBounds(16, 128, 577, 81);
  auto* converting = new TLabel(form.get(), panel);
  converting->setBounds(8, 9, 185, 24);
  converting->setCaption("CONVERTING FILE");
  converting->setFont(TFont{"MS Sans Serif", -19, true, clRed});
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qtWidget(form.get()), patienceMs));

  // The room each control leaves for its text.
  QStyleOptionButton buttonOption;
  buttonOption.initFrom(qtWidget(button));
  const QRect buttonArea = qtWidget(button)->style()->subElementRect(
      QStyle::SE_PushButtonContents, &buttonOption, qtWidget(button));
  QStyleOptionButton checkOption;
  checkOption.initFrom(qtWidget(check));
  const QRect checkArea = qtWidget(check)->style()->subElementRect(QStyle::SE_CheckBoxContents,
                                                                   &checkOption, qtWidget(check));

  struct Case {
    const char* name; // the control
    QWidget* widget;  // its widget
    std::string text; // its caption
    QRect area;       // the room for the caption
    int pixelSize;    // the font's pixel height
    bool bold;        // bold face
  };
  const std::vector<Case> cases{
      {"button", qtWidget(button), button->Caption(), buttonArea, 11, false},
      {"check box", qtWidget(check), check->Caption(), checkArea, 11, false},
      {"version label", qtWidget(version), version->Caption(), qtWidget(version)->contentsRect(),
       11, false},
      {"converting label", qtWidget(converting), converting->Caption(),
       qtWidget(converting)->contentsRect(), 19, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const QFont font = row.widget->font();
    EXPECT_EQ(QFontInfo(font).family().toStdString(), substituteFace);
    EXPECT_EQ(font.pixelSize(), row.pixelSize);
    EXPECT_EQ(font.bold(), row.bold);
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(QString::fromStdString(row.text));
    EXPECT_LE(ink.width(), row.area.width())
        << "text " << ink.width() << " in " << row.area.width();
    EXPECT_LE(metrics.height(), row.area.height());
  }
  EXPECT_EQ(qtWidget(converting)->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(ToolkitTest, QtFileDialogOpensAPathTypedWithReturn) {
  test_support::TempDir folder;
  std::filesystem::create_directory(folder.path() / "tapes");
  const std::string tape = folder.write("tapes/game.csw", test_support::bytesOf("x"));
  const std::string notes = folder.write("tapes/notes.txt", test_support::bytesOf("x"));
  // A file of the same name in the folder shown must not be taken instead.
  const std::string shown = folder.write("game.csw", test_support::bytesOf("x"));
  struct Case {
    const char* name;    // what is typed, and where the focus is
    std::string typed;   // the text typed into the name box, then Return
    bool nameBoxFocus;   // true: the name box has the focus, as usual
    bool thenPicksShown; // true: then the user picks the shown game.csw in the list
    std::string chosen;  // the file the dialog must return
  };
  // Without the focus in the name box (the completer's list can take it),
  // Qt's dialog keeps every folder of the path selected.
  const std::vector<Case> cases{
      {"an absolute path", tape, true, false, tape},
      {"a relative path", "tapes/game.csw", true, false, tape},
      {"an absolute path, focus elsewhere", tape, false, false, tape},
      {"a relative path, focus elsewhere", "tapes/game.csw", false, false, tape},
      {"a file the filter does not list", "tapes/notes.txt", true, false, notes},
      {"a path typed, then a file picked in the list", "tapes/game.csw", true, true, shown},
  };
  Dialogs* const replaced = setDialogs(nullptr); // the Qt dialogs, for this test
  OpenFileRequest request;
  request.filters = parseFilter("CSW Audio|*.csw");
  request.fileMustExist = true;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    bool done = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // A dialog left open fails the row rather than the whole test.
      const auto closeLater =
          qScopeGuard([dialog] { QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); }); });
      dialog->setDirectory(QString::fromStdString(folder.path().string()));
      auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(nameBox, nullptr);
      QApplication::setActiveWindow(dialog);
      nameBox->setFocus();
      if (!row.nameBoxFocus) {
        nameBox->clearFocus();
      }
      ASSERT_EQ(nameBox->hasFocus(), row.nameBoxFocus);
      QTest::keyClicks(nameBox, QString::fromStdString(row.typed));
      if (row.thenPicksShown) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex index = model->index(QString::fromStdString(shown));
        QAbstractItemView* view = dialog->findChild<QAbstractItemView*>("listView");
        if (!view->isVisible()) {
          view = dialog->findChild<QAbstractItemView*>("treeView");
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->visualRect(index).isValid(); }, patienceMs));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTest::keyClick(view, Qt::Key_Return);
      } else {
        QTest::keyClick(nameBox, Qt::Key_Return);
      }
      done = true;
    });
    const auto chosen = dialogs().openFile(request);
    EXPECT_TRUE(done);
    EXPECT_EQ(chosen, std::optional<std::string>(row.chosen));
  }
  setDialogs(replaced);
}

} // namespace
