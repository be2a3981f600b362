#ifndef SINUVANE_TESTS_SUPPORT_TAPE_REFUSALS_H
#define SINUVANE_TESTS_SUPPORT_TAPE_REFUSALS_H

// The check of a tape image reader's table of refusals: every row's file is
// refused with the row's error and exact text before anything plays, and
// every error of the reader's table has a row.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/Sound_error.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Test_support.h"

namespace test_support {

// Reads each row's file with read into a recorder; the rows hold name,
// file, error (the code) and message (the exact text). ReadError is the
// reader's exception type.
template <class ReadError, class Read, class Row, class Code, std::size_t N>
void expectEveryRefusal(Read read, const std::vector<Row>& rows,
                        const std::array<ErrorEntry<Code>, N>& table) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TapeRecorder recorder;
    try {
      read(row.file, recorder);
      ADD_FAILURE() << "no refusal";
    } catch (const ReadError& error) {
      EXPECT_EQ(error.code(), row.error);
      EXPECT_EQ(std::string(error.what()), row.message);
    }
    // Refused before anything was played.
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_TRUE(recorder.blocks().empty());
  }
  expectEveryErrorHasARow(table, rows, &Row::error);
}

} // namespace test_support

#endif
