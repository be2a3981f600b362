// The Win32 backend of the window layer: the members of Toolkit.h that need
// the platform, over the classic Win32 controls (BUTTON, STATIC,
// msctls_progress32) and a message loop of its own.

#include "toolkit/win32/Win32_toolkit.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <array>
#include <optional>
#include <string>

#include <commctrl.h>
#include <shellapi.h>

#include "toolkit/Dialogs.h"
#include "toolkit/Native.h"

namespace toolkit {

// A window of Win32, and what the backend keeps beside it.
struct NativeControl {
  HWND window = nullptr;       // the control's window
  TControl* control = nullptr; // the control it shows
  HFONT ownFont = nullptr;     // the font made for the control; nullptr: none of its own
  COLORREF textColour = 0;     // the colour of its text
  std::string caption;         // a panel's centred text
  bool isButton = false;       // a push button: its clicks run OnClick
  bool isCheckBox = false;     // a check box: its clicks run OnClick
  bool isListView = false;     // a list view: its double clicks run OnDblClick
  HWND edit = nullptr;         // a spin edit's box of text, inside window
  HWND arrows = nullptr;       // a spin edit's up-down arrows, inside window
  int shownValue = 0;          // a spin edit's value, as last typed or set
  bool quiet = false;          // a spin edit's text is being set: no OnChange
};

namespace {

// The window classes of the form, of the panel, of the spin edit's frame
// around its box and arrows, and of the window whose messages run the
// timers.
constexpr const wchar_t* formClass = L"SinuvaneForm";
constexpr const wchar_t* panelClass = L"SinuvanePanel";
constexpr const wchar_t* spinClass = L"SinuvaneSpin";
constexpr const wchar_t* timerClass = L"SinuvaneTimers";
// The longest window class name compared, with its NUL.
constexpr int classNameRoom = 32;
// The property of a form's or a panel's window that holds its font.
constexpr const wchar_t* fontProperty = L"SinuvaneFont";
// Posted to the main form: run the queued calls.
constexpr UINT runQueuedMessage = WM_APP + 1;
// Posted to the main form: a stop from outside (Ctrl-C, a closed console).
constexpr UINT stopMessage = WM_APP + 2;
// Styles of the form's window beside its title bar buttons.
constexpr DWORD formBaseStyle = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
// Extended style of windows whose children take part in tabbing.
constexpr DWORD containerExStyle = WS_EX_CONTROLPARENT;
// Font weights.
constexpr int normalWeight = FW_NORMAL;
constexpr int boldWeight = FW_BOLD;
// The height of "MS Sans Serif" 8 point, the one size drawn in that face.
constexpr int bitmapFaceHeight = -11;
// Pure red.
constexpr COLORREF red = RGB(255, 0, 0);
// The index of DragQueryFileW that asks for the number of files dropped.
constexpr UINT allDroppedFiles = 0xFFFFFFFF;

// The calls Queue was given that have not run yet.
std::deque<std::function<void()>> queuedCalls;
// True once Initialize has registered the classes.
bool initialized = false;

// The NativeControl of a window of the layer; nullptr for any other.
NativeControl* nativeOf(HWND window) {
  if (window == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<NativeControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window of parent, or nullptr.
HWND parentWindow(const TWinControl* parent) {
  return parent != nullptr ? win32Window(parent) : nullptr;
}

// The colour of color on this desktop.
COLORREF colourOf(TColor color) {
  switch (color) {
  case clBtnFace:
    return GetSysColor(COLOR_BTNFACE);
  case clWindowText:
    return GetSysColor(COLOR_WINDOWTEXT);
  case clRed:
    return red;
  }
  return GetSysColor(COLOR_WINDOWTEXT);
}

// A new child window of class className inside parent, shown, with the
// font of the parent.
NativeControl* makeChild(const wchar_t* className, DWORD style, DWORD exStyle,
                         const TWinControl* parent) {
  auto* native = new NativeControl;
  const HWND parentHandle = parentWindow(parent);
  native->window = CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                                   0, parentHandle, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(native->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native));
  if (parentHandle != nullptr) {
    SendMessageW(native->window, WM_SETFONT,
                 static_cast<WPARAM>(SendMessageW(parentHandle, WM_GETFONT, 0, 0)), FALSE);
  }
  native->textColour = colourOf(clWindowText);
  return native;
}

// Sets a window's text from UTF-8.
void setWindowText(HWND window, const std::string& text) {
  SetWindowTextW(window, wideText(text).c_str());
}

// A window's text as UTF-8.
std::string windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return utf8Text(text);
}

// Sets or clears one bit of a window's style.
void setStyleBit(HWND window, DWORD bit, bool on) {
  auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  style = on ? (style | bit) : (style & ~bit);
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(style));
}

// Whether window and every window it sits in take input.
bool enabledWithParents(HWND window) {
  for (HWND at = window; at != nullptr; at = GetParent(at)) {
    if (IsWindowEnabled(at) == 0) {
      return false;
    }
  }
  return true;
}

// The outer size of a form window whose client area is width x height.
SIZE outerSize(HWND window, int width, int height) {
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// Runs OnClick of the button or check box that native shows; an exception
// goes to the application's handler.
void runClick(NativeControl* native) {
  if (native->isButton) {
    auto* button = static_cast<TButton*>(native->control);
    runEventHandler(button->OnClick, button);
  } else if (native->isCheckBox) {
    auto* box = static_cast<TCheckBox*>(native->control);
    runEventHandler(box->OnClick, box);
  }
}

// The files of a drop, as UTF-8 paths in the drop's order; frees the drop.
std::vector<std::string> takeDroppedFiles(HDROP drop) {
  std::vector<std::string> files;
  const UINT count = DragQueryFileW(drop, allDroppedFiles, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    const UINT length = DragQueryFileW(drop, index, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    name.resize(DragQueryFileW(drop, index, name.data(), length + 1));
    files.push_back(utf8Text(name));
  }
  DragFinish(drop);
  return files;
}

// What a form and a panel do for their children: they keep the font the
// children are made with, a click of a button runs its OnClick, and each
// text gets its control's colour on the face colour.
// Returns whether the message was handled, with its result.
bool handleChildMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
  case WM_SETFONT:
    // Kept for the children made later and for a panel's caption.
    SetPropW(window, fontProperty, reinterpret_cast<HANDLE>(wParam));
    result = 0;
    return true;
  case WM_GETFONT:
    result = reinterpret_cast<LRESULT>(GetPropW(window, fontProperty));
    return true;
  case WM_COMMAND: {
    NativeControl* child = nativeOf(reinterpret_cast<HWND>(lParam));
    if (HIWORD(wParam) == BN_CLICKED && child != nullptr &&
        (child->isButton || child->isCheckBox)) {
      runClick(child);
      result = 0;
      return true;
    }
    return false;
  }
  case WM_NOTIFY: {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    NativeControl* child = nativeOf(header->hwndFrom);
    if (child != nullptr && child->isListView && header->code == NM_DBLCLK) {
      const int row = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
      static_cast<TListView*>(child->control)->DblClickRow(row);
      result = 0;
      return true;
    }
    return false;
  }
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN: {
    NativeControl* child = nativeOf(reinterpret_cast<HWND>(lParam));
    if (child == nullptr) {
      return false;
    }
    const auto dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, child->textColour);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return true;
  }
  default:
    return false;
  }
}

LRESULT CALLBACK formProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (handleChildMessage(window, message, wParam, lParam, result)) {
    return result;
  }
  NativeControl* native = nativeOf(window);
  auto* form = native != nullptr ? static_cast<TForm*>(native->control) : nullptr;
  switch (message) {
  case WM_CLOSE:
    // The window goes when the form does; closing hides it, and closing the
    // main form ends the application.
    ShowWindow(window, SW_HIDE);
    if (form != nullptr) {
      form->Closed();
      if (Application->MainForm() == form) {
        Application->Terminate();
      }
    }
    return 0;
  case WM_GETMINMAXINFO:
    if (form != nullptr) {
      const TSizeConstraints& limits = form->Constraints();
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (limits.MinWidth > 0 || limits.MinHeight > 0) {
        const SIZE least = outerSize(window, limits.MinWidth, limits.MinHeight);
        info->ptMinTrackSize = POINT{least.cx, least.cy};
      }
      if (limits.MaxWidth > 0 && limits.MaxHeight > 0) {
        const SIZE most = outerSize(window, limits.MaxWidth, limits.MaxHeight);
        info->ptMaxTrackSize = POINT{most.cx, most.cy};
      }
    }
    return 0;
  case WM_ERASEBKGND:
    if (form != nullptr) {
      RECT area{};
      GetClientRect(window, &area);
      const HBRUSH brush = CreateSolidBrush(colourOf(form->Color()));
      FillRect(reinterpret_cast<HDC>(wParam), &area, brush);
      DeleteObject(brush);
      return 1;
    }
    break;
  case WM_ACTIVATE:
    // A window that comes back to the front gives the focus back.
    if (LOWORD(wParam) != WA_INACTIVE && form != nullptr && form->ActiveControl() != nullptr &&
        IsWindowEnabled(window) != 0) {
      SetFocus(win32Window(form->ActiveControl()));
      return 0;
    }
    break;
  case runQueuedMessage:
    while (!queuedCalls.empty()) {
      const std::function<void()> call = std::move(queuedCalls.front());
      queuedCalls.pop_front();
      try {
        call();
      } catch (...) {
        Application->HandleException(nullptr);
      }
    }
    return 0;
  case stopMessage:
    Application->Terminate();
    return 0;
  case WM_DROPFILES: {
    const std::vector<std::string> files = takeDroppedFiles(reinterpret_cast<HDROP>(wParam));
    if (form != nullptr && IsWindowEnabled(window) != 0) {
      form->DropFiles(files);
    }
    return 0;
  }
  default:
    break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK panelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (handleChildMessage(window, message, wParam, lParam, result)) {
    return result;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    RECT area{};
    GetClientRect(window, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    // The default bevel of a panel: raised, one pixel.
    DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
    if (const NativeControl* native = nativeOf(window);
        native != nullptr && !native->caption.empty()) {
      const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
      const HGDIOBJ previous = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, native->textColour);
      std::wstring text = wideText(native->caption);
      DrawTextW(dc, text.data(), static_cast<int>(text.size()), &area,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, previous);
    }
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The number a spin edit's text says, when it is one between its limits.
std::optional<int> typedValue(const NativeControl& native, const TSpinEdit& box) {
  const std::string text = utf8Text([&] {
    const int length = GetWindowTextLengthW(native.edit);
    std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
    typed.resize(static_cast<std::size_t>(
        std::max(GetWindowTextW(native.edit, typed.data(), length + 1), 0)));
    return typed;
  }());
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() ||
      value < box.MinValue() || value > box.MaxValue()) {
    return std::nullopt;
  }
  return value;
}

// The frame of a spin edit: it holds the box of text and the arrows beside
// it, gives the box the focus and the font, and tells the spin edit when
// the user has changed its number.
LRESULT CALLBACK spinProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (message != WM_COMMAND && handleChildMessage(window, message, wParam, lParam, result)) {
    if (message == WM_SETFONT) {
      if (const NativeControl* native = nativeOf(window); native != nullptr) {
        SendMessageW(native->edit, WM_SETFONT, wParam, lParam);
      }
    }
    return result;
  }
  NativeControl* native = nativeOf(window);
  switch (message) {
  case WM_SIZE:
    if (native != nullptr) {
      const int width = LOWORD(lParam);
      const int height = HIWORD(lParam);
      const int arrowsWidth = std::min(GetSystemMetrics(SM_CXVSCROLL), width);
      MoveWindow(native->edit, 0, 0, width - arrowsWidth, height, TRUE);
      MoveWindow(native->arrows, width - arrowsWidth, 0, arrowsWidth, height, TRUE);
    }
    return 0;
  case WM_SETFOCUS:
    if (native != nullptr) {
      SetFocus(native->edit);
    }
    return 0;
  case WM_COMMAND:
    if (native != nullptr && reinterpret_cast<HWND>(lParam) == native->edit &&
        HIWORD(wParam) == EN_CHANGE && !native->quiet) {
      auto* box = static_cast<TSpinEdit*>(native->control);
      if (const std::optional<int> value = typedValue(*native, *box);
          value && *value != native->shownValue) {
        native->shownValue = *value;
        runEventHandler(box->OnChange, box);
      }
    }
    return 0;
  default:
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The timers that run, by the id of their WM_TIMER messages. A message of
// a timer stopped since it was posted finds none.
std::map<UINT_PTR, TTimer*> runningTimers;
// The id of the next timer started.
UINT_PTR nextTimerId = 1;
// The window whose WM_TIMER messages run the timers.
HWND timerWindow = nullptr;

LRESULT CALLBACK timerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    if (const auto found = runningTimers.find(wParam); found != runningTimers.end()) {
      runEventHandler(found->second->OnTimer, found->second);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the form's and the panel's window classes, once.
void registerClasses() {
  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.lpfnWndProc = formProcedure;
  form.hInstance = GetModuleHandleW(nullptr);
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = formClass;
  RegisterClassExW(&form);
  WNDCLASSEXW panel = form;
  panel.lpfnWndProc = panelProcedure;
  panel.hIcon = nullptr;
  panel.lpszClassName = panelClass;
  RegisterClassExW(&panel);
  WNDCLASSEXW spin = panel;
  spin.lpfnWndProc = spinProcedure;
  spin.lpszClassName = spinClass;
  RegisterClassExW(&spin);
  WNDCLASSEXW timers{};
  timers.cbSize = sizeof(timers);
  timers.lpfnWndProc = timerProcedure;
  timers.hInstance = GetModuleHandleW(nullptr);
  timers.lpszClassName = timerClass;
  RegisterClassExW(&timers);
  timerWindow = CreateWindowExW(0, timerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
}

// The form whose window is window, or nullptr for any other window.
TForm* formOfWindow(HWND window) {
  std::array<wchar_t, classNameRoom> name{};
  if (window == nullptr || GetClassNameW(window, name.data(), classNameRoom) == 0 ||
      std::wstring(name.data()) != formClass) {
    return nullptr;
  }
  const NativeControl* native = nativeOf(window);
  return native != nullptr ? static_cast<TForm*>(native->control) : nullptr;
}

// The key of TKey that a virtual key is; TKey::none for any other.
TKey keyOf(WPARAM virtualKey) {
  switch (virtualKey) {
  case VK_SPACE:
    return TKey::space;
  case VK_RETURN:
    return TKey::enter;
  case VK_LEFT:
    return TKey::left;
  case VK_RIGHT:
    return TKey::right;
  case VK_UP:
    return TKey::up;
  case VK_DOWN:
    return TKey::down;
  default:
    return TKey::none;
  }
}

// The keys a form's key preview took, while they are down: their release
// is taken too, so that a button with the focus is not clicked by it.
std::set<WPARAM> keysTaken;

// Shows form a key message of its window first; returns whether the form
// took it.
bool previewKey(TForm& form, const MSG& message) {
  const TKey key = keyOf(message.wParam);
  if (key == TKey::none) {
    return false;
  }
  if (message.message == WM_KEYUP) {
    return keysTaken.erase(message.wParam) != 0;
  }
  if (form.KeyDown(key)) {
    keysTaken.insert(message.wParam);
    return true;
  }
  return false;
}

// The message loop's window for a stop from outside, or nullptr.
HWND stopTarget = nullptr;

// Runs on a thread of its own for Ctrl-C, Ctrl-Break, a closed console, a
// logoff or a shutdown: ends the event loop as Terminate does, so that the
// program quits cleanly.
BOOL WINAPI onConsoleStop(DWORD /*event*/) {
  if (stopTarget == nullptr) {
    return FALSE;
  }
  PostMessageW(stopTarget, stopMessage, 0, 0);
  return TRUE;
}

} // namespace

// ---- text

std::wstring wideText(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string utf8Text(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

// ---- the backend's side of a control

HWND win32Window(const TControl* control) { return control->native()->window; }

void destroyNative(NativeControl* native) noexcept {
  if (native == nullptr) {
    return;
  }
  if (native->edit != nullptr && IsWindow(native->edit) != 0) {
    SetWindowLongPtrW(native->edit, GWLP_USERDATA, 0);
  }
  if (native->window != nullptr && IsWindow(native->window) != 0) {
    SetWindowLongPtrW(native->window, GWLP_USERDATA, 0);
    RemovePropW(native->window, fontProperty);
    DestroyWindow(native->window);
  }
  if (native->ownFont != nullptr) {
    DeleteObject(native->ownFont);
  }
  delete native;
}

// ---- fonts

std::wstring win32FaceName(const TFont& font) {
  if (font.Name == "MS Sans Serif" && (font.Bold || font.Height != bitmapFaceHeight)) {
    return L"Microsoft Sans Serif";
  }
  return wideText(font.Name);
}

// ---- TControl

void TControl::setName(const std::string& newName) { TComponent::setName(newName); }

void TControl::setBounds(int left, int top, int width, int height) {
  const HWND window = native()->window;
  if (GetParent(window) == nullptr) {
    // A form's bounds are its client area's size, at its frame's position.
    const SIZE outer = outerSize(window, width, height);
    SetWindowPos(window, nullptr, left, top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  MoveWindow(window, left, top, width, height, TRUE);
}

RECT win32Place(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const HWND parent = GetParent(window);
  if (parent == nullptr) {
    RECT client{};
    GetClientRect(window, &client);
    return RECT{frame.left, frame.top, frame.left + client.right, frame.top + client.bottom};
  }
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&frame), 2);
  return frame;
}

int TControl::Left() const { return win32Place(native()->window).left; }
int TControl::Top() const { return win32Place(native()->window).top; }
int TControl::Width() const {
  const RECT place = win32Place(native()->window);
  return place.right - place.left;
}
int TControl::Height() const {
  const RECT place = win32Place(native()->window);
  return place.bottom - place.top;
}

void TControl::setVisible(bool shown) {
  visible = shown;
  ShowWindow(native()->window, shown ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Visible() const { return visible; }

void TControl::setEnabled(bool enabled) {
  const BOOL taking = enabled ? TRUE : FALSE;
  EnableWindow(native()->window, taking);
  // A spin edit's box and arrows look as their frame does.
  for (const HWND inner : {native()->edit, native()->arrows}) {
    if (inner != nullptr) {
      EnableWindow(inner, taking);
    }
  }
}

bool TControl::Enabled() const { return IsWindowEnabled(native()->window) != 0; }

void TControl::setFont(const TFont& newFont) {
  font = newFont;
  NativeControl* control = native();
  const std::wstring face = win32FaceName(font);
  const HFONT made =
      CreateFontW(font.Height, 0, 0, 0, font.Bold ? boldWeight : normalWeight, FALSE, FALSE, FALSE,
                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH | FF_SWISS, face.c_str());
  SendMessageW(control->window, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (control->ownFont != nullptr) {
    DeleteObject(control->ownFont);
  }
  control->ownFont = made;
  control->textColour = colourOf(font.Color);
  InvalidateRect(control->window, nullptr, TRUE);
}

void TControl::Repaint() {
  RedrawWindow(native()->window, nullptr, nullptr,
               RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// ---- TWinControl

void TWinControl::applyTabChain() {
  // The dialog manager tabs through siblings in their stacking order and
  // into the children of a WS_EX_CONTROLPARENT window: each parent's list
  // becomes its children's stacking order.
  HWND previous = HWND_TOP;
  for (const TWinControl* child : tabList) {
    SetWindowPos(win32Window(child), previous, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = win32Window(child);
  }
  for (TWinControl* child : tabList) {
    child->applyTabChain();
  }
}

// ---- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr, new NativeControl) {
  if (!initialized) {
    Application->Initialize();
  }
  NativeControl* form = native();
  form->control = this;
  form->window = CreateWindowExW(containerExStyle, formClass, L"", formBaseStyle, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(form->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  setBorderIcons(borderIcons);
  setColor(color);
  setFont(TFont{});
}

TForm::~TForm() { destroyComponents(); }

void TForm::setCaption(const std::string& caption) { setWindowText(native()->window, caption); }

std::string TForm::Caption() const { return windowText(native()->window); }

void TForm::setConstraints(const TSizeConstraints& limits) {
  constraints = limits;
  // A form whose limits fix its size has no sizing border.
  setBorderIcons(borderIcons);
}

void TForm::setBorderIcons(const TBorderIcons& icons) {
  borderIcons = icons;
  const HWND window = native()->window;
  RECT client{};
  GetClientRect(window, &client);
  DWORD style = formBaseStyle | (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE);
  if (icons.count(biSystemMenu) != 0) {
    style |= WS_SYSMENU;
  }
  if (icons.count(biMinimize) != 0) {
    style |= WS_MINIMIZEBOX;
  }
  if (icons.count(biMaximize) != 0) {
    style |= WS_MAXIMIZEBOX;
  }
  const bool fixedSize = constraints.MinWidth > 0 && constraints.MinWidth == constraints.MaxWidth &&
                         constraints.MinHeight > 0 &&
                         constraints.MinHeight == constraints.MaxHeight;
  if (!fixedSize) {
    style |= WS_THICKFRAME;
  }
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(style));
  // The client area keeps its size under the new frame.
  const SIZE outer = outerSize(window, client.right, client.bottom);
  SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::setColor(TColor newColor) {
  color = newColor;
  InvalidateRect(native()->window, nullptr, TRUE);
}

void TForm::setEnabled(bool enabled) {
  const HWND window = native()->window;
  if (!enabled) {
    // Disabling takes the focus away; it comes back to the same control.
    if (TWinControl* focused = findControl(nativeOf(GetFocus()))) {
      activeControl = focused;
    }
    focusPending = activeControl != nullptr;
  } else if (!Enabled()) {
    dropInputWhileDisabled();
  }
  EnableWindow(window, enabled ? TRUE : FALSE);
  if (enabled && focusPending && activeControl != nullptr) {
    SetFocus(win32Window(activeControl));
    focusPending = !enabledWithParents(win32Window(activeControl));
  }
}

void TForm::dropInputWhileDisabled() {
  // While the form converts, no message is taken from the queue: every key
  // press and click made meanwhile waits there, and would act once the
  // form takes input again. They are taken out unread.
  // Clicks on the frame (the close button among them) are dropped too.
  MSG message{};
  while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) != 0 ||
         PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) != 0 ||
         PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE) != 0) {
  }
}

void TForm::setVisible(bool shown) {
  if (shown) {
    Show();
  } else {
    ShowWindow(native()->window, SW_HIDE);
  }
}

bool TForm::Visible() const { return IsWindowVisible(native()->window) != 0; }

void TForm::setActiveControl(TWinControl* control) {
  activeControl = control;
  focusPending = false;
  if (control == nullptr) {
    return;
  }
  // A disabled control (or one in a disabled form) cannot take the focus;
  // it gets it when the form is enabled again.
  if (enabledWithParents(win32Window(control))) {
    SetFocus(win32Window(control));
  } else {
    focusPending = true;
  }
}

TWinControl* TForm::ActiveControl() const {
  if (TWinControl* focused = findControl(nativeOf(GetFocus()))) {
    return focused;
  }
  return activeControl;
}

void TForm::Show() {
  applyTabChain();
  const HWND window = native()->window;
  if (position == poScreenCenter) {
    centreOnScreen();
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetForegroundWindow(window);
  if (activeControl != nullptr && enabledWithParents(win32Window(activeControl))) {
    SetFocus(win32Window(activeControl));
  }
}

void TForm::centreOnScreen() {
  const HWND window = native()->window;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Close() { SendMessageW(native()->window, WM_CLOSE, 0, 0); }

void TForm::setAcceptDroppedFiles(bool accept) {
  DragAcceptFiles(native()->window, accept ? TRUE : FALSE);
}

// ---- TButton

TButton::TButton(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, makeChild(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, parent)) {
  native()->control = this;
  native()->isButton = true;
}

void TButton::setCaption(const std::string& caption) { setWindowText(native()->window, caption); }

std::string TButton::Caption() const { return windowText(native()->window); }

void TButton::Click() {
  if (enabledWithParents(native()->window)) {
    runClick(native());
  }
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, makeChild(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, parent)) {
  native()->control = this;
  native()->isCheckBox = true;
}

void TCheckBox::setCaption(const std::string& caption) { setWindowText(native()->window, caption); }

std::string TCheckBox::Caption() const { return windowText(native()->window); }

void TCheckBox::setChecked(bool checked) {
  SendMessageW(native()->window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const {
  return SendMessageW(native()->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- TPanel

TPanel::TPanel(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, makeChild(panelClass, WS_CLIPCHILDREN, containerExStyle, parent)) {
  native()->control = this;
}

void TPanel::setCaption(const std::string& caption) {
  native()->caption = caption;
  setWindowText(native()->window, caption);
  InvalidateRect(native()->window, nullptr, TRUE);
}

std::string TPanel::Caption() const { return native()->caption; }

// ---- TLabel

TLabel::TLabel(TComponent* owner, TWinControl* parent)
    : TControl(owner, parent, makeChild(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, parent)) {
  native()->control = this;
}

void TLabel::setCaption(const std::string& caption) { setWindowText(native()->window, caption); }

std::string TLabel::Caption() const { return windowText(native()->window); }

void TLabel::setPathEllipsis(bool ellipsis) {
  setStyleBit(native()->window, SS_PATHELLIPSIS, ellipsis);
  InvalidateRect(native()->window, nullptr, TRUE);
}

bool TLabel::PathEllipsis() const {
  return (GetWindowLongPtrW(native()->window, GWL_STYLE) & SS_PATHELLIPSIS) != 0;
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, makeChild(PROGRESS_CLASSW, 0, 0, parent)) {
  native()->control = this;
  apply();
}

void TProgressBar::apply() {
  current = std::clamp(current, minimum, maximum);
  const HWND window = native()->window;
  setStyleBit(window, PBS_SMOOTH, smoothBar);
  SendMessageW(window, PBM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
  SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(current), 0);
}

// ---- TSpinEdit

TSpinEdit::TSpinEdit(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, makeChild(spinClass, WS_CLIPCHILDREN, containerExStyle, parent)) {
  NativeControl* spin = native();
  spin->control = this;
  spin->edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 0,
                               0, 0, 0, spin->window, nullptr, GetModuleHandleW(nullptr), nullptr);
  // The box leads back to the spin edit: the form finds it with the focus.
  SetWindowLongPtrW(spin->edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(spin));
  spin->arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                 WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS |
                                     UDS_NOTHOUSANDS,
                                 0, 0, 0, 0, spin->window, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
  SendMessageW(spin->arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(spin->edit), 0);
  SendMessageW(spin->edit, WM_SETFONT,
               static_cast<WPARAM>(SendMessageW(spin->window, WM_GETFONT, 0, 0)), FALSE);
  apply(minimum);
}

void TSpinEdit::apply(int value) {
  NativeControl* spin = native();
  spin->quiet = true;
  SendMessageW(spin->arrows, UDM_SETRANGE32, static_cast<WPARAM>(minimum),
               static_cast<LPARAM>(maximum));
  SendMessageW(spin->arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
  setWindowText(spin->edit, std::to_string(value));
  spin->quiet = false;
  spin->shownValue = value;
}

int TSpinEdit::Value() const { return std::clamp(native()->shownValue, minimum, maximum); }

// ---- TListView

TListView::TListView(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent,
                  makeChild(WC_LISTVIEWW,
                            WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                LVS_NOSORTHEADER,
                            WS_EX_CLIENTEDGE, parent)) {
  native()->control = this;
  native()->isListView = true;
  SendMessageW(native()->window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
               LVS_EX_FULLROWSELECT);
}

void TListView::setColumns(const std::vector<TListColumn>& columns) {
  const HWND list = native()->window;
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0) != 0) {
  }
  for (std::size_t index = 0; index < columns.size(); ++index) {
    std::wstring heading = wideText(columns[index].caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = columns[index].width;
    column.pszText = heading.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
  }
}

void TListView::setRows(const std::vector<std::vector<std::string>>& rows) {
  const HWND list = native()->window;
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t cell = 0; cell < rows[row].size(); ++cell) {
      std::wstring text = wideText(rows[row][cell]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(row);
      item.iSubItem = static_cast<int>(cell);
      item.pszText = text.data();
      SendMessageW(list, cell == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, row,
                   reinterpret_cast<LPARAM>(&item));
    }
  }
}

void TListView::setItemIndex(int row) {
  const HWND list = native()->window;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  constexpr WPARAM everyRow = static_cast<WPARAM>(-1);
  SendMessageW(list, LVM_SETITEMSTATE, everyRow, reinterpret_cast<LPARAM>(&state));
  if (row < 0 || row >= RowCount()) {
    return;
  }
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

int TListView::RowCount() const {
  return static_cast<int>(SendMessageW(native()->window, LVM_GETITEMCOUNT, 0, 0));
}

int TListView::ItemIndex() const {
  constexpr WPARAM fromTheStart = static_cast<WPARAM>(-1);
  return static_cast<int>(
      SendMessageW(native()->window, LVM_GETNEXTITEM, fromTheStart, LVNI_SELECTED));
}

// ---- TTimer

struct NativeTimer {
  UINT_PTR id = 0; // the id of the timer's messages while it runs; 0 when stopped
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), nativeTimer(new NativeTimer) {
  Application->Initialize();
}

TTimer::~TTimer() {
  running = false;
  apply();
  delete nativeTimer;
}

void TTimer::apply() {
  if (nativeTimer->id != 0) {
    KillTimer(timerWindow, nativeTimer->id);
    runningTimers.erase(nativeTimer->id);
    nativeTimer->id = 0;
  }
  if (running) {
    nativeTimer->id = nextTimerId++;
    runningTimers[nativeTimer->id] = this;
    SetTimer(timerWindow, nativeTimer->id, static_cast<UINT>(interval), nullptr);
  }
}

HWND win32TimerWindow() { return timerWindow; }

UINT_PTR win32TimerId(const TTimer* timer) { return timer->native()->id; }

// ---- the event loop

void win32HandleMessage(MSG& message) {
  const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  TForm* form = formOfWindow(root);
  if (form != nullptr && (message.message == WM_KEYDOWN || message.message == WM_KEYUP) &&
      IsWindowEnabled(root) != 0 && previewKey(*form, message)) {
    return;
  }
  // The dialog manager moves the focus with Tab and the arrows and
  // presses buttons with the space bar.
  if (form != nullptr && IsDialogMessageW(root, &message) != 0) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// ---- TApplication

TApplication::~TApplication() { destroyComponents(); }

void TApplication::Initialize() {
  if (initialized) {
    return;
  }
  initialized = true;
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  registerClasses();
}

void TApplication::Run() {
  Initialize();
  if (terminated || mainForm == nullptr) {
    return;
  }
  const HWND window = win32Window(mainForm);
  stopTarget = window;
  SetConsoleCtrlHandler(onConsoleStop, TRUE);
  mainForm->Show();
  if (!queuedCalls.empty()) {
    PostMessageW(window, runQueuedMessage, 0, 0);
  }
  MSG message{};
  while (!terminated && GetMessageW(&message, nullptr, 0, 0) > 0) {
    win32HandleMessage(message);
  }
  SetConsoleCtrlHandler(onConsoleStop, FALSE);
  stopTarget = nullptr;
}

void TApplication::Queue(std::function<void()> call) {
  Initialize();
  queuedCalls.push_back(std::move(call));
  if (mainForm != nullptr && mainForm->Visible()) {
    PostMessageW(win32Window(mainForm), runQueuedMessage, 0, 0);
  }
}

void TApplication::BringToFront() {
  if (mainForm != nullptr && mainForm->Visible()) {
    const HWND window = win32Window(mainForm);
    BringWindowToTop(window);
    SetForegroundWindow(window);
  }
}

void TApplication::Terminate() {
  terminated = true;
  PostQuitMessage(0);
}

} // namespace toolkit
