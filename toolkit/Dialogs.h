#ifndef SINUVANE_TOOLKIT_DIALOGS_H
#define SINUVANE_TOOLKIT_DIALOGS_H

// The one place where the window layer talks to the user outside its windows:
// the file-open dialog, the message boxes and the beep. Tests install a double
// of their own so that nothing modal blocks and every box is recorded.

#include <optional>
#include <string>
#include <vector>

class QFileDialog;

namespace toolkit {

// The look of a message box.
enum class MessageBoxKind {
  information, // information icon, one OK button
  error,       // error icon, one OK button
};

// What an open dialog asks for.
struct OpenFileRequest {
  // Dialog title; empty for the platform's own.
  std::string title;
  // Qt name filters, e.g. "CSW Audio (*.[cC][sS][wW])", first one selected.
  std::vector<std::string> nameFilters;
  // True when only an existing file may be chosen.
  bool fileMustExist = false;
  // True when the dialog must not offer to change files (rename, delete).
  bool readOnly = false;
};

// The dialogs, boxes and beep the layer uses.
class Dialogs {
public:
  Dialogs() = default;
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;
  virtual ~Dialogs() = default;

  // Lets the user choose one file; the path in the file system's encoding,
  // or nothing when the user cancels.
  virtual std::optional<std::string> openFile(const OpenFileRequest& request) = 0;
  // Shows a modal box with one OK button and returns when it is closed.
  virtual void showMessageBox(MessageBoxKind kind, const std::string& caption,
                              const std::string& text) = 0;
  // Sounds the desktop's beep.
  virtual void beep() = 0;
};

// The dialogs in use: the installed replacement, else the Qt ones.
Dialogs& dialogs();

// Installs replacement (not owned) in place of the Qt dialogs; nullptr puts
// the Qt dialogs back. Returns the replacement that was installed before.
Dialogs* setDialogs(Dialogs* replacement);

// Sets up dialog for request: file mode, options and name filters. The Qt
// open dialog uses it; tests use it to check what a request lists.
void prepareFileDialog(QFileDialog& dialog, const OpenFileRequest& request);

} // namespace toolkit

#endif
