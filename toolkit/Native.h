#ifndef SINUVANE_TOOLKIT_NATIVE_H
#define SINUVANE_TOOLKIT_NATIVE_H

// What each backend (toolkit/qt/, toolkit/win32/) provides to the shared
// part of the window layer beside the members of Toolkit.h and
// platformDialogs (Dialogs.h).

#include "toolkit/Toolkit.h"

namespace toolkit {

// Deletes the backend's side of a control that is going away, together with
// its platform control unless the platform has deleted that already.
void destroyNative(NativeControl* native) noexcept;

} // namespace toolkit

#endif
