#ifndef SINUVANE_TESTS_SUPPORT_WINDOW_START_H
#define SINUVANE_TESTS_SUPPORT_WINDOW_START_H

// The window program started as its entry starts it, without the event loop:
// the window tests click and read the window themselves.

#include "conversion/Mainprogram.h"
#include "toolkit/Toolkit.h"
#include "ui/User_Interface.h"

namespace test_support {

// Makes and shows the main window with the program's title and exception
// handler. A failed close of an earlier test leaves its stream flagged;
// closing with nothing open clears it first.
inline void startTheWindow() {
  MainProgram_ns::closeOutput();
  toolkit::Application->Initialize();
  toolkit::Application->setTitle("Sinuvane");
  toolkit::Application->CreateForm(userInterface);
  toolkit::Application->OnException = [](toolkit::TObject* sender, toolkit::Exception& error) {
    userInterface->applicationException(sender, error);
  };
  userInterface->Show();
}

} // namespace test_support

#endif
