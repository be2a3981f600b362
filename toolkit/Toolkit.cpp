/*
 * Keeps the component tree, tab order, value ranges and event dispatch, and passes changed state
 * on through apply and applyTabChain. The components lists own their entries, while children and
 * tabList merely point at controls, so destructors must unlink themselves from these lists.
 * Control and form events run through runEventHandler; what they throw goes to HandleException,
 * then deliver, and ends in OnException or an error box. Boxes, beeps and file choices all go
 * through dialogs(), so a replacement installed there receives them.
 */
#include "toolkit/Toolkit.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Native.h"

#include <algorithm>
#include <exception>

// The part of the window layer that is the same on every platform; the
// backend (toolkit/qt/, toolkit/win32/) implements the rest of the members
// declared in Toolkit.h.

namespace toolkit {

namespace {

// The separator of a filter's descriptions and patterns.
constexpr char filterSeparator = '|';
// The separator of the patterns of one filter entry.
constexpr char patternSeparator = ';';
// The character after which withFullStop adds no full stop.
constexpr unsigned char fullStop = '.';

// The parts of text between separators.
std::vector<std::string> split(const std::string& text, char separator) {
  // Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty part.
  // For the last part end is npos, and substr cuts the oversized length down to what is left.
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + 1;
  }
}

// Removes item from a list of components or controls.
template <class Item> void forget(std::vector<Item*>& list, const void* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// ---- TComponent

TComponent::TComponent(TComponent* owner) : ownerComponent(owner) {
  if (owner != nullptr) {
    owner->components.push_back(this);
  }
}

// Owned components go first, while the list they sit in still exists. Unlinking from the owner
// then keeps it from deleting this object a second time.
TComponent::~TComponent() {
  destroyComponents();
  if (ownerComponent != nullptr) {
    forget(ownerComponent->components, this);
  }
}

void TComponent::setName(const std::string& newName) { name = newName; }

void TComponent::destroyComponents() noexcept {
  // The newest component goes first. It leaves the list and loses its owner before the delete, so
  // its destructor does not touch this list. Testing the list afresh each round allows for a
  // destructor that deletes a sibling, which unlinks itself.
  while (!components.empty()) {
    TComponent* last = components.back();
    components.pop_back();
    last->ownerComponent = nullptr;
    delete last;
  }
}

// ---- TControl

TControl::TControl(TComponent* owner, TWinControl* parent, NativeControl* native)
    : TComponent(owner), parentControl(parent), nativeControl(native) {
  if (parent != nullptr) {
    parent->children.push_back(this);
  }
}

TControl::~TControl() {
  // Repeated in each destructor level so that owned components die while this level's members are
  // still alive; the base destructor's later call then finds an empty list.
  destroyComponents();
  if (parentControl != nullptr) {
    forget(parentControl->children, this);
  }
  destroyNative(nativeControl);
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner, TWinControl* parent, NativeControl* native)
    : TControl(owner, parent, native) {
  if (parent != nullptr) {
    parent->tabList.push_back(this);
    applyTabChain();
  }
}

TWinControl::~TWinControl() {
  // Must run before the members go: owned controls placed in this one still remove themselves from
  // children and tabList.
  destroyComponents();
  for (TControl* child : children) {
    // Children left here belong to another owner and outlive this control; clearing the pointer
    // stops their destructors from reaching into a freed list.
    child->parentControl = nullptr;
  }
  if (Parent() != nullptr) {
    auto& list = Parent()->tabList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TWinControl::setTabOrder(int order) {
  if (Parent() == nullptr) {
    return;
  }
  auto& list = Parent()->tabList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  const auto size = static_cast<int>(list.size());
  // Clamped against the list without this control. With A, B, C, moving A to 2 leaves B, C and
  // inserts at the end, giving B, C, A; 9 does the same, and -1 means first.
  const int index = std::clamp(order, 0, size);
  list.insert(list.begin() + index, this);
  applyTabChain();
}

int TWinControl::TabOrder() const {
  if (Parent() == nullptr) {
    return 0;
  }
  const auto& list = Parent()->tabList;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// Depth first: a control comes right before its own descendants. If A holds A1 and B follows A,
// the chain is A, A1, B; the control the walk starts from is not added.
void TWinControl::collectTabChain(std::vector<TWinControl*>& chain) const {
  for (TWinControl* child : tabList) {
    chain.push_back(child);
    child->collectTabChain(chain);
  }
}

TWinControl* TWinControl::findControl(const NativeControl* target) const {
  // Without this test, a null target would match a descendant that has no native control.
  if (target == nullptr) {
    return nullptr;
  }
  // Walks the descendants with an explicit stack. The starting control itself is not compared, so
  // its own native control is not found.
  std::vector<const TWinControl*> pending{this};
  while (!pending.empty()) {
    const TWinControl* control = pending.back();
    pending.pop_back();
    for (TWinControl* child : control->tabList) {
      if (child->native() == target) {
        return child;
      }
      pending.push_back(child);
    }
  }
  return nullptr;
}

// ---- TProgressBar

void TProgressBar::setMin(int newMinimum) {
  minimum = newMinimum;
  // Pushes the other bound along so that minimum never exceeds maximum, which std::clamp in StepIt
  // requires: 0 to 100 with a new minimum of 150 becomes 150 to 150.
  maximum = std::max(maximum, minimum);
  apply();
}

void TProgressBar::setMax(int newMaximum) {
  maximum = newMaximum;
  minimum = std::min(minimum, maximum);
  apply();
}

void TProgressBar::setPosition(int position) {
  current = position;
  apply();
}

void TProgressBar::StepIt() {
  // Widened so that a step near the int limits cannot overflow.
  const long long next = static_cast<long long>(current) + stepSize;
  // Stops at the bounds: from 95 with a step of 10 and a maximum of 100 the bar lands on 100.
  current = static_cast<int>(std::clamp<long long>(next, minimum, maximum));
  apply();
}

void TProgressBar::setSmooth(bool smooth) {
  smoothBar = smooth;
  apply();
}

// ---- TSpinEdit

void TSpinEdit::setMinValue(int newMinimum) {
  // Read before the bounds change, then fitted into the new ones: value 3 in 0 to 10 with a new
  // minimum of 12 gives the range 12 to 12 and value 12.
  const int value = Value();
  minimum = newMinimum;
  maximum = std::max(maximum, minimum);
  apply(std::clamp(value, minimum, maximum));
}

void TSpinEdit::setMaxValue(int newMaximum) {
  const int value = Value();
  maximum = newMaximum;
  minimum = std::min(minimum, maximum);
  apply(std::clamp(value, minimum, maximum));
}

void TSpinEdit::setValue(int value) { apply(std::clamp(value, minimum, maximum)); }

// ---- TListView

void TListView::DblClickRow(int row) {
  if (OnDblClick && row >= 0 && row < RowCount()) {
    // The lambda binds the row, because runEventHandler takes handlers with a sender alone.
    runEventHandler([this, row](TObject* sender) { OnDblClick(sender, row); }, this);
  }
}

// ---- TTimer

void TTimer::setInterval(int ms) {
  // Zero and negative intervals become 1.
  interval = std::max(ms, 1);
  apply();
}

void TTimer::setEnabled(bool enabled) {
  running = enabled;
  apply();
}

// ---- TOpenDialog

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

std::vector<FileFilter> parseFilter(const std::string& filter) {
  std::vector<FileFilter> result;
  if (filter.empty()) {
    return result;
  }
  const auto parts = split(filter, filterSeparator);
  // Parts pair up as description and patterns: "Text|*.txt;*.md|All|*" gives Text with two
  // patterns and All with one. A trailing description without patterns is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter entry{parts[i], {}};
    for (const auto& pattern : split(parts[i + 1], patternSeparator)) {
      if (!pattern.empty()) {
        entry.patterns.push_back(pattern);
      }
    }
    result.push_back(entry);
  }
  return result;
}

bool TOpenDialog::Execute() {
  OpenFileRequest request;
  request.filters = parseFilter(filterText);
  request.fileMustExist =
      openOptions.count(ofFileMustExist) != 0 || openOptions.count(ofPathMustExist) != 0;
  request.readOnly = openOptions.count(ofReadOnly) != 0;
  request.multiSelect = openOptions.count(ofAllowMultiSelect) != 0;
  request.initialFolder = initialDir;
  const auto entries = static_cast<int>(request.filters.size());
  // The component counts filter entries from 1, the request from 0: with three entries, 2 becomes
  // 1, while 0 or 4 falls back to the first entry.
  request.filterIndex = filterIndex >= 1 && filterIndex <= entries
                            ? static_cast<std::size_t>(filterIndex - 1)
                            : 0;
  const auto chosen = dialogs().openFiles(request);
  // Returns before any assignment, so a cancel keeps the earlier file names and filter index.
  if (!chosen || chosen->files.empty()) {
    return false;
  }
  fileNames = chosen->files;
  fileName = fileNames.front();
  filterIndex = static_cast<int>(chosen->filterIndex) + 1;
  return true;
}

std::optional<std::string> Dialogs::openFile(const OpenFileRequest& request) {
  const auto chosen = openFiles(request);
  if (!chosen || chosen->files.empty()) {
    return std::nullopt;
  }
  return chosen->files.front();
}

// ---- TForm

void TForm::DropFiles(const std::vector<std::string>& files) {
  if (OnDropFiles && !files.empty()) {
    runEventHandler([this, &files](TObject* sender) { OnDropFiles(sender, files); }, this);
  }
}

// A handler consumes the key by setting it to TKey::none, and true reports that. A key that is
// none from the start is turned away first, as it would look consumed.
bool TForm::KeyDown(TKey key) {
  if (!keyPreview || !OnKeyDown || key == TKey::none) {
    return false;
  }
  runEventHandler([this, &key](TObject* sender) { OnKeyDown(sender, key); }, this);
  return key == TKey::none;
}

void TForm::Closed() { runEventHandler(OnClose, this); }

void runEventHandler(const std::function<void(TObject*)>& handler, TObject* sender) noexcept {
  try {
    if (handler) {
      handler(sender);
    }
  } catch (...) {
    // Must be called inside the catch block, since HandleException rethrows the exception in
    // flight to learn its type.
    Application->HandleException(sender);
  }
}

// ---- messages

std::string withFullStop(const std::string& message) {
  // Compares byte values: letters and digits lie above '.', while '!' and ')' lie below and get no
  // stop. The cast makes UTF-8 bytes from 128 up count as above; as signed chars they would be
  // negative.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > fullStop) {
    return message + '.';
  }
  return message;
}

std::string errorBoxText(const Exception& e) {
  std::string text = withFullStop(e.Message());
  if (!e.Reason().empty()) {
    // Message "Cannot open" with reason "Access denied" gives two lines, each ending in a full
    // stop.
    text += '\n' + withFullStop(e.Reason());
  }
  return text;
}

void ShowMessage(const std::string& text, const std::string& file) {
  dialogs().showMessageBox(
      MessageBoxRequest{MessageBoxKind::information, Application->Title(), file, text, {}});
}

bool AskToProceed(const std::string& file, const std::string& text,
                  const std::string& proceedCaption) {
  return dialogs().showMessageBox(
      MessageBoxRequest{MessageBoxKind::warning, Application->Title(), file, text, proceedCaption});
}

bool MessageBeep(unsigned /*type*/) {
  dialogs().beep();
  return true;
}

// ---- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

void TApplication::setTitle(const std::string& newTitle) { title = newTitle; }

void TApplication::ShowException(const Exception& e) {
  dialogs().showMessageBox(MessageBoxRequest{MessageBoxKind::error, title, e.File(),
                                             errorBoxText(e), {}});
}

void TApplication::HandleException(TObject* sender) noexcept {
  // A bare throw with no exception in flight would end the program.
  if (!std::current_exception()) {
    return;
  }
  try {
    throw;
  } catch (Exception& e) {
    // Hands on the original object, so its file and reason survive; the other branches can carry
    // only a text.
    deliver(sender, e);
  } catch (const std::exception& e) {
    Exception wrapped(e.what());
    deliver(sender, wrapped);
  } catch (...) {
    Exception wrapped(unknownExceptionText);
    deliver(sender, wrapped);
  }
}

void TApplication::deliver(TObject* sender, Exception& e) noexcept {
  try {
    // A set OnException replaces the error box entirely. Whatever escapes either path is caught
    // below, because leaving a noexcept function by exception would terminate the program.
    if (OnException) {
      OnException(sender, e);
    } else {
      ShowException(e);
    }
    return;
  } catch (const Exception& failure) {
    // The handler itself failed: show its message, once, and go on.
    try {
      ShowException(failure);
    } catch (...) {
    }
  } catch (const std::exception& failure) {
    try {
      ShowException(Exception(failure.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      ShowException(Exception(unknownExceptionText));
    } catch (...) {
    }
  }
}

// ---- dialogs

namespace {

// The replacement installed by setDialogs, or nullptr.
Dialogs* installed = nullptr;

} // namespace

Dialogs& dialogs() { return installed != nullptr ? *installed : platformDialogs(); }

// Returning the previous pointer lets a caller put it back afterwards. A replacement must be
// uninstalled before it is destroyed, since only its address is kept.
Dialogs* setDialogs(Dialogs* replacement) {
  Dialogs* previous = installed;
  installed = replacement;
  return previous;
}

// Never deleted: the forms and the backend's application must not be torn
// down by static destructors after the backend's own globals are gone.
TApplication* const Application = new TApplication;

} // namespace toolkit
