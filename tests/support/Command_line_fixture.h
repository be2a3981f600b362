#ifndef SINUVANE_TESTS_SUPPORT_COMMAND_LINE_FIXTURE_H
#define SINUVANE_TESTS_SUPPORT_COMMAND_LINE_FIXTURE_H

// The start of every test of the command-line converter: a folder of its
// own, and the converter run in the test's process with what it printed
// kept.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "tests/support/Csw_builder.h"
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

  // Converts tape with options, and a CSW file of pulses (in ticks of a
  // clock of clock a second, the first low) with the same options and the
  // rate of 44100 Hz unless they choose one; the two WAV files must be the
  // same bytes: the tape is drawn as the pulse rule draws those pulses.
  void expectDrawnAsPulses(const std::string& tape, const std::vector<std::uint32_t>& pulses,
                           std::uint32_t clock, const std::vector<std::string>& options) {
    CswHeader header;
    header.sampleRate = clock;
    const std::string csw = dir.write("pulses.csw", buildCsw(header, pulses));
    std::vector<std::string> arguments = options;
    arguments.push_back(tape);
    ASSERT_EQ(run(arguments), 0) << err.str();
    arguments = options;
    if (std::find(options.begin(), options.end(), "--rate") == options.end()) {
      arguments.insert(arguments.end(), {"--rate", "44100"});
    }
    arguments.push_back(csw);
    ASSERT_EQ(run(arguments), 0) << err.str();
    EXPECT_EQ(readBytes(MainProgram_ns::outputFileName(tape)), readBytes(dir.file("pulses.wav")));
  }

  TempDir dir;            // the folder of the test's files
  std::ostringstream out; // what the last run printed on standard output
  std::ostringstream err; // what the last run printed on standard error
};

} // namespace test_support

#endif
