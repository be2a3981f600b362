#ifndef SINUVANE_TOOLKIT_SCRIPTED_DIALOGS_H
#define SINUVANE_TOOLKIT_SCRIPTED_DIALOGS_H

// A test double of the layer's dialogs: the open dialog answers from a
// script, the boxes and beeps are recorded, and nothing is shown.

#include "toolkit/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

// Installs itself while it lives and puts back what was installed before.
class ScriptedDialogs : public Dialogs {
public:
  // One message box as it was asked for.
  struct Box {
    MessageBoxKind kind;        // information, error or warning
    std::string caption;        // title bar text
    std::string text;           // message text
    std::string file;           // the file it names; empty: none
    std::string proceedCaption; // a warning's button that proceeds
  };

  // The answer of one open dialog: one file, several with the filter
  // entry selected, or a cancel.
  struct Answer {
    // One file, or a cancel; the filter entry stays the one the dialog opened with.
    Answer(std::optional<std::string> file) { // NOLINT: a file stands for its answer
      if (file) {
        files.push_back(std::move(*file));
      }
    }
    Answer(std::string file) : Answer(std::optional<std::string>(std::move(file))) {} // NOLINT
    Answer(std::nullopt_t) {}                                                           // NOLINT
    // The files chosen with filter entry filterIndex (from 0) selected.
    Answer(std::vector<std::string> chosen, std::size_t filterIndex)
        : files(std::move(chosen)), filter(filterIndex) {}

    std::vector<std::string> files;    // the files chosen; none: a cancel
    std::optional<std::size_t> filter; // the entry selected; none: the one it opened with
  };

  ScriptedDialogs() : previous(setDialogs(this)) {}
  ~ScriptedDialogs() override { setDialogs(previous); }

  // Answers with the next scripted choice; a cancel when the script is used
  // up.
  std::optional<OpenFileChoice> openFiles(const OpenFileRequest& request) override {
    requests.push_back(request);
    if (chosenFiles.empty()) {
      return std::nullopt;
    }
    Answer next = chosenFiles.front();
    chosenFiles.pop_front();
    if (next.files.empty()) {
      return std::nullopt;
    }
    return OpenFileChoice{next.files, next.filter.value_or(request.filterIndex)};
  }

  // Records the box, then runs onMessageBox; a warning is answered by the
  // next of proceedAnswers (false, Cancel, when they are used up).
  bool showMessageBox(const MessageBoxRequest& request) override {
    boxes.push_back(
        Box{request.kind, request.caption, request.text, request.file, request.proceedCaption});
    if (onMessageBox) {
      onMessageBox(boxes.back());
    }
    if (request.kind != MessageBoxKind::warning || proceedAnswers.empty()) {
      return false;
    }
    const bool proceed = proceedAnswers.front();
    proceedAnswers.pop_front();
    return proceed;
  }

  // Counts the beep, then runs onBeep.
  void beep() override {
    ++beeps;
    if (onBeep) {
      onBeep();
    }
  }

  // The choices of the coming open dialogs, in order; nullopt is a cancel.
  std::deque<Answer> chosenFiles;
  // The answers of the coming warnings, in order: true proceeds.
  std::deque<bool> proceedAnswers;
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
