// The PZX reader: hand-built tapes and the events they play, and every
// refusal with the smallest file that shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pzx/Pzx_reader.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_refusals.h"
#include "tests/support/Tape_to_pulses.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"
#include "tests/support/Tape_signal.h"

namespace {

using Pzx_ns::PzxError;
using Pzx_ns::PzxReadError;
using test_support::Bytes;
using test_support::pzxBlock;
using test_support::pzxBlockClaiming;
using test_support::pzxData;
using test_support::pzxHeader;
using test_support::pzxPause;
using test_support::pzxPulses;
using test_support::pzxPulseWords;
using test_support::pzxStop;
using test_support::TapeRecorder;
using test_support::operator+;
using Lines = std::vector<std::string>;

// The PZXT of every tape here: 10 bytes, so the next block is at 10.
const Bytes header = pzxHeader();

// Hands the reader a recorder as its sink and returns what was recorded. Nothing is caught here,
// so a refusal on a tape meant to be good escapes as an exception and fails the test that called
// it.
TapeRecorder readPzx(const Bytes& file) {
  TapeRecorder recorder;
  Pzx_ns::readPzx(file, recorder);
  return recorder;
}

// Each expected line is either a block, as number, tag and byte offset, or a run of pulses, as
// duration in T, an optional count and the level of the first pulse. Levels alternate inside a
// run, so "65538x3 H" sounds high, low, high and the next stretch is low. The word "end" stands on
// the last stretch before the next block or the end of the tape.
TEST(PzxReader, BlocksPlayTheirStatedLevels) {
  struct Row {
    const char* name;
    // Offsets in the rows follow from 8 bytes of tag and size before each body: a PULS of one word
    // takes 10 bytes, so the block after it is at 20. In the row of skipped blocks the bodies of
    // 4, 3 and 2 bytes put the blocks at 10, 22, 33 and 43.
    Bytes blocks; // after the PZXT
    Lines lines;  // after the PZXT's line
  };
  // In the PULS words, 0x8000 then 0x9000 is one duration of 0x9000 = 36864 T, while 0x8003 is a
  // count of 3 for the duration after it, 0x8001 then 0x0002, which is 1 * 65536 + 2 = 65538 T. In
  // the first DATA row 0xFF is 8 one bits, so 16 pulses of 1710 T; the low half of 0x0F and the
  // high half of 0xF0 join into another 16. Bits play from the top of a byte: the first three of
  // 0xBF are 1, 0, 1. The closing 3500 T is the added 1 ms, at the level opposite to the last
  // pulse.
  const std::vector<Row> rows{
      {"a header alone plays nothing", {}, {}},
      {"the ROM's pilot and syncs; the tape's end finishes the last edge",
       pzxPulses({{2168, 8063}, {667}, {735}}),
       {"[2 PULS @10]", "2168x8063 L", "667 H", "735 L", "3500 H end"}},
      {"a pulse of 0 T first makes the block start high",
       pzxPulseWords({0, 1000}),
       {"[2 PULS @10]", "1000 H", "3500 L end"}},
      {"0x8000 opens a long duration; a count before one repeats it",
       pzxPulseWords({0x8000, 0x9000, 0x8003, 0x8001, 0x0002}),
       {"[2 PULS @10]", "36864 L", "65538x3 H", "3500 L end"}},
      {"an even count of 0 T pulses leaves the level",
       pzxPulseWords({0x8002, 0, 500}),
       {"[2 PULS @10]", "500 L", "3500 H end"}},
      {"a ROM data block: bits from high, the tail after them",
       pzxData(24, true, 945, {855, 855}, {1710, 1710}, {0xFF, 0x0F, 0xF0}),
       {"[2 DATA @10]", "1710x16 H", "855x8 H", "1710x16 H", "855x8 H", "945 H", "3500 L end"}},
      {"only the first bits of the last byte play",
       pzxData(3, false, 0, {100}, {200}, {0xBF}),
       {"[2 DATA @10]", "200 L", "100 H", "200 L", "3500 H end"}},
      {"a bit of no pulses plays nothing",
       pzxData(8, false, 300, {}, {200}, {0x01}),
       {"[2 DATA @10]", "200 L", "300 H", "3500 L end"}},
      {"no bits: only the tail",
       pzxData(0, true, 300, {100}, {200}, {}),
       {"[2 DATA @10]", "300 H", "3500 L end"}},
      {"a pause has its stated level, and the tape ends on it",
       pzxPulses({{100}}) + pzxPause(7000, true),
       {"[2 PULS @10]", "100 L end", "[3 PAUS @20]", "7000 H end"}},
      {"a stop is 2000 ms of pause under the pause rule",
       pzxPulses({{100}}) + pzxStop(1),
       {"[2 PULS @10]", "100 L end", "[3 STOP @20]", "0 H end stop"}},
      {"every block starts at its own level",
       pzxPulses({{100}}) + pzxPulses({{200}}),
       {"[2 PULS @10]", "100 L end", "[3 PULS @20]", "200 L", "3500 H end"}},
      {"browse points, unknown tags and joined files make no sound",
       pzxBlock("BRWS", {'s', 'i', 'd', 'e'}) + pzxBlock("abcd", {1, 2, 3}) + pzxHeader(1, 7) +
           pzxPulses({{100}}),
       {"[2 BRWS @10]", "[3 abcd @22]", "[4 PZXT @33]", "[5 PULS @43]", "100 L", "3500 H end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The header's own line is put in front here, as every row's tape starts with that block; the
    // rows therefore count their blocks from 2.
    EXPECT_EQ(readPzx(header + row.blocks).lines(), Lines{"[1 PZXT @0]"} + row.lines);
  }
}

// Debian's tape2pulses plays the same stretches: PZX states levels and
// pauses, so nothing differs but what these tapes avoid: the 1 ms this
// reader adds to a tape that does not end on a pause (each ends on one),
// and a stop drawn as 2 s of pause (none has a stop).
TEST(PzxReader, StretchesAgreeWithTapeToPulses) {
  SKIP_WITHOUT_POSIX("tape2pulses (Debian's fuse-emulator-utils)");
  // A missing program fails the test instead of skipping it, so an incomplete setup can't pass for
  // an agreement between the two readers.
  ASSERT_TRUE(test_support::tapeToPulsesInstalled())
      << "tape2pulses (fuse-emulator-utils) is not installed";
  // The third tape's zero bit is 100, 0 and 50 T: the middle pulse flips the level twice in no
  // time, so 150 T sound at one level. Its 11 bits take all of 0xA5 and the top three bits of
  // 0xE0, and then the tail follows.
  const std::vector<std::pair<const char*, Bytes>> tapes{
      {"a ROM block", pzxPulses({{2168, 3223}, {667}, {735}}) +
                          pzxData(24, true, 945, {855, 855}, {1710, 1710}, {0xFF, 0x0F, 0xF0}) +
                          pzxPause(3500000, false)},
      {"long durations, counts and pulses of 0 T",
       pzxPulseWords({0, 1000, 0x8000, 0x9000, 0x8003, 0x8001, 0x0002, 0x8002, 0, 500}) +
           pzxPause(7000, true)},
      {"odd bits, a pulse of 0 T inside a bit, a tail",
       pzxData(11, false, 300, {100, 0, 50}, {200}, {0xA5, 0xE0}) + pzxPause(7000, false)},
      {"joined files and skipped blocks", pzxPulses({{100, 3}}) + pzxBlock("BRWS", {'x'}) +
                                              pzxHeader(1, 1) + pzxBlock("priv", {1}) +
                                              pzxPulses({{200, 2}}) + pzxPause(35000, false)},
  };
  for (const auto& [name, blocks] : tapes) {
    SCOPED_TRACE(name);
    const Bytes file = header + blocks;
    // Only time and level are compared: the recorder's events are first turned into the form that
    // tapeToPulses returns.
    EXPECT_EQ(test_support::stretchesOf(readPzx(file).events()),
              test_support::tapeToPulses(file, ".pzx"));
  }
}

// The first text of a header is the title and the rest are pairs of a name and its value. "Year"
// comes last with no partner, so it is told with an empty value and not dropped; a browse text is
// told just as it stands.
TEST(PzxReader, TellsTheHeaderAndBrowseTexts) {
  const TapeRecorder recorder = readPzx(pzxHeader(1, 0, {"Game", "Author", "Someone", "Year"}) +
                                        pzxBlock("BRWS", {'L', 'e', 'v', 'e', 'l', ' ', '2'}));
  // An ASSERT, because the lines below index the blocks and must not run on a shorter list.
  ASSERT_EQ(recorder.blocks().size(), 2U);
  EXPECT_EQ(recorder.blocks()[0].text, "Game; Author: Someone; Year: ");
  EXPECT_EQ(recorder.blocks()[1].text, "Level 2");
}

// A DATA block that holds the ROM's bytes in the ROM's encoding (each bit
// two pulses of 855 or 1710 T, whole bytes) is told as a ROM block is: its
// flag, a header's details and whether the checksum holds. Other timings
// and part bytes are the bytes of some other loader.
TEST(PzxReader, TellsTheRomBytesOfADataBlockInTheRomsEncoding) {
  const Bytes romHeader = test_support::romHeaderBytes(0, "pzxgame", 100, 10, 100);
  Bytes badData = test_support::romBlockBytes(0xFF, {1, 2, 3});
  // The last byte is the checksum, the XOR of the flag and the data: 0xFF ^ 1 ^ 2 ^ 3 is 0xFF, and
  // the flipped bit makes it 0xFE.
  badData.back() ^= 1;
  // A DATA block states its length in bits. The ROM header is 19 bytes with its flag and checksum,
  // so 152 bits, and the row with part of a byte claims 151.
  const auto bitsOf = [](const Bytes& bytes) { return static_cast<std::uint32_t>(8 * bytes.size()); };
  struct Row {
    const char* name;
    Bytes block;
    // An empty value means that the block must not be told as a ROM block at all, which differs
    // from a ROM block whose checksum is bad.
    std::optional<Tape_ns::RomBlockInfo> rom;
  };
  Tape_ns::RomBlockInfo headerInfo;
  headerInfo.flag = 0;
  headerInfo.headerType = 0;
  // The name field of a ROM header is ten characters wide and is told with its padding: seven
  // letters and three spaces.
  headerInfo.name = "pzxgame   ";
  headerInfo.dataLength = 100;
  headerInfo.checksumOk = true;
  // Only the flag is set: a data block has no type, name or length to tell, and the row counts on
  // checksumOk being false by default.
  Tape_ns::RomBlockInfo dataInfo;
  dataInfo.flag = 0xFF;
  // The refused rows with timings, pulse counts or a part byte carry the very bytes of the
  // accepted header, so the encoding alone decides. The second row starts low and has no tail,
  // which shows that neither matters.
  const std::vector<Row> rows{
      {"a ROM header", pzxData(bitsOf(romHeader), true, 945, {855, 855}, {1710, 1710}, romHeader),
       headerInfo},
      {"ROM data with a bad checksum, starting low",
       pzxData(bitsOf(badData), false, 0, {855, 855}, {1710, 1710}, badData), dataInfo},
      {"other timings", pzxData(bitsOf(romHeader), true, 945, {600, 600}, {1200, 1200}, romHeader),
       std::nullopt},
      {"one pulse a bit", pzxData(bitsOf(romHeader), true, 945, {855}, {1710}, romHeader),
       std::nullopt},
      {"part of a byte", pzxData(bitsOf(romHeader) - 1, true, 945, {855, 855}, {1710, 1710},
                                 romHeader),
       std::nullopt},
      {"no bits", pzxData(0, true, 945, {855, 855}, {1710, 1710}, {}), std::nullopt},
  };
  // Both sides are compared as text, so a failure shows every field at once and an absent field
  // reads as "none" instead of as a zero.
  const auto asText = [](const std::optional<Tape_ns::RomBlockInfo>& rom) {
    if (!rom) {
      return std::string("none");
    }
    return "flag " + std::to_string(rom->flag) + ", type " +
           (rom->headerType ? std::to_string(*rom->headerType) : "none") + ", name \"" +
           rom->name + "\", length " +
           (rom->dataLength ? std::to_string(*rom->dataLength) : "none") + ", checksum " +
           (rom->checksumOk ? "ok" : "bad");
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TapeRecorder recorder = readPzx(header + row.block);
    ASSERT_EQ(recorder.blocks().size(), 2U);
    // Block 0 is the PZXT header, so the DATA block under test is at index 1.
    EXPECT_EQ(asText(recorder.blocks()[1].rom), asText(row.rom));
  }
}

TEST(PzxReader, RefusesEveryBrokenBlock) {
  struct Row {
    const char* name;
    Bytes file;
    PzxError error;
    const char* message;
  };
  // Each file breaks one rule by as little as it can. DATA has 8 bytes of fixed fields and the row
  // gives 7; 9 bits need 2 bytes and get 1; a table of two pulses needs 4 bytes and gets 2. The
  // size is checked for unknown tags too, as a block that can't be played must still be stepped
  // over. Messages count blocks from 1 and give offsets in hexadecimal, so 0xA is the first byte
  // after the header.
  const std::vector<Row> rows{
      {"no byte at all", {}, PzxError::noHeader, "The PZX file does not begin with a PZXT block"},
      {"another block first", pzxPulses({{100}}) + header, PzxError::noHeader,
       "The PZX file does not begin with a PZXT block"},
      {"a header cut in its size",
       {'P', 'Z', 'X', 'T', 2, 0},
       PzxError::cutShort,
       "PZX block 1 (PZXT) at offset 0x0 is cut short"},
      {"a block whose size runs past the end", header + pzxBlockClaiming("PULS", 4, {1, 0}),
       PzxError::cutShort, "PZX block 2 (PULS) at offset 0xA is cut short"},
      {"an unknown block whose size runs past the end",
       header + pzxBlockClaiming("xyz!", 0x10000, {}), PzxError::cutShort,
       "PZX block 2 (xyz!) at offset 0xA is cut short"},
      {"a header without its minor version", pzxBlock("PZXT", {1}), PzxError::tooSmall,
       "PZX block 1 (PZXT) at offset 0x0 is too small for its fields"},
      {"a header of major version 2", pzxHeader(2), PzxError::unsupportedVersion,
       "PZX block 1 (PZXT) at offset 0x0 has the unsupported major version 2"},
      {"a joined file of major version 0", header + pzxHeader(0), PzxError::unsupportedVersion,
       "PZX block 2 (PZXT) at offset 0xA has the unsupported major version 0"},
      {"pulses of an odd size", header + pzxBlock("PULS", {100, 0, 1}), PzxError::entryCut,
       "PZX block 2 (PULS) at offset 0xA ends inside a pulse entry"},
      {"a count without its duration", header + pzxPulseWords({100, 0x8002}), PzxError::entryCut,
       "PZX block 2 (PULS) at offset 0xA ends inside a pulse entry"},
      {"a long duration without its low word", header + pzxPulseWords({0x8000}), PzxError::entryCut,
       "PZX block 2 (PULS) at offset 0xA ends inside a pulse entry"},
      {"a count and a long duration without its low word", header + pzxPulseWords({0x8002, 0x8001}),
       PzxError::entryCut, "PZX block 2 (PULS) at offset 0xA ends inside a pulse entry"},
      {"data smaller than its fixed fields", header + pzxBlock("DATA", {8, 0, 0, 0, 0, 0, 1}),
       PzxError::tooSmall, "PZX block 2 (DATA) at offset 0xA is too small for its fields"},
      {"data whose bits need one byte more", header + pzxData(9, false, 0, {1}, {2}, {0xFF}),
       PzxError::tooSmall, "PZX block 2 (DATA) at offset 0xA is too small for its fields"},
      {"data whose pulse table is cut", header + pzxBlock("DATA", {0, 0, 0, 0, 0, 0, 2, 0, 100, 0}),
       PzxError::tooSmall, "PZX block 2 (DATA) at offset 0xA is too small for its fields"},
      {"a pause of three bytes", header + pzxBlock("PAUS", {1, 0, 0}), PzxError::tooSmall,
       "PZX block 2 (PAUS) at offset 0xA is too small for its fields"},
      {"a stop of one byte", header + pzxBlock("STOP", {0}), PzxError::tooSmall,
       "PZX block 2 (STOP) at offset 0xA is too small for its fields"},
  };
  // The qualified name matters: plain readPzx is the helper above, which returns a recorder and
  // takes no sink.
  test_support::expectEveryRefusal<PzxReadError>(Pzx_ns::readPzx, rows, Pzx_ns::pzxErrors);
}

} // namespace
