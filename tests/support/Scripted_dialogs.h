#ifndef SINUVANE_TOOLKIT_SCRIPTED_DIALOGS_H
#define SINUVANE_TOOLKIT_SCRIPTED_DIALOGS_H

// A test double of the layer's dialogs: the open dialog answers from a
// script, the boxes and beeps are recorded, and nothing is shown.

#include "toolkit/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {

// Installs itself while it lives and puts back what was installed before.
class ScriptedDialogs : public Dialogs {
public:
  // One message box as it was asked for.
  struct Box {
    MessageBoxKind kind; // information or error
    std::string caption; // title bar text
    std::string text;    // message text
  };

  ScriptedDialogs() : previous(setDialogs(this)) {}
  ~ScriptedDialogs() override { setDialogs(previous); }

  // Answers with the next scripted choice (nothing: a cancel); a cancel when
  // the script is used up.
  std::optional<std::string> openFile(const OpenFileRequest& request) override {
    requests.push_back(request);
    if (chosenFiles.empty()) {
      return std::nullopt;
    }
    auto next = chosenFiles.front();
    chosenFiles.pop_front();
    return next;
  }

  // Records the box, then runs onMessageBox.
  void showMessageBox(MessageBoxKind kind, const std::string& caption,
                      const std::string& text) override {
    boxes.push_back(Box{kind, caption, text});
    if (onMessageBox) {
      onMessageBox(boxes.back());
    }
  }

  // Counts the beep, then runs onBeep.
  void beep() override {
    ++beeps;
    if (onBeep) {
      onBeep();
    }
  }

  // The choices of the coming open dialogs, in order; nullopt is a cancel.
  std::deque<std::optional<std::string>> chosenFiles;
  // Every open dialog request, in order.
  std::vector<OpenFileRequest> requests;
  // Every box shown, in order.
  std::vector<Box> boxes;
  // The number of beeps.
  int beeps = 0;
  // Runs while a box is "open", e.g. to look at the window at that moment.
  std::function<void(const Box&)> onMessageBox;
  // Runs at every beep.
  std::function<void()> onBeep;

private:
  Dialogs* previous; // the dialogs installed before this double
};

} // namespace toolkit

#endif
