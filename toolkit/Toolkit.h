#ifndef SINUVANE_TOOLKIT_TOOLKIT_H
#define SINUVANE_TOOLKIT_TOOLKIT_H

// A small window layer: the application object, a form and the few controls
// the main window uses, under the names the window uses. This part holds no
// type of any platform: ownership, tab order, ranges, fonts and colours as
// values, and the routing of exceptions are here (Toolkit.cpp); the controls
// themselves are those of a backend the build chooses, Qt 6 Widgets on Linux
// (toolkit/qt/) or the classic Win32 controls on Windows (toolkit/win32/).
// Texts are UTF-8; so are file names.

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

// The backend's side of one control: a Qt widget or a Win32 window, with
// whatever the backend keeps beside it. Each backend defines it.
struct NativeControl;

// The UI's exception: a message text, the reason the system gave for the
// failure, if any, and the file it speaks of, if any. It is deliberately not
// a std::exception, so that code catching the core's error family lets it
// pass.
class Exception {
public:
  // An exception carrying message, and reason and file when not empty.
  explicit Exception(std::string message, std::string reason = {}, std::string file = {})
      : text(std::move(message)), why(std::move(reason)), subject(std::move(file)) {}
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  // The message text.
  const std::string& Message() const { return text; }
  // The system's reason ("No such file or directory"), or empty.
  const std::string& Reason() const { return why; }
  // The file the message speaks of, or empty.
  const std::string& File() const { return subject; }

private:
  std::string text;    // the message text
  std::string why;     // the system's reason, or empty
  std::string subject; // the file it speaks of, or empty
};

// Base of every object of the layer.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An object with a name that may own other components; an owner deletes what
// it owns, the last created first.
class TComponent : public TObject {
public:
  // A component owned by owner (nullptr: owned by nobody).
  explicit TComponent(TComponent* owner);
  // Deletes the owned components and leaves the owner's list.
  ~TComponent() override;

  // Sets the component's name.
  virtual void setName(const std::string& name);
  // The component's name.
  const std::string& Name() const { return name; }
  // The owner, or nullptr.
  TComponent* Owner() const { return ownerComponent; }

protected:
  // Deletes the owned components, the last created first; safe to repeat.
  void destroyComponents() noexcept;

private:
  TComponent* ownerComponent;          // the component that deletes this one
  std::vector<TComponent*> components; // the components this one owns
  std::string name;                    // the component's name
};

// Colours the window uses.
enum TColor {
  clBtnFace,    // the desktop's face colour of buttons and dialogs
  clWindowText, // the desktop's text colour
  clRed,        // pure red
};

// A font as the window describes it.
struct TFont {
  // Face name; the backend substitutes faces its desktop lacks.
  std::string Name = "MS Sans Serif";
  // Negative: character height in pixels; positive: cell height in pixels.
  int Height = -11;
  // True for a bold face.
  bool Bold = false;
  // Text colour.
  TColor Color = clWindowText;
};

class TWinControl;

// A control of the backend: name, bounds, visibility, font and state.
class TControl : public TComponent {
public:
  // Deletes the owned components, then the backend's control; leaves the
  // parent.
  ~TControl() override;

  // Sets the name; the backend's control carries it (Qt's objectName).
  void setName(const std::string& name) override;
  // Places the control at left, top (in its parent) with the given size.
  void setBounds(int left, int top, int width, int height);
  // Position and size.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  // Shows or hides the control.
  virtual void setVisible(bool visible);
  // The control's own visibility (a shown control in a hidden parent is visible).
  virtual bool Visible() const;
  // Enables or disables the control and everything in it.
  virtual void setEnabled(bool enabled);
  // The control's own enabled state.
  bool Enabled() const;
  // Sets the control's font and text colour.
  void setFont(const TFont& font);
  // The control's font as set.
  const TFont& Font() const { return font; }
  // Paints the control and its children now, without the event loop.
  void Repaint();
  // The parent control, or nullptr.
  TWinControl* Parent() const { return parentControl; }
  // The backend's control (for the backend, its tests and pictures).
  NativeControl* native() const { return nativeControl; }

protected:
  // A control owned by owner inside parent, shown by native (which the
  // control deletes; made by the backend inside the parent's).
  TControl(TComponent* owner, TWinControl* parent, NativeControl* native);

private:
  friend class TWinControl;
  TWinControl* parentControl;   // the control this one sits in
  NativeControl* nativeControl; // the backend's control
  TFont font;                   // the font as set
  bool visible = true;          // the own visibility flag
};

// A control that can hold the focus and contain other controls; its
// children's tab order is kept per parent.
class TWinControl : public TControl {
public:
  // Leaves the parent's tab list; the children forget this parent.
  ~TWinControl() override;

  // Moves the control to position order (0 first) in its parent's tab list.
  void setTabOrder(int order);
  // The control's position in its parent's tab list.
  int TabOrder() const;

protected:
  // As TControl; joins the end of the parent's tab list.
  TWinControl(TComponent* owner, TWinControl* parent, NativeControl* native);
  // Applies the tab lists of the whole window to the backend's focus chain.
  void applyTabChain();
  // The control of target among this control's descendants, or nullptr.
  TWinControl* findControl(const NativeControl* target) const;

private:
  friend class TControl;
  // Appends this control's children, in tab order, each followed by its own.
  void collectTabChain(std::vector<TWinControl*>& chain) const;
  std::vector<TWinControl*> tabList; // the child controls that take part in tabbing, in tab order
  std::vector<TControl*> children;   // every child control
};

// The width and height limits of a form; 0 means no limit.
struct TSizeConstraints {
  int MinWidth = 0;  // smallest width
  int MinHeight = 0; // smallest height
  int MaxWidth = 0;  // largest width
  int MaxHeight = 0; // largest height
};

// The buttons of a form's title bar.
enum TBorderIcon {
  biSystemMenu, // the window menu and the close button
  biMinimize,   // the minimize button
  biMaximize,   // the maximize button
};
// A set of title bar buttons.
using TBorderIcons = std::set<TBorderIcon>;

// Where a form appears when shown.
enum TPosition {
  poDesigned,     // at its bounds
  poScreenCenter, // centred on the screen
};

// The keys a form's key preview tells of; every other key passes by.
enum class TKey {
  none,  // no key: a handler that took the key sets it so
  space, // the space bar
  enter, // Return
  left,  // the arrow keys
  right,
  up,
  down,
};

// A top-level window.
class TForm : public TWinControl {
public:
  // A hidden form owned by owner.
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Sets the title bar text.
  void setCaption(const std::string& caption);
  // The title bar text.
  std::string Caption() const;
  // Limits the size; equal limits fix it.
  void setConstraints(const TSizeConstraints& constraints);
  // The size limits.
  const TSizeConstraints& Constraints() const { return constraints; }
  // Chooses the title bar buttons.
  void setBorderIcons(const TBorderIcons& icons);
  // The title bar buttons.
  const TBorderIcons& BorderIcons() const { return borderIcons; }
  // Chooses where the form appears when shown.
  void setPosition(TPosition where) { position = where; }
  // Where the form appears when shown.
  TPosition Position() const { return position; }
  // Sets the background colour.
  void setColor(TColor color);
  // The background colour.
  TColor Color() const { return color; }
  // Enables or disables the form. Disabling remembers the focused control;
  // enabling drops the key presses and clicks made while the form was
  // disabled, then gives the focus back to the active control.
  void setEnabled(bool enabled) override;
  // Shows (true) or hides (false) the form.
  void setVisible(bool visible) override;
  // True while the form is shown.
  bool Visible() const override;
  // Gives control the focus, now or as soon as the form can take it.
  void setActiveControl(TWinControl* control);
  // The control with the focus, else the one last made active.
  TWinControl* ActiveControl() const;
  // Shows the form (centred if so positioned), brings it to the front and
  // focuses the active control.
  void Show();
  // Closes the form; closing the main form ends the application's Run.
  void Close();
  // Lets the user drop files on the form (from a file manager): each drop
  // runs OnDropFiles. A disabled form takes no drop.
  void setAcceptDroppedFiles(bool accept);

  // Runs when files are dropped on the form, with the form as sender and
  // their paths (UTF-8) in the order the drop gave them.
  std::function<void(TObject*, const std::vector<std::string>&)> OnDropFiles;

  // Runs OnDropFiles for files as a drop does; an exception goes to the
  // application's exception handler. The backends' drops come here.
  void DropFiles(const std::vector<std::string>& files);

  // With true, OnKeyDown sees every key of TKey pressed in the form before
  // the control with the focus does.
  void setKeyPreview(bool preview) { keyPreview = preview; }
  // Whether OnKeyDown sees the keys first.
  bool KeyPreview() const { return keyPreview; }
  // Runs for a key pressed in the form while KeyPreview is set, with the
  // form as sender; a handler that sets key to TKey::none takes it, and the
  // control with the focus never sees it.
  std::function<void(TObject*, TKey&)> OnKeyDown;
  // Runs OnKeyDown for key as a key press does, when KeyPreview is set;
  // returns whether the handler took the key. An exception goes to the
  // application's exception handler. The backends' key presses come here.
  bool KeyDown(TKey key);

  // Runs once the form has been closed (its close button, Close), with the
  // form as sender.
  std::function<void(TObject*)> OnClose;
  // Runs OnClose as a close does. The backends' closes come here.
  void Closed();

private:
  // Moves the window so that its frame is centred on its screen.
  void centreOnScreen();
  // Discards the input that waits for the form while it is disabled.
  void dropInputWhileDisabled();
  TSizeConstraints constraints;                                   // the size limits
  TBorderIcons borderIcons{biSystemMenu, biMinimize, biMaximize}; // title bar buttons
  TPosition position = poDesigned;                                // where it appears
  TColor color = clBtnFace;                                       // background colour
  TWinControl* activeControl = nullptr;                           // the control to focus
  bool focusPending = false; // true when the active control could not take the focus yet
  bool keyPreview = false;   // OnKeyDown sees the keys first
};

// A push button.
class TButton : public TWinControl {
public:
  // A button owned by owner inside parent.
  TButton(TComponent* owner, TWinControl* parent);
  // Sets the button's text.
  void setCaption(const std::string& caption);
  // The button's text.
  std::string Caption() const;
  // Clicks the button as the user would: nothing when disabled, and an
  // exception of OnClick goes to the application's exception handler.
  void Click();

  // Runs when the button is clicked, with the button as sender.
  std::function<void(TObject*)> OnClick;
};

// A check box.
class TCheckBox : public TWinControl {
public:
  // An unchecked box owned by owner inside parent.
  TCheckBox(TComponent* owner, TWinControl* parent);
  // Sets the text beside the box.
  void setCaption(const std::string& caption);
  // The text beside the box.
  std::string Caption() const;
  // Ticks or clears the box.
  void setChecked(bool checked);
  // True when the box is ticked.
  bool Checked() const;

  // Runs when the user ticks or clears the box, with the box as sender;
  // setChecked does not run it.
  std::function<void(TObject*)> OnClick;
};

// A raised panel that holds other controls, with an optional centred caption.
class TPanel : public TWinControl {
public:
  // A panel owned by owner inside parent.
  TPanel(TComponent* owner, TWinControl* parent);
  // Sets the centred text; empty for none.
  void setCaption(const std::string& caption);
  // The centred text.
  std::string Caption() const;
};

// A line of text at the top left of its bounds, clipped to them.
class TLabel : public TControl {
public:
  // A label owned by owner inside parent.
  TLabel(TComponent* owner, TWinControl* parent);
  // Sets the text.
  void setCaption(const std::string& caption);
  // The text.
  std::string Caption() const;
  // With true, a text wider than the label is drawn with its middle left
  // out and an ellipsis in its place, so that both ends of a path show;
  // Caption stays the whole text.
  void setPathEllipsis(bool ellipsis);
  // True when a long text is drawn shortened in its middle.
  bool PathEllipsis() const;
};

// A horizontal progress bar without text. StepIt stops at Max.
class TProgressBar : public TWinControl {
public:
  // A bar from 0 to 100 at 0, step 10, owned by owner inside parent.
  TProgressBar(TComponent* owner, TWinControl* parent);
  // Sets the lowest position; the position is kept in range.
  void setMin(int minimum);
  // The lowest position.
  int Min() const { return minimum; }
  // Sets the highest position; the position is kept in range.
  void setMax(int maximum);
  // The highest position.
  int Max() const { return maximum; }
  // Sets the amount StepIt advances by.
  void setStep(int step) { stepSize = step; }
  // The amount StepIt advances by.
  int Step() const { return stepSize; }
  // Moves the bar to position, kept between Min and Max.
  void setPosition(int position);
  // The bar's position.
  int Position() const { return current; }
  // Advances the position by Step, stopping at Max (at Min for a negative step).
  void StepIt();
  // Asks for a continuous bar rather than blocks (Qt bars are always
  // continuous; Win32 draws blocks unless asked).
  void setSmooth(bool smooth);
  // True when a continuous bar was asked for.
  bool Smooth() const { return smoothBar; }

private:
  // Passes range and position to the backend's bar.
  void apply();
  int minimum = 0;        // lowest position
  int maximum = 100;      // highest position
  int stepSize = 10;      // amount of one StepIt
  int current = 0;        // position
  bool smoothBar = false; // continuous bar asked for
};

// A box that holds a whole number between two limits, typed or stepped
// with its arrows.
class TSpinEdit : public TWinControl {
public:
  // A box from 0 to 100 at 0, owned by owner inside parent.
  TSpinEdit(TComponent* owner, TWinControl* parent);
  // Sets the lowest value; the value is kept in range.
  void setMinValue(int minimum);
  // The lowest value.
  int MinValue() const { return minimum; }
  // Sets the highest value; the value is kept in range.
  void setMaxValue(int maximum);
  // The highest value.
  int MaxValue() const { return maximum; }
  // Shows value, kept between MinValue and MaxValue; OnChange does not run.
  void setValue(int value);
  // The value the box shows, kept between MinValue and MaxValue.
  int Value() const;

  // Runs when the user changes the value, with the box as sender; setValue
  // does not run it.
  std::function<void(TObject*)> OnChange;

private:
  // Passes the range and the value to the backend's box, without OnChange.
  void apply(int value);
  int minimum = 0;   // lowest value
  int maximum = 100; // highest value
};

// One column of a list view: its heading and its width in pixels.
struct TListColumn {
  std::string caption; // the heading
  int width = 0;       // the width
};

// A list of rows of text in columns under their headings, as a report; one
// row at a time is selected, the whole row.
class TListView : public TWinControl {
public:
  // An empty list without columns, owned by owner inside parent.
  TListView(TComponent* owner, TWinControl* parent);
  // Sets the columns, left to right; do it before the first rows.
  void setColumns(const std::vector<TListColumn>& columns);
  // Replaces every row: each row's texts, one a column. No row is selected.
  void setRows(const std::vector<std::vector<std::string>>& rows);
  // The number of rows.
  int RowCount() const;
  // Selects row (from 0; -1: none) and scrolls it into view.
  void setItemIndex(int row);
  // The row selected, or -1.
  int ItemIndex() const;

  // Runs when the user double-clicks a row, with the list as sender and the
  // row (from 0).
  std::function<void(TObject*, int)> OnDblClick;
  // Runs OnDblClick for row as a double click does; an exception goes to
  // the application's exception handler. The backends' double clicks come
  // here.
  void DblClickRow(int row);
};

// The backend's side of a timer. Each backend defines it.
struct NativeTimer;

// A timer that runs OnTimer every Interval ms from the event loop while it
// is enabled.
class TTimer : public TComponent {
public:
  // A disabled timer of 1000 ms owned by owner.
  explicit TTimer(TComponent* owner);
  // Stops the timer.
  ~TTimer() override;
  // Sets the time between two runs of OnTimer, in ms (1 at least); a
  // running timer starts its count again.
  void setInterval(int ms);
  // The time between two runs of OnTimer, in ms.
  int Interval() const { return interval; }
  // Starts (true) or stops (false) the timer.
  void setEnabled(bool enabled);
  // Whether the timer runs.
  bool Enabled() const { return running; }
  // The backend's timer (for the backend and its tests).
  NativeTimer* native() const { return nativeTimer; }

  // Runs each time the interval has passed, with the timer as sender.
  std::function<void(TObject*)> OnTimer;

private:
  // The interval of a new timer, in ms.
  static constexpr int defaultInterval = 1000;
  // Starts or stops the backend's timer as running and interval say.
  void apply();
  NativeTimer* nativeTimer;       // the backend's timer
  int interval = defaultInterval; // ms between two runs
  bool running = false;           // enabled
};

// Options of an open dialog.
enum TOpenOption {
  ofReadOnly,      // the dialog offers no change of files (rename, delete)
  ofHideReadOnly,  // accepted and ignored: the dialog never has a read-only choice
  ofPathMustExist, // only existing files, as ofFileMustExist
  ofFileMustExist, // only existing files
  ofEnableSizing,  // accepted and ignored: the dialog can always be resized
  ofAllowMultiSelect, // several files can be chosen at once
};
// A set of open dialog options.
using TOpenOptions = std::set<TOpenOption>;

// The file-open dialog. Its patterns match whatever the case of the names;
// the user sees them as written ("*.csw").
class TOpenDialog : public TComponent {
public:
  // A dialog owned by owner.
  explicit TOpenDialog(TComponent* owner);
  // Sets the filter: "Description|pattern;pattern|Description|pattern...".
  void setFilter(const std::string& filter) { filterText = filter; }
  // The filter as set.
  const std::string& Filter() const { return filterText; }
  // Sets the options.
  void setOptions(const TOpenOptions& options) { openOptions = options; }
  // The options.
  const TOpenOptions& Options() const { return openOptions; }
  // Sets the folder the dialog starts in; empty: the system's choice.
  void setInitialDir(const std::string& folder) { initialDir = folder; }
  // The folder the dialog starts in.
  const std::string& InitialDir() const { return initialDir; }
  // Chooses the filter entry selected when the dialog opens, from 1; one out
  // of range selects the first.
  void setFilterIndex(int index) { filterIndex = index; }
  // The filter entry selected: as set, and after a choice the one the user
  // had selected.
  int FilterIndex() const { return filterIndex; }
  // Lets the user choose a file (several with ofAllowMultiSelect); true when
  // one was chosen (then FileName is the first, Files all of them); false
  // on cancel, leaving both as they were.
  bool Execute();
  // The chosen file, empty before the first choice.
  const std::string& FileName() const { return fileName; }
  // Every chosen file, in the order the dialog gave them.
  const std::vector<std::string>& Files() const { return fileNames; }

private:
  std::string filterText;             // the filter as set
  TOpenOptions openOptions;           // the options
  std::string initialDir;             // the folder it starts in
  int filterIndex = 1;                // the filter entry selected, from 1
  std::string fileName;               // the first chosen file
  std::vector<std::string> fileNames; // every chosen file
};

// One entry of an open dialog's filter: what the user sees, and the
// wildcard patterns of the files it lists.
struct FileFilter {
  std::string description;           // "CSW Audio"
  std::vector<std::string> patterns; // "*.csw"
};

// The entries of a "Description|pattern;pattern|Description|pattern..."
// filter; empty patterns are left out.
std::vector<FileFilter> parseFilter(const std::string& filter);

// The message with a full stop added when its last character sorts after the
// full stop ("Could not close WAV file" -> "Could not close WAV file.").
std::string withFullStop(const std::string& message);

// The text of the error box for e: its message with withFullStop, then its
// reason, if any, on a second line, also with withFullStop. The box names
// e's file apart from this text.
std::string errorBoxText(const Exception& e);

// The application: title, forms, exception handling and the event loop.
class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Sets the backend up (Qt: creates the Qt application unless one exists;
  // the program's command line is not passed on). Without a display to show
  // windows on, it prints one line saying so on standard error and ends the
  // program with noDisplayExitStatus.
  void Initialize();
  // Sets the title that captions the message boxes.
  void setTitle(const std::string& title);
  // The title.
  const std::string& Title() const { return title; }
  // Creates a form of class FormClass owned by the application and stores it
  // in reference; the first form created is the main form.
  template <class FormClass> void CreateForm(FormClass*& reference) {
    reference = new FormClass(this);
    if (mainForm == nullptr) {
      mainForm = reference;
    }
  }
  // The main form, or nullptr.
  TForm* MainForm() const { return mainForm; }
  // Shows the main form and runs the event loop until the main form is
  // closed or Terminate is called. Returns at once when already terminated
  // or without a main form.
  void Run();
  // Shows the standard error box with errorBoxText of the exception, naming
  // its file.
  void ShowException(const Exception& e);
  // Hands the exception being handled to OnException (ShowException when
  // none is set); call it only inside a catch block. Never throws.
  void HandleException(TObject* sender) noexcept;
  // Runs call from the event loop once Run has put the main form on the
  // screen, after the events already waiting; an exception it lets through
  // goes to HandleException.
  void Queue(std::function<void()> call);
  // Raises the main form above other windows.
  void BringToFront();
  // Ends the event loop when control returns to it; Run will not run again.
  void Terminate();
  // True once Terminate was called or the main form closed.
  bool Terminated() const { return terminated; }

  // Receives every exception that an event handler lets through.
  std::function<void(TObject*, Exception&)> OnException;

  // The message of an exception that is neither an Exception nor a
  // std::exception.
  static constexpr const char* unknownExceptionText = "An unexpected error occurred";
  // The exit status of a program that found no display.
  static constexpr int noDisplayExitStatus = 1;

private:
  // Passes e to OnException or ShowException, swallowing what they throw.
  void deliver(TObject* sender, Exception& e) noexcept;
  std::string title;         // title of the boxes and the task bar
  TForm* mainForm = nullptr; // the first form created
  bool terminated = false;   // Terminate was called
};

// The program's application object; it lives until the process ends.
extern TApplication* const Application;

// Shows an information box captioned with the application's title, naming
// file when it is not empty.
void ShowMessage(const std::string& text, const std::string& file = {});

// Shows a warning box captioned with the application's title that names
// file, says text and offers two buttons: proceedCaption ("Convert anyway")
// and Cancel. True when the user chose proceedCaption.
bool AskToProceed(const std::string& file, const std::string& text,
                  const std::string& proceedCaption);

// The beep type of a plain beep, Windows' MB_OK, under a name that
// <windows.h>'s macro of that name cannot replace.
constexpr unsigned mbOk = 0;
// Sounds the desktop's beep; always true.
bool MessageBeep(unsigned type);

} // namespace toolkit

#endif
