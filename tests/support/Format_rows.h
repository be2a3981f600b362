#ifndef SINUVANE_TESTS_SUPPORT_FORMAT_ROWS_H
#define SINUVANE_TESTS_SUPPORT_FORMAT_ROWS_H

// The check of which format the table of formats tells a file to be, by
// its bytes and its name.

#include <vector>

#include <gtest/gtest.h>

#include "conversion/Tape_formats.h"
#include "tests/support/Test_support.h"

namespace test_support {

// A file of the given name and bytes, and the format it is told to be.
struct FormatRow {
  const char* name;
  Bytes bytes;
  MainProgram_ns::TapeFormat format;
};

// Writes each row's file into a folder of its own and checks its format.
inline void expectFormats(const std::vector<FormatRow>& rows) {
  TempDir dir;
  for (const FormatRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(MainProgram_ns::tapeFormatOf(dir.write(row.name, row.bytes)), row.format);
  }
}

} // namespace test_support

#endif
