// The Win32 backend's dialogs, message boxes and beep: GetOpenFileNameW,
// the task dialog (MessageBoxW where the common controls have none) and
// MessageBeep.

#include "toolkit/win32/Win32_toolkit.h"

#include <commctrl.h>
#include <commdlg.h>

namespace toolkit {

namespace {

// The most the open dialog returns, in UTF-16 units: the folder and every
// file chosen.
constexpr std::size_t longestChoice = 1 << 20;
// The button id of a warning's button that proceeds.
constexpr int proceedButton = IDOK;

// The task dialog of the common controls of version 6, looked up at run
// time: a program without their manifest gets the older ones, which lack it.
using TaskDialogCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
TaskDialogCall taskDialog() {
  const HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  if (controls == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<TaskDialogCall>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

// The paths of an open dialog's answer: one full path, or with several
// files the folder, then each name, every part ending in a NUL.
std::vector<std::string> chosenPaths(const std::wstring& answer) {
  std::vector<std::wstring> parts;
  for (std::size_t start = 0; start < answer.size() && answer[start] != L'\0';) {
    const std::size_t end = answer.find(L'\0', start);
    parts.push_back(answer.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> paths;
  if (parts.size() == 1) {
    paths.push_back(utf8Text(parts.front()));
  }
  for (std::size_t index = 1; index < parts.size(); ++index) {
    std::wstring folder = parts.front();
    if (!folder.empty() && folder.back() != L'\\') {
      folder += L'\\';
    }
    paths.push_back(utf8Text(folder + parts[index]));
  }
  return paths;
}

// The window the dialogs belong to: the one in front, else the main form.
HWND ownerWindow() {
  if (const HWND active = GetActiveWindow(); active != nullptr) {
    return active;
  }
  const TForm* main = Application->MainForm();
  return main != nullptr ? win32Window(main) : nullptr;
}

// The desktop's own dialogs, boxes and beep.
class Win32Dialogs : public Dialogs {
public:
  std::optional<OpenFileChoice> openFiles(const OpenFileRequest& request) override {
    const std::wstring filter = win32Filter(request.filters);
    const std::wstring title = wideText(request.title);
    const std::wstring folder = wideText(request.initialFolder);
    std::wstring file(longestChoice, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ownerWindow();
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    // Counted from 1.
    dialog.nFilterIndex = static_cast<DWORD>(request.filterIndex + 1);
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // The current folder stays as it was: the program's relative names
    // keep their meaning.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (request.fileMustExist) {
      dialog.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    }
    if (request.readOnly) {
      dialog.Flags |= OFN_READONLY;
    }
    if (request.multiSelect) {
      dialog.Flags |= OFN_ALLOWMULTISELECT;
    }
    if (GetOpenFileNameW(&dialog) == 0) {
      return std::nullopt;
    }
    OpenFileChoice choice;
    choice.files = chosenPaths(file);
    choice.filterIndex = dialog.nFilterIndex > 0 ? dialog.nFilterIndex - 1 : 0;
    if (choice.files.empty()) {
      return std::nullopt;
    }
    return choice;
  }

  bool showMessageBox(const MessageBoxRequest& request) override {
    const std::wstring caption = wideText(request.caption);
    const std::wstring file = wideText(request.file);
    const std::wstring text = wideText(request.text);
    const std::wstring proceed = wideText(request.proceedCaption);
    const bool warning = request.kind == MessageBoxKind::warning;
    if (const TaskDialogCall show = taskDialog()) {
      // The file it speaks of is the box's main line; the message follows.
      TASKDIALOGCONFIG box{};
      box.cbSize = sizeof(box);
      box.hwndParent = ownerWindow();
      box.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
      box.pszWindowTitle = caption.c_str();
      box.pszMainInstruction = file.empty() ? nullptr : file.c_str();
      box.pszContent = text.c_str();
      box.pszMainIcon = warning                                   ? TD_WARNING_ICON
                        : request.kind == MessageBoxKind::error ? TD_ERROR_ICON
                                                                : TD_INFORMATION_ICON;
      const TASKDIALOG_BUTTON proceedButtons[] = {{proceedButton, proceed.c_str()}};
      if (warning) {
        box.pButtons = proceedButtons;
        box.cButtons = 1;
        box.dwCommonButtons = TDCBF_CANCEL_BUTTON;
        box.nDefaultButton = proceedButton;
      } else {
        box.dwCommonButtons = TDCBF_OK_BUTTON;
      }
      int chosen = 0;
      if (SUCCEEDED(show(&box, &chosen, nullptr, nullptr))) {
        return warning && chosen == proceedButton;
      }
    }
    // The older message box: the file on the first line, OK for proceeding.
    std::wstring shown = file.empty() ? text : file + L"\n\n" + text;
    UINT style = request.kind == MessageBoxKind::error ? MB_OK | MB_ICONERROR
                                                       : MB_OK | MB_ICONINFORMATION;
    if (warning) {
      shown += L"\n\nOK: " + proceed;
      style = MB_OKCANCEL | MB_ICONWARNING;
    }
    return MessageBoxW(ownerWindow(), shown.c_str(), caption.c_str(), style) == IDOK && warning;
  }

  void beep() override { ::MessageBeep(MB_OK); }
};

} // namespace

std::wstring win32Filter(const std::vector<FileFilter>& filters) {
  std::wstring result;
  for (const FileFilter& filter : filters) {
    std::string patterns;
    for (const std::string& pattern : filter.patterns) {
      patterns += (patterns.empty() ? "" : ";") + pattern;
    }
    result += wideText(filter.description + " (" + patterns + ")");
    result += L'\0';
    result += wideText(patterns);
    result += L'\0';
  }
  if (!result.empty()) {
    result += L'\0';
  }
  return result;
}

Dialogs& platformDialogs() {
  static Win32Dialogs win32Dialogs;
  return win32Dialogs;
}

} // namespace toolkit
