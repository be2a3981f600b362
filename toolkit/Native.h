#ifndef SINUVANE_TOOLKIT_NATIVE_H
#define SINUVANE_TOOLKIT_NATIVE_H

// What each backend (toolkit/qt/, toolkit/win32/) provides to the shared
// part of the window layer beside the members of Toolkit.h and
// platformDialogs (Dialogs.h).

#include <functional>

#include "toolkit/Toolkit.h"

namespace toolkit {

// Deletes the backend's side of a control that is going away, together with
// its platform control unless the platform has deleted that already.
void destroyNative(NativeControl* native) noexcept;

// Runs handler, when set, with sender; an exception it lets through goes to
// the application's exception handler.
void runEventHandler(const std::function<void(TObject*)>& handler, TObject* sender) noexcept;

} // namespace toolkit

#endif
