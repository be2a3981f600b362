// The TAP reader: hand-built tapes and the events they play, and every
// refusal with the smallest file that shows it.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tap/Tap_reader.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_refusals.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Tape_to_pulses.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace {

using Tap_ns::TapError;
using Tap_ns::TapReadError;
using test_support::Bytes;
using test_support::romBlockBytes;
using test_support::romBlockLines;
using test_support::tapBlock;
using test_support::tapBlockClaiming;
using test_support::TapeRecorder;
using test_support::operator+;
using Lines = std::vector<std::string>;

// Plays the whole file into a fresh recorder and hands it back by value, so a test can read the
// blocks, events and lines after the tape has ended. The inner call is qualified because this
// one-argument function hides the two-argument reader of the same name.
TapeRecorder readTap(const Bytes& file) {
  TapeRecorder recorder;
  Tap_ns::readTap(file, recorder);
  return recorder;
}

// The header of a 6912-byte screen called "JPSP" at 16384.
const Bytes jpspHeader = test_support::romHeaderBytes(3, "JPSP", 6912, 16384, 32768);

// Pins the bytes the later tests build on: the length 0x13 counts the 19 bytes after it, words are
// low byte first (6912 is 00 1B), the name is padded to ten characters, and C1 is the XOR of the
// 18 bytes before it. The framed block is thus 21 bytes, which is why a block after it starts at
// offset 21.
TEST(TapReader, TheHeaderTestVectorIsTheSheetsBytes) {
  EXPECT_EQ(tapBlock(jpspHeader),
            (Bytes{0x13, 0x00, 0x00, 0x03, 0x4A, 0x50, 0x53, 0x50, 0x20, 0x20, 0x20,
                   0x20, 0x20, 0x20, 0x00, 0x1B, 0x00, 0x40, 0x00, 0x80, 0xC1}));
}

// A well-formed tape and what it plays.
struct PlayRow {
  const char* name;
  Bytes file;
  // A run such as "2168x3223 L" is 3223 alternating pulses of 2168 T, the first of them low. An
  // odd count ends low, so the next pulse is high.
  Lines lines;
};

std::vector<PlayRow> playRows() {
  using Row = PlayRow;
  // The checksum is FF ^ 0F = F0. Its four leading ones join the four that end 0F, giving the
  // second run of 16 pulses of 1710 T, at two pulses a bit.
  const Bytes code = romBlockBytes(0xFF, {0x0F});
  // The last row's two flags lie either side of the boundary at 0x80. A block of two equal bytes
  // has a valid checksum, since the flag alone is summed.
  const std::vector<Row> rows{
      {"a header: 8063 pilot pulses from low, MSB first, 1000 ms of pause", tapBlock(jpspHeader),
       Lines{"[1 Standard speed data @0]"} + romBlockLines(jpspHeader)},
      {"a data block: 3223 pilot pulses; bytes FF 0F F0, every bit from high",
       tapBlock(code),
       {"[1 Standard speed data @0]", "2168x3223 L", "667 H", "735 L", "1710x16 H", "855x8 H",
        "1710x16 H", "855x8 H", "3500 H", "3496500 L end"}},
      {"header and data, each from a low line after its pause",
       tapBlock(jpspHeader) + tapBlock(code),
       Lines{"[1 Standard speed data @0]"} + romBlockLines(jpspHeader) +
           Lines{"[2 Standard speed data @21]"} + romBlockLines(code)},
      {"the flag chooses the pilot, whatever the length",
       tapBlock({0x7F, 0x7F}) + tapBlock({0x80, 0x80}),
       Lines{"[1 Standard speed data @0]"} + romBlockLines({0x7F, 0x7F}) +
           Lines{"[2 Standard speed data @4]"} + romBlockLines({0x80, 0x80})},
  };
  return rows;
}

TEST(TapReader, BlocksPlayWithTheRomTimingsAndPauses) {
  for (const PlayRow& row : playRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(readTap(row.file).lines(), row.lines);
  }
}

// Debian's tape2pulses plays every tape of the table with the same edges,
// allowing for its differences (tests/support/Tape_to_pulses.h): its line
// starts high, and its pauses have no 1 ms rule.
TEST(TapReader, EdgesAgreeWithTapeToPulses) {
  SKIP_WITHOUT_POSIX("tape2pulses (Debian's fuse-emulator-utils)");
  // Where the test is not skipped, a missing tool is a failure, so the comparison can't drop out
  // unnoticed.
  ASSERT_TRUE(test_support::tapeToPulsesInstalled())
      << "tape2pulses (fuse-emulator-utils) is not installed";
  for (const PlayRow& row : playRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(test_support::readerEdges(readTap(row.file).events()),
              test_support::toolEdges(test_support::tapeToPulses(row.file, ".tap")));
  }
}

TEST(TapReader, ReportsEachRomBlock) {
  // FF ^ 01 ^ 02 is FC, so the closing 00 is a wrong checksum.
  const Bytes badSum{0xFF, 0x01, 0x02, 0x00};
  const TapeRecorder recorder = readTap(tapBlock(jpspHeader) + tapBlock(badSum));
  // Stops the test here on a wrong count, as the lines below index both blocks.
  ASSERT_EQ(recorder.blocks().size(), 2U);
  const auto& header = *recorder.blocks()[0].rom;
  EXPECT_EQ(header.flag, 0x00);
  EXPECT_EQ(header.headerType, 3);
  EXPECT_EQ(header.name, "JPSP      ");
  // This is the length the header announces for the data to follow, not the size of the header
  // block itself.
  EXPECT_EQ(header.dataLength, 6912);
  EXPECT_TRUE(header.checksumOk);
  const auto& data = *recorder.blocks()[1].rom;
  EXPECT_EQ(data.flag, 0xFF);
  // Only the flag 0x00 block here carries a header type; the data block leaves it unset.
  EXPECT_FALSE(data.headerType.has_value());
  EXPECT_FALSE(data.checksumOk);
  // A bad checksum is played all the same.
  EXPECT_EQ(recorder.lines().back(), "3496500 L end");
}

TEST(TapReader, RefusesEveryFileItsBlocksDoNotFrame) {
  struct Row {
    const char* name;
    Bytes file;
    TapError error;
    const char* message;
  };
  // Blocks count from 1, and an offset is that of the length field: a first block of two bytes
  // takes four with its length, so the second is at 0x4. The last two rows are framed correctly
  // yet refused, because a block needs at least two bytes.
  const std::vector<Row> rows{
      {"no byte at all", {}, TapError::empty, "The TAP file is empty"},
      {"one byte of a length field",
       {0x13},
       TapError::lengthCut,
       "TAP block 1 at offset 0x0 is cut short in its length"},
      {"a length field cut after a whole block", tapBlock({0x00, 0x00}) + Bytes{0x02},
       TapError::lengthCut, "TAP block 2 at offset 0x4 is cut short in its length"},
      {"a block one byte short", tapBlockClaiming(3, {0xFF, 0x00}), TapError::pastEnd,
       "TAP block 1 at offset 0x0 runs past the end of the file"},
      {"a length past the end after a whole block",
       tapBlock({0xFF, 0xFF}) + tapBlockClaiming(0xFFFF, {0xFF, 0x00}), TapError::pastEnd,
       "TAP block 2 at offset 0x4 runs past the end of the file"},
      {"a block of no bytes: no flag", tapBlockClaiming(0, {}), TapError::blockTooShort,
       "TAP block 1 at offset 0x0 is too short for a flag byte and a checksum"},
      {"a block of one byte: no checksum", tapBlock({0xFF}), TapError::blockTooShort,
       "TAP block 1 at offset 0x0 is too short for a flag byte and a checksum"},
  };
  test_support::expectEveryRefusal<TapReadError>(Tap_ns::readTap, rows, Tap_ns::tapErrors);
}

} // namespace
