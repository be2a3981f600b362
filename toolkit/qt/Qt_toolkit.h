#ifndef SINUVANE_TOOLKIT_QT_QT_TOOLKIT_H
#define SINUVANE_TOOLKIT_QT_QT_TOOLKIT_H

// What the Qt backend of the window layer shows of itself, for its own
// files, its tests and the pictures of the window.

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Dialogs.h"
#include "toolkit/Toolkit.h"

class QFileDialog;
class QFont;
class QTimer;
class QWidget;

namespace toolkit {

// The widget of a control.
QWidget* qtWidget(const TControl* control);

// Qt's timer of a timer.
QTimer* qtTimer(const TTimer* timer);

// The installed face used for name: the substitute when name is a face that
// Linux desktops lack ("MS Sans Serif"), else name itself.
std::string substituteFontName(const std::string& name);

// The Qt font for font, after substitution.
QFont toQFont(const TFont& font);

// The case-insensitive form of a wildcard pattern: each letter outside a
// bracket expression becomes a bracket of both cases ("*.csw" becomes
// "*.[cC][sS][wW]").
std::string caseInsensitivePattern(std::string_view pattern);

// The Qt name filters of an open dialog's filter entries, each pattern made
// case-insensitive ("*.csw" lists as "*.[cC][sS][wW]").
std::vector<std::string> qtNameFilters(const std::vector<FileFilter>& filters);

// The Qt name filters of an open dialog's filter entries as the user reads
// them ("CSW Audio (*.csw)"): what the dialog shows.
std::vector<std::string> qtShownFilters(const std::vector<FileFilter>& filters);

// Sets up dialog for request: file mode, options, the folder it starts in
// and the name filters, shown as the user reads them (qtShownFilters) and,
// in the dialog's own view, matched whatever the case (qtNameFilters). The
// Qt open dialog uses it; tests use it to check what a request lists.
void prepareFileDialog(QFileDialog& dialog, const OpenFileRequest& request);

} // namespace toolkit

#endif
