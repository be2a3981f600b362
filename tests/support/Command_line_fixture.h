#ifndef SINUVANE_TESTS_SUPPORT_COMMAND_LINE_FIXTURE_H
#define SINUVANE_TESTS_SUPPORT_COMMAND_LINE_FIXTURE_H

// The start of every test of the command-line converter: a folder of its
// own, and the converter run in the test's process with what it printed
// kept.

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "tests/support/Test_support.h"

namespace test_support {

class CommandLineFixture : public ::testing::Test {
protected:
  // Runs the converter on arguments and keeps what it printed; with
  // showProgress it draws its bar on a terminal of columns() columns.
  int run(const std::vector<std::string>& arguments, bool showProgress = false,
          std::size_t (*columns)() = nullptr) {
    out.str("");
    err.str("");
    Console console;
    console.showProgress = showProgress;
    console.columns = columns;
    return runCommandLine(arguments, out, err, console);
  }

  TempDir dir;            // the folder of the test's files
  std::ostringstream out; // what the last run printed on standard output
  std::ostringstream err; // what the last run printed on standard error
};

} // namespace test_support

#endif
