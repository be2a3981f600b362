// The Qt backend's dialogs, message boxes and beep.

#include "toolkit/qt/Qt_toolkit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace toolkit {

namespace {

// Qt's own file dialog, opening the file whose path is typed into its name
// box on Return. While a path is typed, Qt's dialog selects each folder of it
// in turn; unless the name box has the focus (the completer's list can take
// it), it keeps them all selected and replaces the name box's text by the
// name of a file selected, which selects a file of that name in the folder
// shown as well. On Return it then opens the first folder selected, often
// "/", and empties the name box. This dialog takes the path as the user typed
// it, unless the user has since chosen in the dialog's lists.
class OpenFileDialog : public QFileDialog {
public:
  using QFileDialog::QFileDialog;

  // The file chosen when the dialog was accepted.
  QString chosenFile;

  void accept() override {
    if (!typed.isEmpty()) {
      const QFileInfo file(directory().filePath(typed));
      if (file.isFile()) {
        choose(file);
        return;
      }
    }
    const QStringList selected = selectedFiles();
    QFileDialog::accept();
    if (result() == QDialog::Accepted && !selected.isEmpty()) {
      chosenFile = selected.constFirst();
    }
  }

protected:
  // Follows the user's typing in the name box and their use of the rest of
  // the dialog, once the dialog's widgets exist.
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    auto* nameBox = findChild<QLineEdit*>(nameBoxName);
    if (nameBox == nullptr || following) {
      return;
    }
    following = true;
    connect(nameBox, &QLineEdit::textEdited, this, [this](const QString& text) { typed = text; });
    const auto* buttons = findChild<QDialogButtonBox*>();
    for (QWidget* child : findChildren<QWidget*>()) {
      if (child != nameBox && !nameBox->isAncestorOf(child) &&
          (buttons == nullptr || !buttons->isAncestorOf(child))) {
        child->installEventFilter(this);
      }
    }
  }

  // A click or key press outside the name box and the buttons is a choice
  // made elsewhere: the typed text no longer counts.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
      typed.clear();
      break;
    default:
      break;
    }
    return QFileDialog::eventFilter(watched, event);
  }

private:
  // The object name of the dialog's name box.
  static constexpr const char* nameBoxName = "fileNameEdit";

  // Ends the dialog with file as the choice.
  void choose(const QFileInfo& file) {
    chosenFile = file.absoluteFilePath();
    QDialog::accept();
  }

  QString typed;          // the name box's text as the user last typed it
  bool following = false; // true once typing and clicks are followed
};

// The desktop's own dialogs, boxes and beep.
class QtDialogs : public Dialogs {
public:
  std::optional<std::string> openFile(const OpenFileRequest& request) override {
    OpenFileDialog dialog(QApplication::activeWindow());
    prepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) {
      return std::nullopt;
    }
    if (dialog.chosenFile.isEmpty()) {
      return std::nullopt;
    }
    return QFile::encodeName(dialog.chosenFile).toStdString();
  }

  void showMessageBox(MessageBoxKind kind, const std::string& caption,
                      const std::string& text) override {
    const auto icon =
        kind == MessageBoxKind::error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  void beep() override { QApplication::beep(); }
};

} // namespace

Dialogs& platformDialogs() {
  static QtDialogs qtDialogs;
  return qtDialogs;
}

void prepareFileDialog(QFileDialog& dialog, const OpenFileRequest& request) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, request.readOnly);
  if (!request.title.empty()) {
    dialog.setWindowTitle(QString::fromStdString(request.title));
  }
  QStringList filters;
  for (const auto& filter : qtNameFilters(request.filters)) {
    filters.append(QString::fromStdString(filter));
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.constFirst());
  }
}

} // namespace toolkit
