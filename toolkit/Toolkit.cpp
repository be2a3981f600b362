#include "toolkit/Toolkit.h"

#include "toolkit/Dialogs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace toolkit {

namespace {

// A face the window asks for, and the installed face drawn in its place.
struct FontSubstitute {
  std::string_view asked;     // the face name in the window's description
  std::string_view installed; // the face of a Debian font package used instead
};

// "MS Sans Serif" is a Windows bitmap face. Liberation Sans Narrow
// (fonts-liberation) is the face that fits every caption of the window in its
// box at the window's sizes; the wider sans faces clip "V 2" or the check box.
constexpr std::array<FontSubstitute, 1> fontSubstitutes{{
    {"MS Sans Serif", "Liberation Sans Narrow"},
}};

// The separator of a filter's descriptions and patterns.
constexpr char filterSeparator = '|';
// The separator of the patterns of one filter entry.
constexpr char patternSeparator = ';';
// The character after which withFullStop adds no full stop.
constexpr unsigned char fullStop = '.';

QString toQString(const std::string& text) { return QString::fromStdString(text); }

// The colour of color on this desktop.
QColor toQColor(TColor color) {
  switch (color) {
  case clBtnFace:
    return QApplication::palette().color(QPalette::Button);
  case clWindowText:
    return QApplication::palette().color(QPalette::WindowText);
  case clRed:
    return QColor(Qt::red);
  }
  return QApplication::palette().color(QPalette::WindowText);
}

// The Qt application of the layer: it stops an exception of an event handler
// from unwinding through Qt's event loop.
class GuardedApplication : public QApplication {
public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // Delivers the event; an exception is handed to the application object.
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      Application->HandleException(nullptr);
      return false;
    }
  }
};

// The top-level widget of a form; it tells the form when it is closed.
class FormWidget : public QWidget {
public:
  FormWidget() = default;

  // Runs when the window has been closed.
  std::function<void()> onClosed;

protected:
  // Lets the window close, then tells the form.
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (event->isAccepted() && onClosed) {
      onClosed();
    }
  }
};

// A raised panel with its caption drawn in the centre.
class PanelWidget : public QFrame {
public:
  explicit PanelWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
  }

  // The centred caption.
  QString caption;

protected:
  // Draws the bevel and the caption.
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    if (!caption.isEmpty()) {
      QPainter painter(this);
      painter.drawText(contentsRect(), Qt::AlignCenter, caption);
    }
  }
};

// A label that can draw a text too wide for it with its middle left out.
class LabelWidget : public QLabel {
public:
  explicit LabelWidget(QWidget* parent) : QLabel(parent) {}

  // True when a long text is shortened in its middle.
  bool pathEllipsis = false;

protected:
  // Draws the text, shortened when it is too wide and pathEllipsis is set.
  void paintEvent(QPaintEvent* event) override {
    const QRect area = contentsRect();
    if (!pathEllipsis || fontMetrics().horizontalAdvance(text()) <= area.width()) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
  }
};

// The case-insensitive form of a wildcard pattern: each letter outside a
// bracket expression becomes a bracket of both cases.
std::string caseInsensitivePattern(std::string_view pattern) {
  std::string result;
  bool inBracket = false;
  for (char c : pattern) {
    const auto byte = static_cast<unsigned char>(c);
    if (!inBracket && std::isalpha(byte) != 0) {
      result += '[';
      result += static_cast<char>(std::tolower(byte));
      result += static_cast<char>(std::toupper(byte));
      result += ']';
      continue;
    }
    if (c == '[') {
      inBracket = true;
    } else if (c == ']') {
      inBracket = false;
    }
    result += c;
  }
  return result;
}

// The parts of text between separators.
std::vector<std::string> split(const std::string& text, char separator) {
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

// The command line the Qt application gets: the program name only.
int fixedArgc = 1;
char fixedProgramName[] = "sinuvane";
char* fixedArgv[] = {fixedProgramName, nullptr};

} // namespace

// ---- TComponent

TComponent::TComponent(TComponent* owner) : ownerComponent(owner) {
  if (owner != nullptr) {
    owner->components.push_back(this);
  }
}

TComponent::~TComponent() {
  destroyComponents();
  if (ownerComponent != nullptr) {
    forget(ownerComponent->components, this);
  }
}

void TComponent::setName(const std::string& newName) { name = newName; }

void TComponent::destroyComponents() noexcept {
  while (!components.empty()) {
    TComponent* last = components.back();
    components.pop_back();
    last->ownerComponent = nullptr;
    delete last;
  }
}

// ---- fonts

std::string substituteFontName(const std::string& name) {
  for (const auto& substitute : fontSubstitutes) {
    if (substitute.asked == name) {
      return std::string(substitute.installed);
    }
  }
  return name;
}

QFont toQFont(const TFont& font) {
  QFont result(toQString(substituteFontName(font.Name)));
  result.setStyleHint(QFont::SansSerif);
  result.setPixelSize(std::max(1, std::abs(font.Height)));
  result.setBold(font.Bold);
  return result;
}

// ---- TControl

TControl::TControl(TComponent* owner, TWinControl* parent, QWidget* widget)
    : TComponent(owner), parentControl(parent), qtWidget(widget), alive(widget) {
  if (parent != nullptr) {
    parent->children.push_back(this);
  }
}

TControl::~TControl() {
  destroyComponents();
  if (parentControl != nullptr) {
    forget(parentControl->children, this);
  }
  if (!alive.isNull()) {
    delete qtWidget;
  }
}

QWidget* TControl::widgetOf(TWinControl* parent) {
  return parent != nullptr ? parent->widget() : nullptr;
}

void TControl::setName(const std::string& newName) {
  TComponent::setName(newName);
  qtWidget->setObjectName(toQString(newName));
}

void TControl::setBounds(int left, int top, int width, int height) {
  qtWidget->setGeometry(left, top, width, height);
}

int TControl::Left() const { return qtWidget->x(); }
int TControl::Top() const { return qtWidget->y(); }
int TControl::Width() const { return qtWidget->width(); }
int TControl::Height() const { return qtWidget->height(); }

void TControl::setVisible(bool shown) {
  visible = shown;
  qtWidget->setVisible(shown);
}

bool TControl::Visible() const { return visible; }

void TControl::setEnabled(bool enabled) { qtWidget->setEnabled(enabled); }

bool TControl::Enabled() const { return !qtWidget->testAttribute(Qt::WA_ForceDisabled); }

void TControl::setFont(const TFont& newFont) {
  font = newFont;
  qtWidget->setFont(toQFont(font));
  QPalette palette = qtWidget->palette();
  const QColor textColor = toQColor(font.Color);
  palette.setColor(QPalette::WindowText, textColor);
  palette.setColor(QPalette::ButtonText, textColor);
  palette.setColor(QPalette::Text, textColor);
  qtWidget->setPalette(palette);
}

void TControl::Repaint() { qtWidget->repaint(); }

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner, TWinControl* parent, QWidget* widget)
    : TControl(owner, parent, widget) {
  if (parent != nullptr) {
    parent->tabList.push_back(this);
    applyTabChain();
  }
}

TWinControl::~TWinControl() {
  destroyComponents();
  for (TControl* child : children) {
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

void TWinControl::collectTabChain(std::vector<QWidget*>& chain) const {
  for (const TWinControl* child : tabList) {
    // Qt leaves widgets that never take the focus out of the tab chain.
    if ((child->widget()->focusPolicy() & Qt::TabFocus) != 0) {
      chain.push_back(child->widget());
    }
    child->collectTabChain(chain);
  }
}

void TWinControl::applyTabChain() {
  const TWinControl* root = this;
  while (root->Parent() != nullptr) {
    root = root->Parent();
  }
  std::vector<QWidget*> chain;
  root->collectTabChain(chain);
  for (std::size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(chain[i - 1], chain[i]);
  }
}

// ---- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr, new FormWidget) {
  static_cast<FormWidget*>(widget())->onClosed = [this] {
    if (Application->MainForm() == this) {
      Application->Terminate();
    }
  };
  setBorderIcons(borderIcons);
  widget()->setAutoFillBackground(true);
  setColor(color);
  setFont(TFont{});
}

TForm::~TForm() {
  destroyComponents();
  if (widget() != nullptr) {
    static_cast<FormWidget*>(widget())->onClosed = nullptr;
  }
}

void TForm::setCaption(const std::string& caption) { widget()->setWindowTitle(toQString(caption)); }

std::string TForm::Caption() const { return widget()->windowTitle().toStdString(); }

void TForm::setConstraints(const TSizeConstraints& limits) {
  constraints = limits;
  widget()->setMinimumSize(limits.MinWidth, limits.MinHeight);
  widget()->setMaximumSize(limits.MaxWidth > 0 ? limits.MaxWidth : QWIDGETSIZE_MAX,
                           limits.MaxHeight > 0 ? limits.MaxHeight : QWIDGETSIZE_MAX);
}

void TForm::setBorderIcons(const TBorderIcons& icons) {
  borderIcons = icons;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (icons.count(biSystemMenu) != 0) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if (icons.count(biMinimize) != 0) {
    flags |= Qt::WindowMinimizeButtonHint;
  }
  if (icons.count(biMaximize) != 0) {
    flags |= Qt::WindowMaximizeButtonHint;
  }
  // Changing the flags hides a shown window; show it again.
  const bool shown = widget()->isVisible();
  widget()->setWindowFlags(flags);
  if (shown) {
    widget()->show();
  }
}

void TForm::setColor(TColor newColor) {
  color = newColor;
  QPalette palette = widget()->palette();
  palette.setColor(QPalette::Window, toQColor(color));
  widget()->setPalette(palette);
}

void TForm::setEnabled(bool enabled) {
  if (!enabled) {
    // Disabling takes the focus away; it comes back to the same control.
    if (TWinControl* focused = findControl(widget()->focusWidget())) {
      activeControl = focused;
    }
    focusPending = activeControl != nullptr;
  } else if (!Enabled()) {
    dropInputWhileDisabled();
  }
  TControl::setEnabled(enabled);
  if (enabled && focusPending && activeControl != nullptr && activeControl->widget() != nullptr) {
    activeControl->widget()->setFocus();
    focusPending = !activeControl->widget()->isEnabled();
  }
}

void TForm::dropInputWhileDisabled() {
  // Every key press and click that reached the program until now is
  // delivered while the form is still disabled, and a disabled widget
  // ignores it: nothing typed during a conversion acts once it ends.
  QGuiApplication::sync();
  QCoreApplication::processEvents();
}

void TForm::setVisible(bool shown) {
  if (shown) {
    Show();
  } else {
    widget()->hide();
  }
}

bool TForm::Visible() const { return widget()->isVisible(); }

void TForm::setActiveControl(TWinControl* control) {
  activeControl = control;
  focusPending = false;
  if (control == nullptr || control->widget() == nullptr) {
    return;
  }
  // A disabled widget (or one in a disabled form) refuses the focus; it gets
  // it when the form is enabled again.
  control->widget()->setFocus();
  focusPending = !control->widget()->isEnabled();
}

TWinControl* TForm::ActiveControl() const {
  if (TWinControl* focused = findControl(widget()->focusWidget())) {
    return focused;
  }
  return activeControl;
}

TWinControl* TWinControl::findControl(const QWidget* target) const {
  if (target == nullptr) {
    return nullptr;
  }
  std::vector<const TWinControl*> pending{this};
  while (!pending.empty()) {
    const TWinControl* control = pending.back();
    pending.pop_back();
    for (TWinControl* child : control->tabList) {
      if (child->widget() == target) {
        return child;
      }
      pending.push_back(child);
    }
  }
  return nullptr;
}

void TForm::Show() {
  applyTabChain();
  QWidget* window = widget();
  if (position == poScreenCenter) {
    centreOnScreen();
  }
  window->show();
  // The frame is known once the window is shown: centre the framed window.
  if (position == poScreenCenter) {
    centreOnScreen();
  }
  window->activateWindow();
  if (activeControl != nullptr) {
    activeControl->widget()->setFocus();
  }
}

void TForm::centreOnScreen() {
  QWidget* window = widget();
  const QScreen* screen = window->screen();
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    return;
  }
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  if (frame.topLeft() != window->frameGeometry().topLeft()) {
    window->move(frame.topLeft());
  }
}

void TForm::Close() { widget()->close(); }

// ---- TButton

TButton::TButton(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QPushButton(widgetOf(parent))) {
  auto* button = static_cast<QPushButton*>(widget());
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, [this] {
    try {
      if (OnClick) {
        OnClick(this);
      }
    } catch (...) {
      Application->HandleException(this);
    }
  });
}

void TButton::setCaption(const std::string& caption) {
  static_cast<QPushButton*>(widget())->setText(toQString(caption));
}

std::string TButton::Caption() const {
  return static_cast<QPushButton*>(widget())->text().toStdString();
}

void TButton::Click() { static_cast<QPushButton*>(widget())->click(); }

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QCheckBox(widgetOf(parent))) {}

void TCheckBox::setCaption(const std::string& caption) {
  static_cast<QCheckBox*>(widget())->setText(toQString(caption));
}

std::string TCheckBox::Caption() const {
  return static_cast<QCheckBox*>(widget())->text().toStdString();
}

void TCheckBox::setChecked(bool checked) { static_cast<QCheckBox*>(widget())->setChecked(checked); }

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(widget())->isChecked(); }

// ---- TPanel

TPanel::TPanel(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new PanelWidget(widgetOf(parent))) {}

void TPanel::setCaption(const std::string& caption) {
  auto* panel = static_cast<PanelWidget*>(widget());
  panel->caption = toQString(caption);
  panel->update();
}

std::string TPanel::Caption() const {
  return static_cast<PanelWidget*>(widget())->caption.toStdString();
}

// ---- TLabel

TLabel::TLabel(TComponent* owner, TWinControl* parent)
    : TControl(owner, parent, new LabelWidget(widgetOf(parent))) {
  auto* label = static_cast<QLabel*>(widget());
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(false);
}

void TLabel::setCaption(const std::string& caption) {
  static_cast<QLabel*>(widget())->setText(toQString(caption));
}

std::string TLabel::Caption() const { return static_cast<QLabel*>(widget())->text().toStdString(); }

void TLabel::setPathEllipsis(bool ellipsis) {
  auto* label = static_cast<LabelWidget*>(widget());
  label->pathEllipsis = ellipsis;
  label->update();
}

bool TLabel::PathEllipsis() const { return static_cast<LabelWidget*>(widget())->pathEllipsis; }

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QProgressBar(widgetOf(parent))) {
  auto* bar = static_cast<QProgressBar*>(widget());
  bar->setTextVisible(false);
  bar->setOrientation(Qt::Horizontal);
  apply();
}

void TProgressBar::setMin(int newMinimum) {
  minimum = newMinimum;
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
  current = static_cast<int>(std::clamp<long long>(next, minimum, maximum));
  apply();
}

void TProgressBar::apply() {
  current = std::clamp(current, minimum, maximum);
  auto* bar = static_cast<QProgressBar*>(widget());
  bar->setRange(minimum, maximum);
  bar->setValue(current);
}

// ---- TOpenDialog

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

std::vector<std::string> qtNameFilters(const std::string& filter) {
  std::vector<std::string> result;
  if (filter.empty()) {
    return result;
  }
  const auto parts = split(filter, filterSeparator);
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    for (const auto& pattern : split(parts[i + 1], patternSeparator)) {
      if (pattern.empty()) {
        continue;
      }
      if (!patterns.empty()) {
        patterns += ' ';
      }
      patterns += caseInsensitivePattern(pattern);
    }
    result.push_back(parts[i] + " (" + patterns + ")");
  }
  return result;
}

bool TOpenDialog::Execute() {
  OpenFileRequest request;
  request.nameFilters = qtNameFilters(filterText);
  request.fileMustExist =
      openOptions.count(ofFileMustExist) != 0 || openOptions.count(ofPathMustExist) != 0;
  request.readOnly = openOptions.count(ofReadOnly) != 0;
  const auto chosen = dialogs().openFile(request);
  if (!chosen) {
    return false;
  }
  fileName = *chosen;
  return true;
}

// ---- messages

std::string withFullStop(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > fullStop) {
    return message + '.';
  }
  return message;
}

std::string errorBoxText(const Exception& e) {
  std::string text = withFullStop(e.Message());
  if (!e.Reason().empty()) {
    text += '\n' + withFullStop(e.Reason());
  }
  return text;
}

void ShowMessage(const std::string& text) {
  dialogs().showMessageBox(MessageBoxKind::information, Application->Title(), text);
}

bool MessageBeep(unsigned /*type*/) {
  dialogs().beep();
  return true;
}

// ---- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  destroyComponents();
  delete ownApplication;
}

namespace {

// One message Qt gave while the application was being created.
struct HeldMessage {
  QtMsgType type;       // its kind
  std::string category; // its logging category
  QString text;         // the message
};

// The messages held back while the Qt application is created: when no
// display can be opened, one line of the program's own says so instead.
std::vector<HeldMessage> heldMessages;

// The line that says why the program cannot show its window.
std::string noDisplayLine() {
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  std::string why = "DISPLAY is not set";
  if (const std::string platform = variable("QT_QPA_PLATFORM"); !platform.empty()) {
    why = "cannot start the Qt platform " + platform;
  } else if (const std::string display = variable("DISPLAY"); !display.empty()) {
    why = "cannot open the display " + display;
  } else if (const std::string wayland = variable("WAYLAND_DISPLAY"); !wayland.empty()) {
    why = "cannot open the display " + wayland;
  }
  return std::string(fixedProgramName) + ": no display to show the window on (" + why + ")\n";
}

// Holds Qt's messages back; Qt's fatal error, that no display could be
// opened, ends the program with the one line instead of an abort.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line = noDisplayLine();
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(TApplication::noDisplayExitStatus);
  }
  heldMessages.push_back(
      HeldMessage{type, context.category != nullptr ? context.category : "", text});
}

// Creates the Qt application, holding Qt's messages back meanwhile and
// passing them on afterwards.
QApplication* createQtApplication() {
  const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
  auto* application = new GuardedApplication(fixedArgc, fixedArgv);
  qInstallMessageHandler(previous);
  for (const HeldMessage& message : heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  heldMessages.clear();
  return application;
}

} // namespace

void TApplication::Initialize() {
  if (QApplication::instance() == nullptr) {
    ownApplication = createQtApplication();
  }
  // The main form ends the event loop, not the last window.
  QApplication::setQuitOnLastWindowClosed(false);
}

// Qt's display name is not set from the title: Qt would append it to every
// window caption.
void TApplication::setTitle(const std::string& newTitle) { title = newTitle; }

namespace {

// Both ends of the pipe through which a termination signal reaches the
// event loop: a signal handler may only write to a file descriptor.
std::array<int, 2> signalPipe{-1, -1};

extern "C" void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Makes SIGTERM, SIGINT and SIGHUP end the event loop as Terminate does, so
// that the program quits cleanly when the session ends or it is asked to.
void terminateOnSignals(TApplication& application) {
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&application] {
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) > 0) {
    }
    application.Terminate();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

} // namespace

void TApplication::Run() {
  if (QApplication::instance() == nullptr) {
    Initialize();
  }
  if (terminated || mainForm == nullptr) {
    return;
  }
  terminateOnSignals(*this);
  mainForm->Show();
  if (!terminated) {
    QApplication::exec();
  }
}

void TApplication::ShowException(const Exception& e) {
  dialogs().showMessageBox(MessageBoxKind::error, title, errorBoxText(e));
}

void TApplication::HandleException(TObject* sender) noexcept {
  if (!std::current_exception()) {
    return;
  }
  try {
    throw;
  } catch (Exception& e) {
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

namespace {

// Runs a call once a window is exposed: at its first expose event, or after
// exposeWaitMs when none comes (a window that starts minimised).
class WhenExposed : public QObject {
public:
  // Runs call once window is exposed; deletes itself afterwards.
  WhenExposed(QWindow* window, std::function<void()> call)
      : QObject(window), pending(std::move(call)) {
    window->installEventFilter(this);
    QTimer::singleShot(exposeWaitMs, this, [this] { run(); });
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      // Run after the expose event has drawn the window.
      QTimer::singleShot(0, this, [this] { run(); });
    }
    return QObject::eventFilter(watched, event);
  }

private:
  // How long the call waits for an expose event, in ms.
  static constexpr int exposeWaitMs = 2000;

  // Runs the call the first time only, then deletes this object.
  void run() {
    if (pending) {
      const auto call = std::move(pending);
      pending = nullptr;
      deleteLater();
      call();
    }
  }

  std::function<void()> pending; // the call, until it has run
};

} // namespace

void TApplication::Queue(std::function<void()> call) {
  if (QApplication::instance() == nullptr) {
    Initialize();
  }
  // Every exception is handed on here, so that none leaves the event loop.
  auto guarded = [this, call = std::move(call)] {
    try {
      call();
    } catch (...) {
      HandleException(nullptr);
    }
  };
  QTimer::singleShot(0, qApp, [this, guarded = std::move(guarded)] {
    QWindow* window = mainForm != nullptr ? mainForm->widget()->windowHandle() : nullptr;
    if (window == nullptr || window->isExposed() || !mainForm->Visible()) {
      guarded();
    } else {
      new WhenExposed(window, guarded);
    }
  });
}

void TApplication::BringToFront() {
  if (mainForm != nullptr && mainForm->widget() != nullptr && mainForm->Visible()) {
    mainForm->widget()->raise();
    mainForm->widget()->activateWindow();
  }
}

void TApplication::Terminate() {
  terminated = true;
  if (QApplication::instance() != nullptr) {
    QApplication::exit(0);
  }
}

// Never deleted: the forms and the Qt application must not be torn down by
// static destructors after Qt's own globals are gone.
TApplication* const Application = new TApplication;

} // namespace toolkit
