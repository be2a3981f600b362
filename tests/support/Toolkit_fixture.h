#ifndef SINUVANE_TESTS_SUPPORT_TOOLKIT_FIXTURE_H
#define SINUVANE_TESTS_SUPPORT_TOOLKIT_FIXTURE_H

// The start of every test of the window layer, on either backend: the
// application set up with the program's title and no exception handler, the
// dialogs scripted, and a form like the main window.

#include <memory>

#include <gtest/gtest.h>

#include "tests/support/Scripted_dialogs.h"
#include "toolkit/Toolkit.h"

namespace test_support {

// The application title the boxes must carry.
inline constexpr const char* applicationTitle = "Sinuvane";

class ToolkitFixture : public ::testing::Test {
protected:
  void SetUp() override {
    toolkit::Application->Initialize();
    toolkit::Application->setTitle(applicationTitle);
    toolkit::Application->OnException = nullptr;
  }
  void TearDown() override { toolkit::Application->OnException = nullptr; }

  // A form like the main window: fixed 610 x 250, no maximize, centred.
  static std::unique_ptr<toolkit::TForm> makeForm() {
    auto form = std::make_unique<toolkit::TForm>(nullptr);
    form->setName("form");
    form->setCaption("Test form");
    form->setBounds(0, 0, 610, 250);
    form->setConstraints(toolkit::TSizeConstraints{610, 250, 610, 250});
    form->setBorderIcons({toolkit::biSystemMenu, toolkit::biMinimize});
    form->setPosition(toolkit::poScreenCenter);
    return form;
  }

  toolkit::ScriptedDialogs scripted; // records boxes and beeps, answers the open dialog
};

} // namespace test_support

#endif
