#include "tests/support/Window_probe.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include <shlobj.h>

#include "toolkit/Settings_store.h"
#include "toolkit/win32/Win32_toolkit.h"

namespace probe {

using toolkit::win32Window;

void click(const toolkit::TControl* control) {
  if (enabled(control)) {
    SendMessageW(win32Window(control), BM_CLICK, 0, 0);
  }
}

bool checked(const toolkit::TControl* control) {
  return SendMessageW(win32Window(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool visible(const toolkit::TControl* control) {
  return IsWindowVisible(win32Window(control)) != 0;
}

bool enabled(const toolkit::TControl* control) {
  for (HWND window = win32Window(control); window != nullptr; window = GetParent(window)) {
    if (IsWindowEnabled(window) == 0) {
      return false;
    }
  }
  return true;
}

Pair position(const toolkit::TControl* control) {
  const RECT place = toolkit::win32Place(win32Window(control));
  return {place.left, place.top};
}

Pair size(const toolkit::TControl* control) {
  const RECT place = toolkit::win32Place(win32Window(control));
  return {place.right - place.left, place.bottom - place.top};
}

std::string text(const toolkit::TControl* control) {
  const HWND window = win32Window(control);
  const int length = GetWindowTextLengthW(window);
  std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
  shown.resize(static_cast<std::size_t>(GetWindowTextW(window, shown.data(), length + 1)));
  return toolkit::utf8Text(shown);
}

Font font(const toolkit::TControl* control) {
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(win32Window(control), WM_GETFONT, 0, 0));
  LOGFONTW description{};
  GetObjectW(handle, sizeof(description), &description);
  return {toolkit::utf8Text(description.lfFaceName), std::abs(description.lfHeight),
          description.lfWeight >= FW_BOLD};
}

Colour colour(const toolkit::TControl* control) {
  // The colour the parent gives the control's text when it is drawn.
  const HWND window = win32Window(control);
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  SendMessageW(GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(window));
  const COLORREF drawn = GetTextColor(dc);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return {GetRValue(drawn), GetGValue(drawn), GetBValue(drawn)};
}

void queueClick(const toolkit::TControl* control) {
  const HWND window = win32Window(control);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
}

void queueSpaceBar(const toolkit::TControl* control) {
  const HWND window = win32Window(control);
  PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageW(window, WM_KEYUP, VK_SPACE, 0);
}

void processEvents() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void waitUntilShown(const toolkit::TControl* window) {
  processEvents();
  UpdateWindow(win32Window(window));
}

Frame frame(const toolkit::TControl* window) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(win32Window(window), GWL_STYLE));
  const auto has = [style](DWORD bit) { return (style & bit) != 0; };
  return {has(WS_SYSMENU), has(WS_MINIMIZEBOX), has(WS_MAXIMIZEBOX), has(WS_THICKFRAME)};
}

std::string faceFor(const toolkit::TFont& font) {
  return toolkit::utf8Text(toolkit::win32FaceName(font));
}

void dropFiles(const toolkit::TControl* window, const std::vector<std::string>& files) {
  // A drop is a DROPFILES header and the names, each ending in a NUL, with
  // one more NUL after the last, in memory the receiver frees (DragFinish).
  std::wstring names;
  for (const std::string& file : files) {
    names += toolkit::wideText(file);
    names += L'\0';
  }
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  PostMessageW(win32Window(window), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  processEvents();
}

namespace {

// The key under HKEY_CURRENT_USER that holds the tests' private settings.
constexpr const char* testSettingsKey = "Software\\SinuvaneTests";
// Stores made by this process so far.
std::atomic<int> storesMade{0};

} // namespace

PrivateSettings::PrivateSettings() {
  place = std::string(testSettingsKey) + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++storesMade);
  RegDeleteTreeW(HKEY_CURRENT_USER, toolkit::wideText(place).c_str());
  toolkit::setSettingsRoot(place);
}

PrivateSettings::~PrivateSettings() {
  toolkit::setSettingsRoot({});
  RegDeleteTreeW(HKEY_CURRENT_USER, toolkit::wideText(place).c_str());
}

} // namespace probe
