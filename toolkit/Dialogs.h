#ifndef SINUVANE_TOOLKIT_DIALOGS_H
#define SINUVANE_TOOLKIT_DIALOGS_H

// The one place where the window layer talks to the user outside its windows:
// the file-open dialog, the message boxes and the beep. Each backend has its
// own (platformDialogs); tests install a double of their own so that nothing
// modal blocks and every box is recorded.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Toolkit.h"

namespace toolkit {

// The look of a message box.
enum class MessageBoxKind {
  information, // information icon, one OK button
  error,       // error icon, one OK button
  warning,     // warning icon, a button that proceeds and Cancel
};

// What a message box shows.
struct MessageBoxRequest {
  MessageBoxKind kind = MessageBoxKind::information; // its icon and buttons
  std::string caption;        // the title bar's text
  std::string file;           // the file it speaks of, named above the text; empty: none
  std::string text;           // the message
  std::string proceedCaption; // a warning's button that proceeds ("Convert anyway")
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
  // True when several files may be chosen at once.
  bool multiSelect = false;
  // The folder the dialog starts in; empty: the platform's choice.
  std::string initialFolder;
  // The filter entry selected when the dialog opens, from 0.
  std::size_t filterIndex = 0;
};

// What the user chose in an open dialog.
struct OpenFileChoice {
  std::vector<std::string> files; // the paths, UTF-8, at least one
  std::size_t filterIndex = 0;    // the filter entry selected, from 0
};

// The dialogs, boxes and beep the layer uses.
class Dialogs {
public:
  Dialogs() = default;
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;
  virtual ~Dialogs() = default;

  // Lets the user choose files (one unless the request allows several);
  // nothing when the user cancels.
  virtual std::optional<OpenFileChoice> openFiles(const OpenFileRequest& request) = 0;
  // The first file openFiles chose, or nothing on a cancel.
  std::optional<std::string> openFile(const OpenFileRequest& request);
  // Shows a modal box and returns when it is closed: true when the user
  // chose a warning's proceedCaption; false for any other box or choice.
  virtual bool showMessageBox(const MessageBoxRequest& request) = 0;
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
