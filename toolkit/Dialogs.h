#ifndef SINUVANE_TOOLKIT_DIALOGS_H
#define SINUVANE_TOOLKIT_DIALOGS_H

// The one place where the window layer talks to the user outside its windows:
// the file-open dialog, the message boxes and the beep. Each backend has its
// own (platformDialogs); tests install a double of their own so that nothing
// modal blocks and every box is recorded.

#include <optional>
#include <string>
#include <vector>

#include "toolkit/Toolkit.h"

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
  // The filter's entries, the first one selected.
  std::vector<FileFilter> filters;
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

  // Lets the user choose one file; its path as UTF-8 text,
  // or nothing when the user cancels.
  virtual std::optional<std::string> openFile(const OpenFileRequest& request) = 0;
  // Shows a modal box with one OK button and returns when it is closed.
  virtual void showMessageBox(MessageBoxKind kind, const std::string& caption,
                              const std::string& text) = 0;
  // Sounds the desktop's beep.
  virtual void beep() = 0;
};

// The dialogs in use: the installed replacement, else the backend's.
Dialogs& dialogs();

// Installs replacement (not owned) in place of the backend's dialogs;
// nullptr puts the backend's back. Returns the replacement that was installed before.
Dialogs* setDialogs(Dialogs* replacement);

// The backend's own dialogs, boxes and beep.
Dialogs& platformDialogs();

} // namespace toolkit

#endif
