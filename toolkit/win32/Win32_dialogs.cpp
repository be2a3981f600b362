// The Win32 backend's dialogs, message boxes and beep: GetOpenFileNameW,
// MessageBoxW and MessageBeep.

#include "toolkit/win32/Win32_toolkit.h"

#include <commdlg.h>

namespace toolkit {

namespace {

// The longest path the open dialog returns, in UTF-16 units.
constexpr std::size_t longestPath = 32768;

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
  std::optional<std::string> openFile(const OpenFileRequest& request) override {
    const std::wstring filter = win32Filter(request.filters);
    const std::wstring title = wideText(request.title);
    std::wstring file(longestPath, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ownerWindow();
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // The current folder stays as it was: the program's relative names
    // keep their meaning.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (request.fileMustExist) {
      dialog.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    }
    if (request.readOnly) {
      dialog.Flags |= OFN_READONLY;
    }
    if (GetOpenFileNameW(&dialog) == 0) {
      return std::nullopt;
    }
    file.resize(file.find(L'\0'));
    return utf8Text(file);
  }

  void showMessageBox(MessageBoxKind kind, const std::string& caption,
                      const std::string& text) override {
    const UINT icon = kind == MessageBoxKind::error ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxW(ownerWindow(), wideText(text).c_str(), wideText(caption).c_str(), MB_OK | icon);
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
