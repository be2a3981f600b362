/*
 * Drives and reads the toolkit's controls from outside, through the Win32 handles under them, so
 * that a test sees what the system holds and not what the toolkit remembers. Reads ask the window
 * directly, mostly with sent messages that answer before they return. Actions are either sent, and
 * so done on return, or posted to the thread's queue, where they wait for processEvents. Most
 * actions here drain that queue themselves; queueClick and queueSpaceBar leave that to the caller.
 * PrivateSettings stands apart: it gives a test a registry key of its own for as long as the
 * object lives.
 */
#include "tests/support/Window_probe.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include "toolkit/Settings_store.h"
#include "toolkit/win32/Win32_toolkit.h"

namespace probe {

using toolkit::win32Window;

void click(const toolkit::TControl* control) {
  // A sent message reaches a disabled window too, unlike a user's mouse, so the check has to come
  // first.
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
  // IsWindowEnabled looks at one window's own flag, so a button in a disabled panel still counts
  // as enabled by itself; the walk up the parents finds the panel.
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
  // One unit more than the length, for the NUL that GetWindowTextW writes. "ab" has length 2,
  // takes a buffer of 3 and returns 2, and the resize drops the NUL again. The length asked for
  // may also exceed the real one, which the resize corrects.
  std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
  shown.resize(static_cast<std::size_t>(GetWindowTextW(window, shown.data(), length + 1)));
  return toolkit::utf8Text(shown);
}

Font font(const toolkit::TControl* control) {
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(win32Window(control), WM_GETFONT, 0, 0));
  // Stays zeroed when WM_GETFONT answers null, as a control in the system font does: the result is
  // then an empty name, height 0 and not bold.
  LOGFONTW description{};
  GetObjectW(handle, sizeof(description), &description);
  // A negative lfHeight measures the characters and a positive one the cell; the sign is dropped,
  // so -13 gives 13.
  return {toolkit::utf8Text(description.lfFaceName), std::abs(description.lfHeight),
          description.lfWeight >= FW_BOLD};
}

Colour colour(const toolkit::TControl* control) {
  // The colour the parent gives the control's text when it is drawn.
  const HWND window = win32Window(control);
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  // The parent sets the text colour in the device context it is handed, so a memory one serves and
  // nothing is drawn on the screen. The brush it returns is not needed.
  SendMessageW(GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(window));
  const COLORREF drawn = GetTextColor(dc);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return {GetRValue(drawn), GetGValue(drawn), GetBValue(drawn)};
}

void queueClick(const toolkit::TControl* control) {
  const HWND window = win32Window(control);
  // Posted, so nothing happens until the queue is processed, and enabled is not asked as it is in
  // click. Press and release share a point just inside the control's corner.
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
  // Runs until the queue is empty, including what the handlers post meanwhile, and returns without
  // waiting for more.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    toolkit::win32HandleMessage(message);
  }
}

void waitUntilShown(const toolkit::TControl* window) {
  processEvents();
  // Paints at once whatever part of the window is still marked for redrawing.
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

namespace {

// The most UTF-16 units of a list view's cell or heading read.
constexpr int longestCell = 256;
// How long a wait for what a test waits for lasts at most, and how long
// one wait for a message lasts before the condition is asked again.
constexpr auto patience = std::chrono::seconds(60);
// Short, because a condition may come true on another thread without any message to wake the wait.
constexpr DWORD messageWaitMs = 10;
// The lParam of a key's press and of its release: one press, and the
// release's bits of a key that was down and goes up.
constexpr LPARAM keyPressBits = 1;
// Bits 31 and 30 mark a key going up that was down before; the low 1 is the repeat count.
constexpr LPARAM keyReleaseBits = static_cast<LPARAM>(0xC0000001);

// The virtual key of a key.
WPARAM virtualKeyOf(toolkit::TKey key) {
  switch (key) {
  case toolkit::TKey::space:
    return VK_SPACE;
  case toolkit::TKey::enter:
    return VK_RETURN;
  case toolkit::TKey::left:
    return VK_LEFT;
  case toolkit::TKey::right:
    return VK_RIGHT;
  case toolkit::TKey::up:
    return VK_UP;
  case toolkit::TKey::down:
    return VK_DOWN;
  case toolkit::TKey::none:
    break;
  }
  return 0;
}

// The number of a list view's columns.
int columnCount(HWND list) {
  const auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  return static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
}

// The text of a spin edit's box: its frame's first child.
HWND spinBoxOf(const toolkit::TControl* box) {
  return FindWindowExW(win32Window(box), nullptr, L"EDIT", nullptr);
}

} // namespace

void closeWindow(const toolkit::TControl* window) {
  SendMessageW(win32Window(window), WM_CLOSE, 0, 0);
  processEvents();
}

std::vector<std::string> columns(const toolkit::TControl* list) {
  const HWND window = win32Window(list);
  std::vector<std::string> headings;
  for (int column = 0; column < columnCount(window); ++column) {
    std::array<wchar_t, longestCell> text{};
    LVCOLUMNW asked{};
    asked.mask = LVCF_TEXT;
    asked.pszText = text.data();
    // The count includes the closing NUL, so at most 255 units of a longer heading come back.
    asked.cchTextMax = longestCell;
    SendMessageW(window, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&asked));
    headings.push_back(toolkit::utf8Text(text.data()));
  }
  return headings;
}

std::vector<std::vector<std::string>> rows(const toolkit::TControl* list) {
  const HWND window = win32Window(list);
  std::vector<std::vector<std::string>> shown;
  const auto count = static_cast<int>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < columnCount(window); ++column) {
      std::array<wchar_t, longestCell> text{};
      LVITEMW asked{};
      // The row travels in wParam; the structure only names the column and the buffer.
      asked.iSubItem = column;
      asked.pszText = text.data();
      asked.cchTextMax = longestCell;
      SendMessageW(window, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&asked));
      cells.push_back(toolkit::utf8Text(text.data()));
    }
    shown.push_back(cells);
  }
  return shown;
}

int selectedRow(const toolkit::TControl* list) {
  // The search starts before the first row because of the -1; the answer is -1 when no row is
  // selected.
  return static_cast<int>(SendMessageW(win32Window(list), LVM_GETNEXTITEM,
                                       static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void doubleClickRow(const toolkit::TControl* list, int row) {
  const HWND window = win32Window(list);
  // A row scrolled out of view has its rectangle outside the window, so it is brought in before it
  // is measured.
  SendMessageW(window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  RECT bounds{};
  // On the way in, left says which part of the row to measure; the call then overwrites it with
  // the coordinate.
  bounds.left = LVIR_LABEL;
  SendMessageW(window, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
  const LPARAM centre = MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, centre);
  SendMessageW(window, WM_LBUTTONUP, 0, centre);
  processEvents();
}

int spinValue(const toolkit::TControl* box) {
  const HWND edit = spinBoxOf(box);
  std::array<wchar_t, longestCell> text{};
  GetWindowTextW(edit, text.data(), longestCell);
  // Text that does not begin with a number, an empty box included, reads as 0.
  return std::atoi(toolkit::utf8Text(text.data()).c_str());
}

void enterValue(const toolkit::TControl* box, int value) {
  SetWindowTextW(spinBoxOf(box), toolkit::wideText(std::to_string(value)).c_str());
  processEvents();
}

void pressKey(const toolkit::TControl* window, toolkit::TKey key) {
  const HWND form = win32Window(window);
  HWND target = GetFocus();
  // Keys go to the focused control if it lies in this window; otherwise, or with no focus, to the
  // window itself.
  if (target == nullptr || GetAncestor(target, GA_ROOT) != form) {
    target = form;
  }
  const WPARAM virtualKey = virtualKeyOf(key);
  PostMessageW(target, WM_KEYDOWN, virtualKey, keyPressBits);
  PostMessageW(target, WM_KEYUP, virtualKey, keyReleaseBits);
  processEvents();
}

void focus(const toolkit::TControl* control) {
  HWND window = win32Window(control);
  if (const HWND edit = FindWindowExW(window, nullptr, L"EDIT", nullptr); edit != nullptr) {
    window = edit;
  }
  SetForegroundWindow(GetAncestor(window, GA_ROOT));
  SetFocus(window);
  processEvents();
}

bool running(const toolkit::TTimer* timer) { return toolkit::win32TimerId(timer) != 0; }

void tick(const toolkit::TTimer* timer) {
  if (running(timer)) {
    // Delivers the timer's message directly, so a test need not wait for the interval; a stopped
    // timer gets none.
    SendMessageW(toolkit::win32TimerWindow(), WM_TIMER, toolkit::win32TimerId(timer), 0);
  }
}

bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The condition is asked before the deadline, so it is tried at least once and one that already
  // holds returns without waiting.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, messageWaitMs, QS_ALLINPUT);
    processEvents();
  }
  return true;
}

void dropFiles(const toolkit::TControl* window, const std::vector<std::string>& files) {
  // A drop is a DROPFILES header and the names, each ending in a NUL, with
  // one more NUL after the last, in memory the receiver frees (DragFinish).
  std::wstring names;
  for (const std::string& file : files) {
    names += toolkit::wideText(file);
    names += L'\0';
  }
  // For "a" and "bc" the text is a, NUL, b, c, NUL, NUL: 6 units, or 12 bytes after the header.
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The offset of the names from the start of the block, not a pointer.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  // The block belongs to the receiver from here on, so it is not freed here.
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
  // Process 4321's first store ends in 4321-1, its second in 4321-2, so test programs running side
  // by side do not share a key.
  place = std::string(testSettingsKey) + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++storesMade);
  // Process numbers come round again, so a key left by a run that ended early could bear this
  // name.
  RegDeleteTreeW(HKEY_CURRENT_USER, toolkit::wideText(place).c_str());
  toolkit::setSettingsRoot(place);
}

PrivateSettings::~PrivateSettings() {
  // The root is changed before the tree goes. It is not set back to an earlier one, so keep one
  // such object alive at a time.
  toolkit::setSettingsRoot({});
  RegDeleteTreeW(HKEY_CURRENT_USER, toolkit::wideText(place).c_str());
}

} // namespace probe
