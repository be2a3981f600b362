// The Qt 6 Widgets backend of the window layer: the members of Toolkit.h
// that need the platform, over Qt's widgets and event loop.

#include "toolkit/qt/Qt_toolkit.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Native.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <set>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace toolkit {

// A widget, and whether Qt has not deleted it yet: a widget dies with its
// parent.
struct NativeControl {
  QWidget* widget;         // the widget
  QPointer<QWidget> alive; // the widget until Qt deletes it
};

namespace {

// The property of a widget that leads back to its NativeControl.
constexpr const char* nativeProperty = "sinuvaneNative";

// The NativeControl of a new widget.
NativeControl* nativeFor(QWidget* widget) {
  auto* native = new NativeControl{widget, widget};
  widget->setProperty(nativeProperty, QVariant::fromValue(static_cast<void*>(native)));
  return native;
}

// The NativeControl of a widget of the layer; nullptr for any other.
NativeControl* nativeOf(const QWidget* widget) {
  if (widget == nullptr) {
    return nullptr;
  }
  return static_cast<NativeControl*>(widget->property(nativeProperty).value<void*>());
}

// The widget of parent, or nullptr.
QWidget* parentWidget(const TWinControl* parent) {
  return parent != nullptr ? qtWidget(parent) : nullptr;
}

// The Qt application Initialize created, or nullptr.
QApplication* ownApplication = nullptr;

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

// The local files a drag carries; none when it carries anything else.
std::vector<std::string> droppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (data == nullptr || !data->hasUrls()) {
    return files;
  }
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) {
      return {};
    }
    files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return files;
}

// The key of TKey that a Qt key is; TKey::none for any other.
TKey keyOf(int qtKey) {
  switch (qtKey) {
  case Qt::Key_Space:
    return TKey::space;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return TKey::enter;
  case Qt::Key_Left:
    return TKey::left;
  case Qt::Key_Right:
    return TKey::right;
  case Qt::Key_Up:
    return TKey::up;
  case Qt::Key_Down:
    return TKey::down;
  default:
    return TKey::none;
  }
}

// The top-level widget of a form; it tells the form when it is closed, when
// files are dropped on it and, before the widget with the focus sees them,
// the keys pressed in it.
class FormWidget : public QWidget {
public:
  FormWidget() { qApp->installEventFilter(this); }

  // Runs when the window has been closed.
  std::function<void()> onClosed;
  // Runs with the files dropped on the window.
  std::function<void(const std::vector<std::string>&)> onDrop;
  // Runs with a key pressed in the window; returns whether it took the key.
  std::function<bool(TKey)> onKey;

protected:
  // Lets the window close, then tells the form.
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (event->isAccepted() && onClosed) {
      onClosed();
    }
  }

  // Takes a drag of local files.
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!droppedFiles(event->mimeData()).empty()) {
      event->acceptProposedAction();
    }
  }

  // Hands the dropped files on, after the drop has ended: the file manager
  // that dragged them is not kept waiting while they convert.
  void dropEvent(QDropEvent* event) override {
    const std::vector<std::string> files = droppedFiles(event->mimeData());
    if (files.empty()) {
      return;
    }
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, files] {
      if (onDrop) {
        onDrop(files);
      }
    });
  }

  // Shows the form a key pressed in its window first, once: where Qt
  // delivers it, to the widget with the focus (the window itself when none
  // of its widgets has it). The release of a key taken is taken too, so that a button
  // with the focus is not clicked by it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWidgetType()) {
      return QWidget::eventFilter(watched, event);
    }
    const auto* receiver = static_cast<QWidget*>(watched);
    const QWidget* focused = QApplication::focusWidget();
    const bool focusedHere = focused != nullptr && focused->window() == this;
    const bool inThisWindow = receiver->window() == this &&
                              (receiver == focused || (receiver == this && !focusedHere));
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const TKey key = keyOf(keyEvent->key());
    if (!inThisWindow || key == TKey::none || !onKey) {
      return QWidget::eventFilter(watched, event);
    }
    if (press) {
      if (onKey(key)) {
        taken.insert(key);
        return true;
      }
      return false;
    }
    if (taken.count(key) != 0) {
      if (!keyEvent->isAutoRepeat()) {
        taken.erase(key);
      }
      return true;
    }
    return false;
  }

private:
  std::set<TKey> taken; // the keys taken while they are down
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

// The command line the Qt application gets: the program name only.
int fixedArgc = 1;
char fixedProgramName[] = "sinuvane";
char* fixedArgv[] = {fixedProgramName, nullptr};

} // namespace

// ---- the backend's side of a control

QWidget* qtWidget(const TControl* control) { return control->native()->widget; }

void destroyNative(NativeControl* native) noexcept {
  if (native != nullptr && !native->alive.isNull()) {
    delete native->widget;
  }
  delete native;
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

void TControl::setName(const std::string& newName) {
  TComponent::setName(newName);
  qtWidget(this)->setObjectName(toQString(newName));
}

void TControl::setBounds(int left, int top, int width, int height) {
  qtWidget(this)->setGeometry(left, top, width, height);
}

int TControl::Left() const { return qtWidget(this)->x(); }
int TControl::Top() const { return qtWidget(this)->y(); }
int TControl::Width() const { return qtWidget(this)->width(); }
int TControl::Height() const { return qtWidget(this)->height(); }

void TControl::setVisible(bool shown) {
  visible = shown;
  qtWidget(this)->setVisible(shown);
}

bool TControl::Visible() const { return visible; }

void TControl::setEnabled(bool enabled) { qtWidget(this)->setEnabled(enabled); }

bool TControl::Enabled() const { return !qtWidget(this)->testAttribute(Qt::WA_ForceDisabled); }

void TControl::setFont(const TFont& newFont) {
  font = newFont;
  qtWidget(this)->setFont(toQFont(font));
  QPalette palette = qtWidget(this)->palette();
  const QColor textColor = toQColor(font.Color);
  palette.setColor(QPalette::WindowText, textColor);
  palette.setColor(QPalette::ButtonText, textColor);
  palette.setColor(QPalette::Text, textColor);
  qtWidget(this)->setPalette(palette);
}

void TControl::Repaint() { qtWidget(this)->repaint(); }

// ---- TWinControl

void TWinControl::applyTabChain() {
  const TWinControl* root = this;
  while (root->Parent() != nullptr) {
    root = root->Parent();
  }
  std::vector<TWinControl*> controls;
  root->collectTabChain(controls);
  std::vector<QWidget*> chain;
  for (const TWinControl* control : controls) {
    // Qt leaves widgets that never take the focus out of the tab chain.
    if ((qtWidget(control)->focusPolicy() & Qt::TabFocus) != 0) {
      chain.push_back(qtWidget(control));
    }
  }
  for (std::size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(chain[i - 1], chain[i]);
  }
}

// ---- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr, nativeFor(new FormWidget)) {
  auto* window = static_cast<FormWidget*>(qtWidget(this));
  window->onClosed = [this] {
    Closed();
    if (Application->MainForm() == this) {
      Application->Terminate();
    }
  };
  window->onDrop = [this](const std::vector<std::string>& files) { DropFiles(files); };
  window->onKey = [this](TKey key) { return KeyDown(key); };
  setBorderIcons(borderIcons);
  qtWidget(this)->setAutoFillBackground(true);
  setColor(color);
  setFont(TFont{});
}

TForm::~TForm() {
  destroyComponents();
  if (qtWidget(this) != nullptr) {
    static_cast<FormWidget*>(qtWidget(this))->onClosed = nullptr;
    static_cast<FormWidget*>(qtWidget(this))->onDrop = nullptr;
    static_cast<FormWidget*>(qtWidget(this))->onKey = nullptr;
  }
}

void TForm::setCaption(const std::string& caption) {
  qtWidget(this)->setWindowTitle(toQString(caption));
}

std::string TForm::Caption() const { return qtWidget(this)->windowTitle().toStdString(); }

void TForm::setConstraints(const TSizeConstraints& limits) {
  constraints = limits;
  qtWidget(this)->setMinimumSize(limits.MinWidth, limits.MinHeight);
  qtWidget(this)->setMaximumSize(limits.MaxWidth > 0 ? limits.MaxWidth : QWIDGETSIZE_MAX,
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
  const bool shown = qtWidget(this)->isVisible();
  qtWidget(this)->setWindowFlags(flags);
  if (shown) {
    qtWidget(this)->show();
  }
}

void TForm::setColor(TColor newColor) {
  color = newColor;
  QPalette palette = qtWidget(this)->palette();
  palette.setColor(QPalette::Window, toQColor(color));
  qtWidget(this)->setPalette(palette);
}

void TForm::setEnabled(bool enabled) {
  if (!enabled) {
    // Disabling takes the focus away; it comes back to the same control.
    if (TWinControl* focused = findControl(nativeOf(qtWidget(this)->focusWidget()))) {
      activeControl = focused;
    }
    focusPending = activeControl != nullptr;
  } else if (!Enabled()) {
    dropInputWhileDisabled();
  }
  TControl::setEnabled(enabled);
  if (enabled && focusPending && activeControl != nullptr && qtWidget(activeControl) != nullptr) {
    qtWidget(activeControl)->setFocus();
    focusPending = !qtWidget(activeControl)->isEnabled();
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
    qtWidget(this)->hide();
  }
}

bool TForm::Visible() const { return qtWidget(this)->isVisible(); }

void TForm::setActiveControl(TWinControl* control) {
  activeControl = control;
  focusPending = false;
  if (control == nullptr || qtWidget(control) == nullptr) {
    return;
  }
  // A disabled widget (or one in a disabled form) refuses the focus; it gets
  // it when the form is enabled again.
  qtWidget(control)->setFocus();
  focusPending = !qtWidget(control)->isEnabled();
}

TWinControl* TForm::ActiveControl() const {
  if (TWinControl* focused = findControl(nativeOf(qtWidget(this)->focusWidget()))) {
    return focused;
  }
  return activeControl;
}

void TForm::Show() {
  applyTabChain();
  QWidget* window = qtWidget(this);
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
    qtWidget(activeControl)->setFocus();
  }
}

void TForm::centreOnScreen() {
  QWidget* window = qtWidget(this);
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

void TForm::Close() { qtWidget(this)->close(); }

void TForm::setAcceptDroppedFiles(bool accept) { qtWidget(this)->setAcceptDrops(accept); }

// ---- TButton

TButton::TButton(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, nativeFor(new QPushButton(parentWidget(parent)))) {
  auto* button = static_cast<QPushButton*>(qtWidget(this));
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, [this] { runEventHandler(OnClick, this); });
}

void TButton::setCaption(const std::string& caption) {
  static_cast<QPushButton*>(qtWidget(this))->setText(toQString(caption));
}

std::string TButton::Caption() const {
  return static_cast<QPushButton*>(qtWidget(this))->text().toStdString();
}

void TButton::Click() { static_cast<QPushButton*>(qtWidget(this))->click(); }

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, nativeFor(new QCheckBox(parentWidget(parent)))) {
  QObject::connect(static_cast<QCheckBox*>(qtWidget(this)), &QCheckBox::clicked,
                   [this] { runEventHandler(OnClick, this); });
}

void TCheckBox::setCaption(const std::string& caption) {
  static_cast<QCheckBox*>(qtWidget(this))->setText(toQString(caption));
}

std::string TCheckBox::Caption() const {
  return static_cast<QCheckBox*>(qtWidget(this))->text().toStdString();
}

void TCheckBox::setChecked(bool checked) {
  static_cast<QCheckBox*>(qtWidget(this))->setChecked(checked);
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(qtWidget(this))->isChecked(); }

// ---- TPanel

TPanel::TPanel(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, nativeFor(new PanelWidget(parentWidget(parent)))) {}

void TPanel::setCaption(const std::string& caption) {
  auto* panel = static_cast<PanelWidget*>(qtWidget(this));
  panel->caption = toQString(caption);
  panel->update();
}

std::string TPanel::Caption() const {
  return static_cast<PanelWidget*>(qtWidget(this))->caption.toStdString();
}

// ---- TLabel

TLabel::TLabel(TComponent* owner, TWinControl* parent)
    : TControl(owner, parent, nativeFor(new LabelWidget(parentWidget(parent)))) {
  auto* label = static_cast<QLabel*>(qtWidget(this));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(false);
}

void TLabel::setCaption(const std::string& caption) {
  static_cast<QLabel*>(qtWidget(this))->setText(toQString(caption));
}

std::string TLabel::Caption() const {
  return static_cast<QLabel*>(qtWidget(this))->text().toStdString();
}

void TLabel::setPathEllipsis(bool ellipsis) {
  auto* label = static_cast<LabelWidget*>(qtWidget(this));
  label->pathEllipsis = ellipsis;
  label->update();
}

bool TLabel::PathEllipsis() const {
  return static_cast<LabelWidget*>(qtWidget(this))->pathEllipsis;
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, nativeFor(new QProgressBar(parentWidget(parent)))) {
  auto* bar = static_cast<QProgressBar*>(qtWidget(this));
  bar->setTextVisible(false);
  bar->setOrientation(Qt::Horizontal);
  apply();
}

void TProgressBar::apply() {
  current = std::clamp(current, minimum, maximum);
  auto* bar = static_cast<QProgressBar*>(qtWidget(this));
  bar->setRange(minimum, maximum);
  bar->setValue(current);
}

// ---- TSpinEdit

TSpinEdit::TSpinEdit(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, nativeFor(new QSpinBox(parentWidget(parent)))) {
  auto* box = static_cast<QSpinBox*>(qtWidget(this));
  // A value typed counts once it is complete: on Return or when the focus
  // leaves, as the arrows' steps do at once.
  box->setKeyboardTracking(false);
  apply(minimum);
  QObject::connect(box, &QSpinBox::valueChanged, [this] { runEventHandler(OnChange, this); });
}

void TSpinEdit::apply(int value) {
  auto* box = static_cast<QSpinBox*>(qtWidget(this));
  const QSignalBlocker quiet(box);
  box->setRange(minimum, maximum);
  box->setValue(value);
}

int TSpinEdit::Value() const { return static_cast<QSpinBox*>(qtWidget(this))->value(); }

// ---- TListView

namespace {

// The tree widget that shows a list view as a list of rows.
QTreeWidget* treeOf(const TListView* list) { return static_cast<QTreeWidget*>(qtWidget(list)); }

} // namespace

TListView::TListView(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, nativeFor(new QTreeWidget(parentWidget(parent)))) {
  QTreeWidget* tree = treeOf(this);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setUniformRowHeights(true);
  tree->setAllColumnsShowFocus(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->header()->setSectionsMovable(false);
  tree->header()->setStretchLastSection(false);
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked,
                   [this](QTreeWidgetItem* item, int) {
                     DblClickRow(treeOf(this)->indexOfTopLevelItem(item));
                   });
}

void TListView::setColumns(const std::vector<TListColumn>& columns) {
  QTreeWidget* tree = treeOf(this);
  QStringList headings;
  for (const TListColumn& column : columns) {
    headings.append(toQString(column.caption));
  }
  tree->setColumnCount(static_cast<int>(columns.size()));
  tree->setHeaderLabels(headings);
  for (std::size_t index = 0; index < columns.size(); ++index) {
    tree->setColumnWidth(static_cast<int>(index), columns[index].width);
  }
}

void TListView::setRows(const std::vector<std::vector<std::string>>& rows) {
  QTreeWidget* tree = treeOf(this);
  tree->clear();
  QList<QTreeWidgetItem*> items;
  for (const auto& row : rows) {
    QStringList cells;
    for (const std::string& cell : row) {
      cells.append(toQString(cell));
    }
    items.append(new QTreeWidgetItem(cells));
  }
  tree->addTopLevelItems(items);
}

void TListView::setItemIndex(int row) {
  QTreeWidget* tree = treeOf(this);
  QTreeWidgetItem* item = tree->topLevelItem(row);
  if (item == nullptr) {
    tree->clearSelection();
    return;
  }
  tree->setCurrentItem(item);
  tree->scrollToItem(item);
}

int TListView::RowCount() const { return treeOf(this)->topLevelItemCount(); }

int TListView::ItemIndex() const {
  const QList<QTreeWidgetItem*> selected = treeOf(this)->selectedItems();
  return selected.isEmpty() ? -1 : treeOf(this)->indexOfTopLevelItem(selected.front());
}

// ---- TTimer

struct NativeTimer {
  QTimer timer; // Qt's timer
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), nativeTimer(new NativeTimer) {
  // The deck's owner feeds the sound output every few ms: a coarse timer's
  // 5 % would not matter, but its grouping of timers would.
  nativeTimer->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&nativeTimer->timer, &QTimer::timeout,
                   [this] { runEventHandler(OnTimer, this); });
  apply();
}

TTimer::~TTimer() { delete nativeTimer; }

void TTimer::apply() {
  nativeTimer->timer.setInterval(interval);
  if (running) {
    nativeTimer->timer.start();
  } else {
    nativeTimer->timer.stop();
  }
}

QTimer* qtTimer(const TTimer* timer) { return &timer->native()->timer; }

// ---- filters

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


namespace {

// The Qt name filters of filters, each pattern written by spell.
std::vector<std::string> nameFilters(const std::vector<FileFilter>& filters,
                                     std::string (*spell)(std::string_view)) {
  std::vector<std::string> result;
  for (const FileFilter& filter : filters) {
    std::string patterns;
    for (const auto& pattern : filter.patterns) {
      if (!patterns.empty()) {
        patterns += ' ';
      }
      patterns += spell(pattern);
    }
    result.push_back(filter.description + " (" + patterns + ")");
  }
  return result;
}

} // namespace

std::vector<std::string> qtNameFilters(const std::vector<FileFilter>& filters) {
  return nameFilters(filters, caseInsensitivePattern);
}

std::vector<std::string> qtShownFilters(const std::vector<FileFilter>& filters) {
  return nameFilters(filters, [](std::string_view pattern) { return std::string(pattern); });
}

// ---- TApplication

TApplication::~TApplication() {
  destroyComponents();
  delete ownApplication;
  ownApplication = nullptr;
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
    QWindow* window = mainForm != nullptr ? qtWidget(mainForm)->windowHandle() : nullptr;
    if (window == nullptr || window->isExposed() || !mainForm->Visible()) {
      guarded();
    } else {
      new WhenExposed(window, guarded);
    }
  });
}

void TApplication::BringToFront() {
  if (mainForm != nullptr && qtWidget(mainForm) != nullptr && mainForm->Visible()) {
    qtWidget(mainForm)->raise();
    qtWidget(mainForm)->activateWindow();
  }
}

void TApplication::Terminate() {
  terminated = true;
  if (QApplication::instance() != nullptr) {
    QApplication::exit(0);
  }
}

} // namespace toolkit
