// The Qt backend's dialogs, message boxes and beep.

#include "toolkit/qt/Qt_toolkit.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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

  // The files chosen when the dialog was accepted.
  QStringList chosenFiles;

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
    if (result() == QDialog::Accepted) {
      chosenFiles = selected;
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
    chosenFiles = QStringList{file.absoluteFilePath()};
    QDialog::accept();
  }

  QString typed;          // the name box's text as the user last typed it
  bool following = false; // true once typing and clicks are followed
};

// The desktop's own dialogs, boxes and beep.
class QtDialogs : public Dialogs {
public:
  std::optional<OpenFileChoice> openFiles(const OpenFileRequest& request) override {
    OpenFileDialog dialog(QApplication::activeWindow());
    prepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenFiles.isEmpty()) {
      return std::nullopt;
    }
    OpenFileChoice choice;
    for (const QString& file : dialog.chosenFiles) {
      choice.files.push_back(QFile::encodeName(file).toStdString());
    }
    const auto shown = qtShownFilters(request.filters);
    const auto selected = std::find(shown.begin(), shown.end(),
                                    dialog.selectedNameFilter().toStdString());
    choice.filterIndex =
        selected != shown.end() ? static_cast<std::size_t>(selected - shown.begin()) : 0;
    return choice;
  }

  bool showMessageBox(const MessageBoxRequest& request) override {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (request.kind == MessageBoxKind::error) {
      icon = QMessageBox::Critical;
    } else if (request.kind == MessageBoxKind::warning) {
      icon = QMessageBox::Warning;
    }
    // The file it speaks of heads the box; the message follows.
    const bool namesFile = !request.file.empty();
    QMessageBox box(icon, QString::fromStdString(request.caption),
                    QString::fromStdString(namesFile ? request.file : request.text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (namesFile) {
      box.setInformativeText(QString::fromStdString(request.text));
    }
    QPushButton* proceed = nullptr;
    if (request.kind == MessageBoxKind::warning) {
      proceed = box.addButton(QString::fromStdString(request.proceedCaption),
                              QMessageBox::AcceptRole);
      box.addButton(QMessageBox::Cancel);
      box.setDefaultButton(proceed);
    } else {
      box.addButton(QMessageBox::Ok);
    }
    box.exec();
    return proceed != nullptr && box.clickedButton() == proceed;
  }

  void beep() override { QApplication::beep(); }
};

} // namespace

Dialogs& platformDialogs() {
  static QtDialogs qtDialogs;
  return qtDialogs;
}

namespace {

// Lists, in the dialog's own view of the files, what the selected filter
// entry names whatever the case of the names: the dialog itself matches the
// patterns it shows ("*.csw") by case. A platform's dialog has no such view
// and keeps its own matching.
void matchWhateverTheCase(QFileDialog& dialog, const std::vector<FileFilter>& filters) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (model == nullptr) {
    return;
  }
  const auto shown = qtShownFilters(filters);
  const auto apply = [model, shown, filters](const QString& selected) {
    const auto at = std::find(shown.begin(), shown.end(), selected.toStdString());
    if (at == shown.end()) {
      return;
    }
    QStringList patterns;
    for (const auto& pattern : filters[static_cast<std::size_t>(at - shown.begin())].patterns) {
      patterns.append(QString::fromStdString(caseInsensitivePattern(pattern)));
    }
    model->setNameFilters(patterns);
  };
  // The dialog sets the shown patterns on its view first, then tells.
  QObject::connect(&dialog, &QFileDialog::filterSelected, model, apply);
  apply(dialog.selectedNameFilter());
}

} // namespace

void prepareFileDialog(QFileDialog& dialog, const OpenFileRequest& request) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  if (request.multiSelect) {
    mode = QFileDialog::ExistingFiles;
  } else if (request.fileMustExist) {
    mode = QFileDialog::ExistingFile;
  }
  dialog.setFileMode(mode);
  dialog.setOption(QFileDialog::ReadOnly, request.readOnly);
  if (!request.title.empty()) {
    dialog.setWindowTitle(QString::fromStdString(request.title));
  }
  if (!request.initialFolder.empty() &&
      QFileInfo(QFile::decodeName(request.initialFolder.c_str())).isDir()) {
    dialog.setDirectory(QFile::decodeName(request.initialFolder.c_str()));
  }
  QStringList filters;
  for (const auto& filter : qtShownFilters(request.filters)) {
    filters.append(QString::fromStdString(filter));
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const auto index = request.filterIndex < static_cast<std::size_t>(filters.size())
                           ? static_cast<qsizetype>(request.filterIndex)
                           : 0;
    dialog.selectNameFilter(filters.at(index));
    matchWhateverTheCase(dialog, request.filters);
  }
}

} // namespace toolkit
