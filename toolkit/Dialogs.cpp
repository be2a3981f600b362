/*
 * Puts the Qt open-file dialog, message box and beep behind the Dialogs interface, with room for a
 * substitute. Callers reach them through dialogs(), which chooses between the object held in
 * installed and the Qt one on each call. openFile lets prepareFileDialog copy the request into the
 * dialog before running it modally.
 */
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace toolkit {

namespace {

// The desktop's own dialogs, boxes and beep.
class QtDialogs : public Dialogs {
public:
  std::optional<std::string> openFile(const OpenFileRequest& request) override {
    QFileDialog dialog(QApplication::activeWindow());
    prepareFileDialog(dialog, request);
    // An accepted dialog with nothing selected counts as a cancel, which also keeps constFirst
    // below from reading an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
  }

  void showMessageBox(MessageBoxKind kind, const std::string& caption,
                      const std::string& text) override {
    const auto icon =
        kind == MessageBoxKind::error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    // Left to its default, Qt would render text that looks like HTML as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  void beep() override { QApplication::beep(); }
};

// The replacement installed by setDialogs, or nullptr.
Dialogs* installed = nullptr;

} // namespace

Dialogs& dialogs() {
  static QtDialogs qtDialogs;
  return installed != nullptr ? *installed : qtDialogs;
}

Dialogs* setDialogs(Dialogs* replacement) {
  Dialogs* previous = installed;
  installed = replacement;
  return previous;
}

void prepareFileDialog(QFileDialog& dialog, const OpenFileRequest& request) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, request.readOnly);
  if (!request.title.empty()) {
    dialog.setWindowTitle(QString::fromStdString(request.title));
  }
  QStringList filters;
  for (const auto& filter : request.nameFilters) {
    filters.append(QString::fromStdString(filter));
  }
  // Without entries the dialog keeps Qt's own filter, and constFirst is not called on an empty
  // list.
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.constFirst());
  }
}

} // namespace toolkit
