#include "tests/support/Window_probe.h"

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/Test_support.h"
#include "toolkit/Settings_store.h"
#include "toolkit/qt/Qt_toolkit.h"

namespace probe {

using toolkit::qtWidget;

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
  return {widget->x(), widget->y()};
}

Pair size(const toolkit::TControl* control) {
  const QWidget* widget = qtWidget(control);
  return {widget->width(), widget->height()};
}

std::string text(const toolkit::TControl* control) {
  const QWidget* widget = qtWidget(control);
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
  return {drawn.family().toStdString(), drawn.pixelSize(), drawn.bold()};
}

Colour colour(const toolkit::TControl* control) {
  const QWidget* widget = qtWidget(control);
  const QColor drawn = widget->palette().color(widget->foregroundRole());
  return {drawn.red(), drawn.green(), drawn.blue()};
}

void queueClick(const toolkit::TControl* control) {
  QWidget* widget = qtWidget(control);
  const QPointF centre = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(centre);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
  }
}

void queueSpaceBar(const toolkit::TControl* control) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QCoreApplication::postEvent(qtWidget(control),
                                new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
  }
}

void processEvents() { QCoreApplication::processEvents(); }

void waitUntilShown(const toolkit::TControl* window) {
  // How long to wait for the window, in ms: far beyond what a sanitized
  // build on two busy cores needs, since the wait ends once it is shown.
  constexpr int patienceMs = 60000;
  QWidget* widget = qtWidget(window);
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

void dropFiles(const toolkit::TControl* window, const std::vector<std::string>& files) {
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
  toolkit::setSettingsRoot({});
  settingsFolders.pop_back();
}

} // namespace probe
