/*
 * Answers the window tests by turning each control into its Qt widget with qtWidget and reading or
 * driving that widget directly. Reads return at once from the widget's present state. Input takes
 * one of two paths: QTest or sendEvent deliver it before the call returns, often followed by
 * processEvents for what it posted, while the queue functions only post it, so nothing happens
 * until events are next handled. List views and spin edits pass through checked casts that record
 * a test failure for a control of another kind. The private settings folders are shared by the
 * process as a stack.
 */
#include "tests/support/Window_probe.h"

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QPalette>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/Test_support.h"
#include "toolkit/Settings_store.h"
#include "toolkit/qt/Qt_toolkit.h"

namespace probe {

using toolkit::qtWidget;

namespace {

// How long a wait for a window or for what a test waits for lasts at most,
// in ms: far beyond what a sanitized build on two busy cores needs, since
// the wait ends once it is there.
constexpr int patienceMs = 60000;

} // namespace

// With no position given, QTest presses and releases at the widget's centre, and the handlers have
// run when this returns.
void click(const toolkit::TControl* control) {
  QTest::mouseClick(qtWidget(control), Qt::LeftButton);
}

bool checked(const toolkit::TControl* control) {
  const auto* box = qobject_cast<const QAbstractButton*>(qtWidget(control));
  return box != nullptr && box->isChecked();
}

bool visible(const toolkit::TControl* control) { return qtWidget(control)->isVisible(); }

bool enabled(const toolkit::TControl* control) { return qtWidget(control)->isEnabled(); }

Pair position(const toolkit::TControl* control) {
  const QWidget* widget = qtWidget(control);
  // For a window, x and y include the frame, whereas width and height in size leave it out.
  return {widget->x(), widget->y()};
}

Pair size(const toolkit::TControl* control) {
  const QWidget* widget = qtWidget(control);
  return {widget->width(), widget->height()};
}

std::string text(const toolkit::TControl* control) {
  const QWidget* widget = qtWidget(control);
  // Buttons and labels are tried first because their text is not their window title; whatever is
  // neither falls through to the title.
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    return button->text().toStdString();
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    return label->text().toStdString();
  }
  return widget->windowTitle().toStdString();
}

Font font(const toolkit::TControl* control) {
  const QFont drawn = qtWidget(control)->font();
  // pixelSize is -1 when the font was set in points rather than pixels.
  return {drawn.family().toStdString(), drawn.pixelSize(), drawn.bold()};
}

Colour colour(const toolkit::TControl* control) {
  const QWidget* widget = qtWidget(control);
  // The palette follows the widget's state, so a disabled control gives its disabled colour.
  const QColor drawn = widget->palette().color(widget->foregroundRole());
  return {drawn.red(), drawn.green(), drawn.blue()};
}

void queueClick(const toolkit::TControl* control) {
  QWidget* widget = qtWidget(control);
  const QPointF centre = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(centre);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // Qt's queue owns the posted events and deletes them after delivery. The last button argument
    // is the state after the event: left held on the press, none on the release. Whether the
    // control is enabled counts when the event is handled, not when it is queued.
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
  }
}

void queueSpaceBar(const toolkit::TControl* control) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    // Posted straight to the control's widget, so the focus plays no part in where the key goes. A
    // button clicks on the release, hence both events.
    QCoreApplication::postEvent(qtWidget(control),
                                new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
  }
}

void processEvents() { QCoreApplication::processEvents(); }

void waitUntilShown(const toolkit::TControl* window) {
  QWidget* widget = qtWidget(window);
  // Activation has to be asked for before the waits, which only watch for it. A wait that runs out
  // marks the test failed but lets it go on.
  widget->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(widget, patienceMs));
  EXPECT_TRUE(QTest::qWaitForWindowActive(widget, patienceMs));
}

Frame frame(const toolkit::TControl* window) {
  const QWidget* widget = qtWidget(window);
  const Qt::WindowFlags flags = widget->windowFlags();
  return {flags.testFlag(Qt::WindowSystemMenuHint), flags.testFlag(Qt::WindowMinimizeButtonHint),
          flags.testFlag(Qt::WindowMaximizeButtonHint),
          widget->minimumSize() != widget->maximumSize()};
}

std::string faceFor(const toolkit::TFont& font) { return toolkit::substituteFontName(font.Name); }

namespace {

// The tree widget of a list view.
QTreeWidget* treeOf(const toolkit::TControl* list) {
  // Null after the recorded failure; columns and rows then return an empty list.
  auto* tree = qobject_cast<QTreeWidget*>(qtWidget(list));
  EXPECT_NE(tree, nullptr) << list->Name() << " is no list view";
  return tree;
}

// The spin box of a spin edit.
QSpinBox* spinOf(const toolkit::TControl* box) {
  auto* spin = qobject_cast<QSpinBox*>(qtWidget(box));
  EXPECT_NE(spin, nullptr) << box->Name() << " is no spin edit";
  return spin;
}

// Qt's key of a key.
Qt::Key qtKeyOf(toolkit::TKey key) {
  switch (key) {
  case toolkit::TKey::space:
    return Qt::Key_Space;
  case toolkit::TKey::enter:
    return Qt::Key_Return;
  case toolkit::TKey::left:
    return Qt::Key_Left;
  case toolkit::TKey::right:
    return Qt::Key_Right;
  case toolkit::TKey::up:
    return Qt::Key_Up;
  case toolkit::TKey::down:
    return Qt::Key_Down;
  case toolkit::TKey::none:
    break;
  }
  return Qt::Key_unknown;
}

} // namespace

void closeWindow(const toolkit::TControl* window) {
  // The window gets a close event it may refuse; the result is not reported.
  qtWidget(window)->close();
  processEvents();
}

std::vector<std::string> columns(const toolkit::TControl* list) {
  std::vector<std::string> headings;
  const QTreeWidget* tree = treeOf(list);
  for (int column = 0; tree != nullptr && column < tree->columnCount(); ++column) {
    headings.push_back(tree->headerItem()->text(column).toStdString());
  }
  return headings;
}

std::vector<std::vector<std::string>> rows(const toolkit::TControl* list) {
  std::vector<std::vector<std::string>> shown;
  const QTreeWidget* tree = treeOf(list);
  for (int row = 0; tree != nullptr && row < tree->topLevelItemCount(); ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < tree->columnCount(); ++column) {
      cells.push_back(tree->topLevelItem(row)->text(column).toStdString());
    }
    shown.push_back(cells);
  }
  return shown;
}

int selectedRow(const toolkit::TControl* list) {
  const QTreeWidget* tree = treeOf(list);
  const QList<QTreeWidgetItem*> selected = tree->selectedItems();
  return selected.isEmpty() ? -1 : tree->indexOfTopLevelItem(selected.front());
}

void doubleClickRow(const toolkit::TControl* list, int row) {
  QTreeWidget* tree = treeOf(list);
  QTreeWidgetItem* item = tree->topLevelItem(row);
  // Leaves only this function when the row does not exist; the calling test carries on with the
  // failure recorded.
  ASSERT_NE(item, nullptr) << "no row " << row;
  // Must come before the rectangle is taken, since that depends on the scroll position and a click
  // has to land inside the viewport.
  tree->scrollToItem(item);
  const QPoint centre = tree->visualItemRect(item).center();
  // A double click is a click, then the second press, which Qt tells as
  // the double click, and its release.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  processEvents();
}

int spinValue(const toolkit::TControl* box) { return spinOf(box)->value(); }

// A value beyond the spin box's range is clamped to its nearer end, and one it already holds
// brings no change signal.
void enterValue(const toolkit::TControl* box, int value) {
  // With the box's keyboard tracking off, a value typed is taken once it is
  // complete, as setting it does.
  spinOf(box)->setValue(value);
  processEvents();
}

void pressKey(const toolkit::TControl* window, toolkit::TKey key) {
  QWidget* widget = qtWidget(window);
  QWidget* target = QApplication::focusWidget();
  // The focus widget is the application's, so it may lie in another window; the key then goes to
  // this window itself.
  if (target == nullptr || target->window() != widget) {
    target = widget;
  }
  QTest::keyClick(target, qtKeyOf(key));
  processEvents();
}

void focus(const toolkit::TControl* control) {
  QWidget* widget = qtWidget(control);
  // Focus takes effect only in an active window, so the window is activated first.
  widget->window()->activateWindow();
  widget->setFocus(Qt::MouseFocusReason);
  processEvents();
}

bool running(const toolkit::TTimer* timer) { return toolkit::qtTimer(timer)->isActive(); }

void tick(const toolkit::TTimer* timer) {
  if (running(timer)) {
    // Invoked by name because timeout is a private signal of QTimer. The direct connection runs
    // the handlers before this returns, without waiting for the interval.
    QMetaObject::invokeMethod(toolkit::qtTimer(timer), "timeout", Qt::DirectConnection);
  }
}

bool waitUntil(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, patienceMs);
}

void dropFiles(const toolkit::TControl* window, const std::vector<std::string>& files) {
  // The drag events only borrow this object; sendEvent delivers them synchronously, so it outlives
  // their use.
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& file : files) {
    urls.append(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
  }
  data.setUrls(urls);
  QWidget* widget = qtWidget(window);
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &enter);
  // As in a real drag, a window that refuses the enter event gets no drop.
  if (!enter.isAccepted()) {
    return;
  }
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &drop);
  processEvents();
}

namespace {

// The folders of the private settings, one a store of the process.
std::vector<std::unique_ptr<test_support::TempDir>> settingsFolders;

} // namespace

PrivateSettings::PrivateSettings() {
  settingsFolders.push_back(std::make_unique<test_support::TempDir>());
  place = settingsFolders.back()->path().string();
  toolkit::setSettingsRoot(place);
}

PrivateSettings::~PrivateSettings() {
  // The root is moved off the folder before its TempDir is destroyed. pop_back drops the newest
  // folder, so instances must end in the reverse order of their creation.
  toolkit::setSettingsRoot({});
  settingsFolders.pop_back();
}

} // namespace probe
