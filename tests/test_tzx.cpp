// The TZX reader: hand-built tapes and their exact event lists, the blocks
// as the report sees them, every refusal with the smallest tape that shows
// it, the bounds on loops and jumps, and a cross-check of the pulses with
// Debian's tape2pulses. Every tape is built here with the TZX builder.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cdt/Cdt_reader.h"
#include "tape/Tape_events.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_to_pulses.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"
#include "tzx/Tzx_format.h"
#include "tzx/Tzx_player.h"
#include "tzx/Tzx_reader.h"

namespace {

using Tape_ns::Level;
using Tape_ns::TapeBlock;
using Tape_ns::TapeEvent;
using Tape_ns::TzxError;
using Tape_ns::TzxException;
using Tape_ns::TzxTape;
using test_support::Bytes;
using test_support::TempDir;
using test_support::TzxBuilder;
using test_support::TzxGeneralized;
using test_support::TzxKansasCity;
using test_support::TzxSymbol;
using test_support::TzxTurbo;

// Compression bytes of a 0x18 block.
constexpr std::uint8_t rle = 1;
constexpr std::uint8_t zrle = 2;
// A CSW rate at which one sample is exactly 10 T.
constexpr std::uint32_t tenTRate = 350000;
// T-states of 1 ms.
constexpr std::uint64_t oneMs = 3500;
// A block ID that no version of TZX defines.
constexpr std::uint8_t unknownId = 0x4C;

// Keeps what a reader yields.
class Recorder : public Tape_ns::TapeEventSink {
public:
  void expectTicks(std::uint64_t ticks) override { expectedTicks = ticks; }
  void warning(const std::string& text) override { warnings.push_back(text); }
  void blockStart(const TapeBlock& block) override {
    if (blocks.empty()) {
      warningsBeforeBlocks = warnings.size();
    }
    blocks.push_back(block);
  }
  void event(const TapeEvent& tapeEvent) override { events.push_back(tapeEvent); }

  std::vector<TapeBlock> blocks;        // the blocks announced, in order
  std::vector<TapeEvent> events;        // the events, in order
  std::vector<std::string> warnings;    // the warnings, in order
  std::size_t warningsBeforeBlocks = 0; // of them, those before the first block
  std::uint64_t expectedTicks = 0;      // the ticks the reader said the tape lasts
};

// The events as text: L or H and the duration, then | when a block ends
// there and ! when the tape stops, separated by spaces.
std::string render(const std::vector<TapeEvent>& events) {
  return test_support::eventsText(events);
}

// Opens the tape and plays it.
Recorder play(const Bytes& tape) {
  TzxTape reader;
  reader.open(tape);
  Recorder recorder;
  reader.play(recorder);
  return recorder;
}

// n pulses of duration T from the level given, alternating, as render writes them.
std::string alternating(char first, std::uint64_t duration, std::size_t count) {
  std::string text;
  char level = first;
  for (std::size_t index = 0; index < count; ++index) {
    text += (index > 0 ? " " : "") + std::string(1, level) + std::to_string(duration);
    level = level == 'L' ? 'H' : 'L';
  }
  return text;
}

// A symbol of a 0x19 block.
TzxSymbol symbol(std::uint8_t flags, std::vector<std::uint16_t> pulses) {
  return TzxSymbol{flags, std::move(pulses)};
}

// A 0x19 block of the turbo row's pilot, syncs and bits 1, 0, 1.
TzxGeneralized smallGeneralized() {
  TzxGeneralized block;
  block.pilotAlphabet = {symbol(0, {100}), symbol(0, {10, 20})};
  block.pilotStream = {{0, 3}, {1, 1}};
  block.dataAlphabet = {symbol(0, {5, 5}), symbol(0, {7, 7})};
  block.dataStream = {1, 0, 1};
  return block;
}

// The header block of the format's examples: a 6912-byte screen "JPSP".
Bytes exampleHeader() { return test_support::romHeaderBytes(3, "JPSP", 6912, 16384, 32768); }

// The format's own example of generalized data: the ROM block bytes as
// pilot, syncs and bits of two symbols each.
TzxGeneralized generalizedRomBlock(const Bytes& bytes) {
  TzxGeneralized block;
  block.pauseMs = 1000;
  block.pilotAlphabet = {symbol(0, {2168}), symbol(0, {667, 735})};
  block.pilotStream = {{0, 8063}, {1, 1}};
  block.dataAlphabet = {symbol(0, {855, 855}), symbol(0, {1710, 1710})};
  for (const std::uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      block.dataStream.push_back(static_cast<std::uint16_t>((byte >> bit) & 1));
    }
  }
  return block;
}

// One hand-built tape and the events it must yield.
struct PlayCase {
  const char* name;     // what the row shows
  Bytes tape;           // the file
  std::string expected; // render() of its events
  // Why tape2pulses cannot be compared on this tape, or none.
  const char* notCrossChecked = nullptr;
};

// Why some tapes are not cross-checked: what tape2pulses does there.
constexpr const char* refusesCsw = "tape2pulses refuses CSW recordings (0x18)";
constexpr const char* refusesCalls = "tape2pulses refuses call sequences (0x26)";
constexpr const char* refusesUnknown = "tape2pulses refuses unknown block IDs";
constexpr const char* edgeAfterDirect =
    "tape2pulses makes an edge after a direct recording, where the format continues its "
    "last level";
constexpr const char* movesNoEdge =
    "tape2pulses puts the missing edge of a 0x19 symbol of flags 01 after the symbol, where "
    "the format puts it before";

std::vector<PlayCase> playCases() {
  TzxTurbo turbo;
  turbo.pilotPulse = 100;
  turbo.pilotCount = 3;
  turbo.firstSync = 10;
  turbo.secondSync = 20;
  turbo.zeroPulse = 5;
  turbo.onePulse = 7;
  turbo.usedBits = 3;
  turbo.pauseMs = 2;
  TzxTurbo emptyTurbo = turbo;
  emptyTurbo.usedBits = 0;
  TzxGeneralized flags;
  // Symbols that start with an edge, without one, low and high.
  flags.dataAlphabet = {symbol(0, {5}), symbol(1, {6}), symbol(2, {7}), symbol(3, {8, 9})};
  flags.dataStream = {3, 1, 0, 2, 2};
  TzxGeneralized single;
  // An alphabet of one symbol without pulses that inverts: 3 symbols, no stream.
  single.dataAlphabet = {symbol(1, {})};
  single.dataSymbolCount = 3;
  // 0x4B: a 0 bit one pulse of 5 T, a 1 bit two of 7; a leading 0 and a
  // trailing 1 around each byte, least significant bit first.
  TzxKansasCity kansasCity{.pilotPulse = 100,
                           .pilotCount = 2,
                           .zeroPulse = 5,
                           .onePulse = 7,
                           .bitConfig = 0x12,
                           .byteConfig = 0x4C,
                           .data = {0x01}};
  // Three leading 1s and three trailing 0s, most significant bit first; a
  // 0 bit sixteen pulses of 1 T (its nibble of 0), a 1 bit one of 2 T.
  TzxKansasCity framed{.pauseMs = 2,
                       .pilotCount = 0,
                       .zeroPulse = 1,
                       .onePulse = 2,
                       .bitConfig = 0x01,
                       .byteConfig = 0xF9,
                       .data = {0x80}};
  return {
      {"a pure tone; the tape's final 1 ms finishes its last pulse high",
       TzxBuilder().pureTone(100, 3).bytes(), "L100 H100 L100 H3500|"},
      {"a pulse of 0 T only inverts; a pause after a low pulse starts with 1 ms high",
       TzxBuilder().pulseSequence({10, 0, 20}).pause(5).bytes(), "L10 L20| H3500 L14000|"},
      {"a pause after a high pulse is low throughout",
       TzxBuilder().pureTone(100, 2).pause(5).bytes(), "L100 H100| L17500|"},
      {"turbo data: pilot, syncs, the used bits of the last byte, the pause",
       TzxBuilder().turbo({0xA0}, turbo).bytes(),
       "L100 H100 L100 H10 L20 H7 L7 H5 L5 H7 L7 H3500 L3500|"},
      {"turbo data of no bytes: pilot, syncs and the pause; its used bits speak of no byte",
       TzxBuilder().turbo({}, emptyTurbo).bytes(), "L100 H100 L100 H10 L20 H3500 L3500|"},
      {"pure data of no bytes: its pause alone",
       TzxBuilder().pureTone(5, 1).pureData({}, 5, 9, 0, 2).bytes(), "L5| H3500 L3500|"},
      {"pure data ending on a high pulse: the final 1 ms is low",
       TzxBuilder().pureData({0xB0}, 5, 9, 4).bytes(), "L9 H9 L5 H5 L9 H9 L9 H9 L3500|"},
      {"direct recording sets levels; the next pulse continues its last level",
       TzxBuilder().directRecording({0xE4}, 10, 6).pureTone(5, 2).bytes(),
       "H30 L20 H10| H5 L5 H3500|", edgeAfterDirect},
      {"a pause after direct recording that ended high starts with 1 ms high",
       TzxBuilder().directRecording({0x80}, 10, 1, 2).bytes(), "H10 H3500 L3500|"},
      {"CSW recording, RLE: the level after it is its last pulse's",
       TzxBuilder().cswRecording({1, 2}, tenTRate).pureTone(5, 1).bytes(), "L10 H20| H5 L3500|",
       refusesCsw},
      {"CSW recording, Z-RLE at 44100 Hz: edges on the rounded running total",
       TzxBuilder().cswRecording({1, 1, 1}, 44100, zrle).bytes(), "L79 H80 L79 L3500|", refusesCsw},
      {"CSW recording with a long pulse of 0 samples, which only inverts",
       TzxBuilder().cswRecording({3, 0, 4}, tenTRate).bytes(), "L30 L40 L3500|", refusesCsw},
      {"generalized data playing the turbo row's pulses",
       TzxBuilder().generalized(smallGeneralized()).bytes(),
       "L100 H100 L100 H10 L20 H7 L7 H5 L5 H7 L7 H3500|"},
      {"generalized data: symbol flags edge, no edge, low, high; two bits a symbol",
       TzxBuilder().generalized(flags).bytes(), "H8 L9 L6 H5 L7 L7 H3500|", movesNoEdge},
      {"generalized data of one silent symbol that inverts, three times",
       TzxBuilder().generalized(single).pureTone(5, 1).bytes(), "H5 L3500|"},
      {"set signal level high", TzxBuilder().setLevel(1).pureTone(5, 2).bytes(), "H5 L5 H3500|"},
      {"a loop plays its body the given number of times",
       TzxBuilder().loopStart(3).pureTone(10, 1).loopEnd().bytes(), "L10| H10| L10| H3500|"},
      {"calls play each sequence to its return, then the block after the call",
       TzxBuilder()
           .call({2, 4})
           .jump(5)
           .pureTone(10, 1)
           .returnFromCall()
           .pureTone(20, 1)
           .returnFromCall()
           .pureTone(30, 1)
           .bytes(),
       "L10| H20| L30 H3500|", refusesCalls},
      {"a jump skips blocks", TzxBuilder().jump(2).pureTone(10, 1).pureTone(20, 1).bytes(),
       "L20 H3500|"},
      {"stops: 0x20 of 0 ms and 0x2A, each at the level a pause there starts with",
       TzxBuilder().pureTone(100, 1).pause(0).pureTone(10, 1).stopIf48k().pureTone(20, 2).bytes(),
       "L100| H0|! L10| H0|! L20 H20 L3500|"},
      {"texts, groups, selections, archive info and glue make no sound",
       TzxBuilder()
           .text("Side A")
           .groupStart("Loader")
           .groupEnd()
           .archiveInfo({{0, "Game"}})
           .select({{1, "Play"}})
           .message(5, "Start the tape")
           .glue()
           .pureTone(5, 1)
           .bytes(),
       "L5 H3500|"},
      {"an unknown ID is skipped by its length",
       TzxBuilder().extension(unknownId, {0x12, 2, 0, 3, 0}).pureTone(5, 1).bytes(), "L5 H3500|",
       refusesUnknown},
      {"a file of a higher minor version plays the same", TzxBuilder(1, 99).pureTone(5, 1).bytes(),
       "L5 H3500|"},
      {"Kansas City Standard data: the pilot, then each byte in its framing bits",
       TzxBuilder().kansasCity(kansasCity).bytes(),
       "L100 H100 L5 H7 L7 H5 L5 H5 L5 H5 L5 H5 L7 H7 L3500|", refusesUnknown},
      {"Kansas City Standard data most significant bit first, a nibble of 0 as 16 pulses",
       TzxBuilder().kansasCity(framed).bytes(),
       "L2 H2 L2 H2 " + alternating('L', 1, 7 * 16 + 3 * 16) + " L7000|", refusesUnknown},
      {"a tape of no blocks yields nothing", TzxBuilder().bytes(), ""},
  };
}

TEST(TzxPlayTest, HandBuiltTapesYieldTheirExactEvents) {
  for (const PlayCase& row : playCases()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(render(play(row.tape).events), row.expected);
  }
}

// The standard speed block plays the ROM's pattern: the pilot count chosen
// by the flag, low first, syncs, every bit as two pulses, and the pause.
TEST(TzxPlayTest, StandardSpeedBlockPlaysTheRomPattern) {
  struct Row {
    std::uint8_t flag;       // the block's first byte
    std::size_t pilotPulses; // the pilot it must get
  };
  for (const Row row : {Row{0x00, 8063}, Row{0x7F, 8063}, Row{0x80, 3223}, Row{0xFF, 3223}}) {
    SCOPED_TRACE(static_cast<int>(row.flag));
    const Recorder played = play(TzxBuilder().standard({row.flag, 0x01}, 1000).bytes());
    std::string expected = alternating('L', 2168, row.pilotPulses) + " H667 L735";
    for (int bit = 7; bit >= 0; --bit) {
      const bool one = ((row.flag >> bit) & 1) != 0;
      expected += one ? " H1710 L1710" : " H855 L855";
    }
    expected += " H855 L855 H855 L855 H855 L855 H855 L855 H855 L855 H855 L855 H855 L855";
    expected += " H1710 L1710 H3500 L3496500|";
    EXPECT_EQ(render(played.events), expected);
  }
}

// The format's own example: a ROM header written as generalized data plays
// exactly as the same bytes in a standard speed block.
TEST(TzxPlayTest, GeneralizedRomHeaderPlaysLikeTheStandardBlock) {
  const Bytes header = exampleHeader();
  const TzxGeneralized block = generalizedRomBlock(header);
  const Bytes generalized = TzxBuilder().generalized(block).bytes();
  // The length field after the ID is the example's: 59.
  constexpr std::uint8_t exampleLength = 59;
  EXPECT_EQ(Bytes(generalized.begin() + 11, generalized.begin() + 15),
            (Bytes{exampleLength, 0, 0, 0}));
  EXPECT_EQ(render(play(generalized).events),
            render(play(TzxBuilder().standard(header, 1000).bytes()).events));
}

TEST(TzxPlayTest, BlocksAreAnnouncedInPlayingOrderWithTheirReport) {
  const Bytes header = exampleHeader();
  Bytes badChecksum = test_support::romBlockBytes(0xFF, {1, 2, 3});
  badChecksum.back() ^= 1;
  const Recorder played = play(TzxBuilder()
                                   .archiveInfo({{0, "Game"}, {2, "Me\xE9"}, {0xFF, "Line\rtwo"}})
                                   .select({{2, "Side A"}, {3, "Side B"}})
                                   .loopStart(2)
                                   .standard(header)
                                   .loopEnd()
                                   .standard(badChecksum, 0)
                                   .pause(0)
                                   .extension(unknownId, {})
                                   .bytes());
  std::vector<std::string> seen;
  for (const TapeBlock& block : played.blocks) {
    seen.push_back(std::to_string(block.number) + " " + std::to_string(block.offset) + " " +
                   block.kind);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1 10 Archive info", "2 35 Select block",
                                            "3 57 Loop start", "4 60 Standard speed data",
                                            "5 84 Loop end", "4 60 Standard speed data",
                                            "5 84 Loop end", "6 85 Standard speed data",
                                            "7 95 Stop the tape", "8 98 Unknown block 0x4C"}));
  EXPECT_EQ(played.blocks[0].text, "Title: Game; Author: Me\xC3\xA9; Comment: Line\ntwo");
  EXPECT_EQ(played.blocks[1].text, "Choice 1: Side A (block 4); Choice 2: Side B (block 5)");
  ASSERT_TRUE(played.blocks[3].rom.has_value());
  const Tape_ns::RomBlockInfo& rom = *played.blocks[3].rom;
  EXPECT_EQ(rom.flag, 0x00);
  EXPECT_EQ(rom.headerType, 3);
  EXPECT_EQ(rom.name, "JPSP      ");
  EXPECT_EQ(rom.dataLength, 6912);
  EXPECT_TRUE(rom.checksumOk);
  ASSERT_TRUE(played.blocks[7].rom.has_value());
  EXPECT_EQ(played.blocks[7].rom->flag, 0xFF);
  EXPECT_FALSE(played.blocks[7].rom->headerType.has_value());
  EXPECT_FALSE(played.blocks[7].rom->checksumOk);
  // Every block that sounds ends with its own last event.
  std::size_t ends = 0;
  for (const TapeEvent& event : played.events) {
    ends += event.blockEnd ? 1 : 0;
  }
  EXPECT_EQ(ends, 4U);
}

// A turbo block of ROM bytes is reported as a standard block is: when it
// plays whole bytes at the ROM's bit timings (its checksum right or not),
// or when its bytes end in their checksum; other turbo data are not.
TEST(TzxPlayTest, TurboBlocksOfRomBytesAreReportedAsStandardBlocks) {
  const Bytes header = exampleHeader();
  Bytes badData = test_support::romBlockBytes(0xFF, {1, 2, 3});
  badData.back() ^= 1;
  TzxTurbo fast;
  fast.zeroPulse = 500;
  fast.onePulse = 1000;
  TzxTurbo sevenBits;
  sevenBits.usedBits = 7;
  const Recorder played = play(TzxBuilder()
                                   .turbo(header)
                                   .turbo(badData)
                                   .turbo(header, fast)
                                   .turbo(badData, fast)
                                   .turbo(header, sevenBits)
                                   .bytes());
  ASSERT_EQ(played.blocks.size(), 5U);
  ASSERT_TRUE(played.blocks[0].rom.has_value());
  EXPECT_EQ(played.blocks[0].rom->headerType, 3);
  EXPECT_EQ(played.blocks[0].rom->name, "JPSP      ");
  EXPECT_EQ(played.blocks[0].rom->dataLength, 6912);
  EXPECT_TRUE(played.blocks[0].rom->checksumOk);
  ASSERT_TRUE(played.blocks[1].rom.has_value());
  EXPECT_EQ(played.blocks[1].rom->flag, 0xFF);
  EXPECT_FALSE(played.blocks[1].rom->checksumOk);
  ASSERT_TRUE(played.blocks[2].rom.has_value());
  EXPECT_EQ(played.blocks[2].rom->name, "JPSP      ");
  EXPECT_FALSE(played.blocks[3].rom.has_value());
  EXPECT_FALSE(played.blocks[4].rom.has_value());
}

// The length a reader tells before it plays, worked out from the blocks'
// fields along the flow, is the time the tape plays (a stop counted as
// its 2000 ms) but for the 1 ms a tape gets when it does not end on a
// pause; loops and calls count every pass, and nothing need be played to
// know it.
TEST(TzxPlayTest, TheLengthToldBeforePlayingIsThePlayingTime) {
  std::vector<std::pair<std::string, Bytes>> tapes;
  for (const PlayCase& row : playCases()) {
    tapes.emplace_back(row.name, row.tape);
  }
  tapes.emplace_back("ROM blocks",
                     TzxBuilder().standard(exampleHeader()).turbo({0xF0, 0x0F}).bytes());
  tapes.emplace_back("the format's example of generalized data",
                     TzxBuilder().generalized(generalizedRomBlock(exampleHeader())).bytes());
  tapes.emplace_back("a loop of pure data, a stop and CSW data",
                     TzxBuilder()
                         .loopStart(3)
                         .pureData({0xA5, 0xE0}, 300, 600, 3, 1)
                         .pause(0)
                         .cswRecording({1, 2, 3}, 44100, zrle, 2)
                         .loopEnd()
                         .bytes());
  for (const auto& [name, tape] : tapes) {
    SCOPED_TRACE(name);
    const Recorder played = play(tape);
    std::uint64_t ticks = 0;
    for (const TapeEvent& event : played.events) {
      ticks += event.stop ? 2000 * oneMs : event.duration;
    }
    EXPECT_TRUE(ticks == played.expectedTicks || ticks == played.expectedTicks + oneMs)
        << ticks << " played, " << played.expectedTicks << " told";
  }

  // A sink that has heard enough once it knows the length.
  class LengthOnly : public Tape_ns::TapeEventSink {
  public:
    void expectTicks(std::uint64_t ticks) override { throw ticks; }
    void event(const TapeEvent&) override { ADD_FAILURE() << "played"; }
  };
  LengthOnly sink;
  try {
    Tape_ns::readTzx(TzxBuilder().loopStart(65535).pureTone(100, 65535).loopEnd().bytes(), sink);
    ADD_FAILURE() << "no length told";
  } catch (const std::uint64_t ticks) {
    EXPECT_EQ(ticks, 65535ULL * 65535 * 100);
  }
}

// A 0x4B block whose count of pulses for a bit is 0 plays 16 of them and
// says so once, before the tape plays, however often its loop plays it.
TEST(TzxPlayTest, ANibbleOfZeroPulsesIsWarnedOfOnce) {
  TzxKansasCity zeroNibble{.pilotCount = 0, .bitConfig = 0x40, .data = {0x00}};
  const Recorder played = play(TzxBuilder()
                                   .loopStart(3)
                                   .kansasCity(zeroNibble)
                                   .loopEnd()
                                   .kansasCity(TzxKansasCity{.bitConfig = 0x00, .data = {1}})
                                   .kansasCity(TzxKansasCity{.data = {2}})
                                   .bytes());
  EXPECT_EQ(played.warnings,
            (std::vector<std::string>{
                "TZX block 2 (0x4B) at offset 0xD counts 0 pulses for a 1 bit, played as 16",
                "TZX block 4 (0x4B) at offset 0x20 counts 0 pulses for a 0 bit and for a 1 bit, "
                "each played as 16"}));
  EXPECT_EQ(played.warningsBeforeBlocks, 2U);
}

// One refusal and the smallest tape that shows it.
struct RefusalCase {
  const char* name;    // the fault
  Bytes tape;          // the file
  TzxError code;       // the error it must raise
  std::string message; // and its exact text
};

std::vector<RefusalCase> refusalCases() {
  TzxGeneralized tooLong = smallGeneralized();
  tooLong.length = 14 + 2 * 5 + 2 * 3 + 2 * 5 + 1 + 1;
  TzxGeneralized pilotSymbol;
  pilotSymbol.pilotAlphabet = {symbol(0, {100})};
  pilotSymbol.pilotStream = {{1, 1}};
  TzxGeneralized dataSymbol;
  dataSymbol.dataAlphabet = {symbol(0, {5}), symbol(0, {6}), symbol(0, {7})};
  dataSymbol.dataStream = {0, 3};
  const Bytes zlibData = test_support::zlibCompress(test_support::encodeRle({5, 6}));
  TzxBuilder manyBlocks;
  manyBlocks.loopStart(65535);
  for (int index = 0; index < 15; ++index) {
    manyBlocks.groupEnd();
  }
  manyBlocks.loopEnd();
  const std::string at = " at offset 0xA ";
  return {
      {"a bad signature", Bytes(test_support::bytesOf("ZXTape?\x1A\x01\x14")), TzxError::notTzx,
       "Doesn't appear to be a valid TZX file"},
      {"a header cut short", Bytes(test_support::bytesOf("ZXTape!\x1A\x01")), TzxError::notTzx,
       "Doesn't appear to be a valid TZX file"},
      {"major version 2", TzxBuilder(2, 0).bytes(), TzxError::unsupportedVersion,
       "Not a supported version of TZX file format"},
      {"a glue block of major version 2", TzxBuilder().glue(2).bytes(), TzxError::unsupportedGlue,
       "TZX block 1 (0x5A)" + at + "joins on a file of a TZX version that is not supported"},
      {"a pulse sequence of 2 pulses holding 1 and a half",
       TzxBuilder().raw({0x13, 2, 0x10, 0x00, 0x20}).bytes(), TzxError::cutShort,
       "TZX block 1 (0x13)" + at + "is cut short"},
      {"a turbo block cut inside its fixed part", TzxBuilder().raw({0x11, 0x00}).bytes(),
       TzxError::cutShort, "TZX block 1 (0x11)" + at + "is cut short"},
      {"an unknown block whose length runs past the end",
       TzxBuilder().raw({unknownId, 5, 0, 0, 0, 1}).bytes(), TzxError::cutShort,
       "TZX block 1 (0x4C)" + at +
           "is cut short (an unknown block ID, with 1 of the 5 bytes its length states)"},
      {"the second block cut short", TzxBuilder().pureTone(5, 1).raw({0x12, 5}).bytes(),
       TzxError::cutShort, "TZX block 2 (0x12) at offset 0xF is cut short"},
      {"a select block whose entry runs past its length",
       TzxBuilder().raw({0x28, 4, 0, 1, 1, 0, 5}).pureTone(5, 1).bytes(), TzxError::cutShort,
       "TZX block 1 (0x28)" + at + "is cut short"},
      {"an archive info whose entry runs past its length",
       TzxBuilder().raw({0x32, 3, 0, 1, 0, 4}).bytes(), TzxError::cutShort,
       "TZX block 1 (0x32)" + at + "is cut short"},
      {"a set signal level without its level byte", TzxBuilder().extension(0x2B, {}).bytes(),
       TzxError::cutShort, "TZX block 1 (0x2B)" + at + "is cut short"},
      {"a CSW recording shorter than its fixed fields",
       TzxBuilder().extension(0x18, {0, 0, 0x44, 0xAC, 0}).bytes(), TzxError::cutShort,
       "TZX block 1 (0x18)" + at + "is cut short"},
      {"a generalized block shorter than its fixed fields",
       TzxBuilder().extension(0x19, {0, 0}).bytes(), TzxError::cutShort,
       "TZX block 1 (0x19)" + at + "is cut short"},
      {"a C64 ROM block", TzxBuilder().raw({0x16}).bytes(), TzxError::c64Data,
       "TZX block 1 (0x16)" + at + "holds Commodore 64 data, which is not played"},
      {"a C64 turbo block", TzxBuilder().raw({0x17}).bytes(), TzxError::c64Data,
       "TZX block 1 (0x17)" + at + "holds Commodore 64 data, which is not played"},
      {"a standard block of no bytes", TzxBuilder().standard({}).bytes(), TzxError::noData,
       "TZX block 1 (0x10)" + at + "holds no data bytes"},
      {"pure data playing 0 bits of its last byte", TzxBuilder().pureData({1}, 5, 9, 0).bytes(),
       TzxError::usedBitsOutOfRange,
       "TZX block 1 (0x14)" + at + "plays a number of bits of its last byte outside 1 to 8"},
      {"turbo data playing 9 bits of its last byte",
       TzxBuilder().turbo({1}, TzxTurbo{2168, 667, 735, 855, 1710, 3223, 9, 0}).bytes(),
       TzxError::usedBitsOutOfRange,
       "TZX block 1 (0x11)" + at + "plays a number of bits of its last byte outside 1 to 8"},
      {"direct recording playing 0 samples of its last byte",
       TzxBuilder().directRecording({1}, 79, 0).bytes(), TzxError::usedBitsOutOfRange,
       "TZX block 1 (0x15)" + at + "plays a number of bits of its last byte outside 1 to 8"},
      {"a CSW recording at 0 Hz", TzxBuilder().cswRecording({5}, 0).bytes(),
       TzxError::sampleRateZero, "TZX block 1 (0x18)" + at + "has a sample rate of 0"},
      {"a CSW recording of compression 3", TzxBuilder().cswRecording({5}, 44100, 3).bytes(),
       TzxError::unknownCompression,
       "TZX block 1 (0x18)" + at + "has a compression type other than RLE or Z-RLE"},
      {"Z-RLE data that are no zlib stream",
       TzxBuilder().cswRecordingData({1, 2, 3}, 44100, zrle, 1).bytes(),
       TzxError::brokenCompressedData,
       "TZX block 1 (0x18)" + at +
           "holds compressed data that do not inflate to the end of the block"},
      {"a zlib stream cut short",
       TzxBuilder().cswRecordingData(test_support::truncated(zlibData, 2), 44100, zrle, 2).bytes(),
       TzxError::brokenCompressedData,
       "TZX block 1 (0x18)" + at +
           "holds compressed data that do not inflate to the end of the block"},
      {"bytes after the zlib stream",
       [&] {
         Bytes data = zlibData;
         data.push_back(0);
         return TzxBuilder().cswRecordingData(data, 44100, zrle, 2).bytes();
       }(),
       TzxError::brokenCompressedData,
       "TZX block 1 (0x18)" + at +
           "holds compressed data that do not inflate to the end of the block"},
      {"RLE data ending inside a long pulse",
       TzxBuilder().cswRecordingData({0, 1}, 44100, rle, 1).bytes(), TzxError::pulseDataCutShort,
       "TZX block 1 (0x18)" + at + "ends inside a long pulse"},
      {"a CSW recording stating 2 pulses and holding 1",
       TzxBuilder().cswRecording({5}, 44100, rle, 0, 2).bytes(), TzxError::wrongPulseCount,
       "TZX block 1 (0x18)" + at + "holds another number of pulses than it states"},
      {"Z-RLE data holding more pulses than stated",
       TzxBuilder().cswRecording({5, 6}, 44100, zrle, 0, 1).bytes(), TzxError::wrongPulseCount,
       "TZX block 1 (0x18)" + at + "holds another number of pulses than it states"},
      {"a generalized block a byte longer than its parts",
       TzxBuilder().generalized(tooLong).raw({0}).bytes(), TzxError::partsDoNotFit,
       "TZX block 1 (0x19)" + at +
           "has a length that differs from what its tables and streams need"},
      {"a pilot stream naming symbol 1 of an alphabet of 1",
       TzxBuilder().generalized(pilotSymbol).bytes(), TzxError::symbolOutsideAlphabet,
       "TZX block 1 (0x19)" + at + "uses a symbol outside its alphabet"},
      {"a data stream naming symbol 3 of an alphabet of 3",
       TzxBuilder().generalized(dataSymbol).bytes(), TzxError::symbolOutsideAlphabet,
       "TZX block 1 (0x19)" + at + "uses a symbol outside its alphabet"},
      {"a Kansas City block whose length leaves out a byte of its fixed fields",
       TzxBuilder().extension(0x4B, Bytes(11, 0x24)).bytes(), TzxError::cutShort,
       "TZX block 1 (0x4B)" + at + "is cut short"},
      {"a Kansas City block whose data run past the end",
       TzxBuilder().kansasCity(TzxKansasCity{.length = 14, .data = {1}}).bytes(),
       TzxError::cutShort, "TZX block 1 (0x4B)" + at + "is cut short"},
      {"a Kansas City block setting the reserved bit of its byte configuration",
       TzxBuilder().kansasCity(TzxKansasCity{.byteConfig = 0x56, .data = {1}}).bytes(),
       TzxError::reservedBitSet,
       "TZX block 1 (0x4B)" + at + "sets the reserved bit of its byte configuration"},
      {"a jump before the first block", TzxBuilder().jump(-1).bytes(), TzxError::targetOutsideTape,
       "TZX block 1 (0x23)" + at + "points to a block outside the tape"},
      {"a jump after the last block", TzxBuilder().jump(2).pureTone(5, 1).bytes(),
       TzxError::targetOutsideTape,
       "TZX block 1 (0x23)" + at + "points to a block outside the tape"},
      {"a call after the last block", TzxBuilder().call({1}).bytes(), TzxError::targetOutsideTape,
       "TZX block 1 (0x26)" + at + "points to a block outside the tape"},
      {"a choice before the first block", TzxBuilder().select({{-1, "Back"}}).bytes(),
       TzxError::targetOutsideTape,
       "TZX block 1 (0x28)" + at + "points to a block outside the tape"},
      {"a jump of 0", TzxBuilder().jump(0).bytes(), TzxError::jumpToItself,
       "TZX block 1 (0x23)" + at + "jumps to itself"},
      {"a loop of 0 repetitions", TzxBuilder().loopStart(0).loopEnd().bytes(),
       TzxError::loopCountZero, "TZX block 1 (0x24)" + at + "repeats its loop 0 times"},
      {"a loop inside a loop", TzxBuilder().loopStart(2).loopStart(2).loopEnd().loopEnd().bytes(),
       TzxError::loopInsideLoop, "TZX block 2 (0x24) at offset 0xD starts a loop inside a loop"},
      {"a loop end with no loop", TzxBuilder().loopEnd().bytes(), TzxError::loopEndWithoutStart,
       "TZX block 1 (0x25)" + at + "ends a loop that was never started"},
      {"a loop the tape ends inside", TzxBuilder().loopStart(2).pureTone(5, 1).bytes(),
       TzxError::loopNeverEnds, "TZX block 1 (0x24)" + at + "starts a loop that never ends"},
      {"a call inside a called sequence", TzxBuilder().call({1}).call({1}).returnFromCall().bytes(),
       TzxError::callInsideCall,
       "TZX block 2 (0x26) at offset 0xF calls a sequence from inside a called sequence"},
      {"a return with no call", TzxBuilder().returnFromCall().bytes(), TzxError::returnWithoutCall,
       "TZX block 1 (0x27)" + at + "returns without a call"},
      {"a called sequence the tape ends inside", TzxBuilder().call({1}).pureTone(5, 1).bytes(),
       TzxError::callNeverReturns,
       "TZX block 1 (0x26)" + at + "calls a sequence that never returns"},
      {"a jump back for ever", TzxBuilder().pureTone(5, 1).jump(-1).bytes(),
       TzxError::jumpNeverEnds,
       "TZX block 2 (0x23) at offset 0xF jumps round in a circle that never ends"},
      {"a jump back round a loop for ever",
       TzxBuilder().loopStart(3).pureTone(5, 1).loopEnd().jump(-3).bytes(), TzxError::jumpNeverEnds,
       "TZX block 4 (0x23) at offset 0x13 jumps round in a circle that never ends"},
      {"a loop of 65535 over 16 blocks", manyBlocks.bytes(), TzxError::tooManyBlocks,
       "TZX block 17 (0x25) at offset 0x1C makes the tape play more than 1000000 blocks"},
  };
}

// Opens each row's tape and expects its refusal.
void expectRefusals(const std::vector<RefusalCase>& rows) {
  for (const RefusalCase& row : rows) {
    SCOPED_TRACE(row.name);
    TzxTape reader;
    try {
      reader.open(row.tape);
      ADD_FAILURE() << "no refusal";
    } catch (const TzxException& error) {
      EXPECT_EQ(error.code(), row.code);
      EXPECT_EQ(std::string(error.what()), row.message);
    }
    // A refused file leaves nothing to play.
    EXPECT_TRUE(reader.blocks().empty());
  }
}

TEST(TzxRefusalTest, EveryFaultIsRefusedAtOpenNamingItsBlock) {
  expectRefusals(refusalCases());
  test_support::expectEveryErrorHasARow(Tape_ns::tzxErrors, refusalCases(), &RefusalCase::code);
}

// A CDT or TSX file is a TZX file: each is refused exactly as TZX is, its
// own name in front of the block.
TEST(TzxRefusalTest, TheDialectsRefuseAsTzxUnderTheirNames) {
  for (const Tape_ns::TzxDialect* dialect : {&Tape_ns::cdtDialect(), &Tape_ns::tsxDialect}) {
    for (const RefusalCase& row : refusalCases()) {
      SCOPED_TRACE(std::string(dialect->name) + ": " + row.name);
      std::string message = row.message;
      if (message.starts_with("TZX block")) {
        message.replace(0, 3, dialect->name);
      }
      TzxTape reader(*dialect);
      try {
        reader.open(row.tape);
        ADD_FAILURE() << "no refusal";
      } catch (const TzxException& error) {
        EXPECT_EQ(error.code(), row.code);
        EXPECT_EQ(std::string(error.what()), message);
      }
    }
  }
}

// A block whose stated length disagrees with its contents is refused
// itself, not the block framed from inside it or after it; a byte framed as
// an unknown ID whose length the file cuts is said to be one.
TEST(TzxRefusalTest, AWrongLengthIsRefusedInItsOwnBlock) {
  TzxGeneralized shortGeneralized = smallGeneralized();
  // Its parts need 41 bytes after the length field.
  shortGeneralized.length = 39;
  Bytes shortCsw = TzxBuilder().cswRecording({1, 2, 3}, tenTRate).pureTone(5, 1).bytes();
  // The u32 length after the ID, one byte short of the last pulse.
  --shortCsw[11];
  const std::string first = "TZX block 1 ";
  expectRefusals({
      {"a generalized block stating 2 bytes fewer than its parts",
       TzxBuilder().generalized(shortGeneralized).pureTone(5, 1).bytes(), TzxError::partsDoNotFit,
       first + "(0x19) at offset 0xA has a length that differs from what its tables and "
               "streams need"},
      {"a select block whose text runs past its stated length",
       TzxBuilder().raw({0x28, 4, 0, 1, 1, 0, 5, 'S', 'i', 'd', 'e', '!'}).pureTone(5, 1).bytes(),
       TzxError::cutShort, first + "(0x28) at offset 0xA is cut short"},
      {"a CSW recording stating a byte fewer than its pulses", shortCsw, TzxError::wrongPulseCount,
       first + "(0x18) at offset 0xA holds another number of pulses than it states"},
      {"an unknown ID whose length the file cuts",
       TzxBuilder().pureTone(5, 1).raw({unknownId, 5, 0}).bytes(), TzxError::cutShort,
       "TZX block 2 (0x4C) at offset 0xF is cut short (an unknown block ID, with 2 of the 4 "
       "bytes of its length)"},
  });
}

// A dialect's rows replace TZX's rows of their IDs and add new IDs, and its
// name stands in front of its refusals; TZX itself is untouched.
TEST(TzxDialectTest, ItsRowsReplaceAndAddBlockIds) {
  namespace fmt = tzx_format;
  static constexpr std::array rows{
      // 0x2A ignored: announced, no stop.
      Tape_ns::TzxBlockRow{.id = fmt::id::stopIf48k,
                           .kind = "Stop the tape if in 48K mode",
                           .length = Tape_ns::unknownBlockRow.length},
      // A new ID of a pure tone's body.
      Tape_ns::TzxBlockRow{.id = unknownId,
                           .kind = "Tone",
                           .length = {fmt::tone::size},
                           .play = Tape_ns::playPureTone},
  };
  const Tape_ns::TzxDialect dialect{"XYZ", rows};
  const Bytes tape = TzxBuilder().stopIf48k().raw({unknownId, 10, 0, 2, 0}).bytes();
  Recorder recorder;
  Tape_ns::readTzx(tape, recorder, dialect);
  EXPECT_EQ(render(recorder.events), "L10 H10 L3500|");
  ASSERT_EQ(recorder.blocks.size(), 2U);
  EXPECT_EQ(recorder.blocks[1].kind, "Tone");
  EXPECT_EQ(render(play(TzxBuilder().stopIf48k().bytes()).events), "L0|!");
  TzxTape reader(dialect);
  EXPECT_THROW_MSG(reader.open(TzxBuilder().raw({unknownId, 10}).bytes()), TzxException,
                   "XYZ block 1 (0x4C) at offset 0xA is cut short");
}

TEST(TzxRefusalTest, FilesThatCannotBeOpenedOrRead) {
  TempDir dir;
  TzxTape reader;
  const std::string missing = dir.file("missing.tzx");
  EXPECT_THROW_MSG(reader.openInputFile(missing), SoundError,
                   "Could not open " + missing + " (No such file or directory)");
  EXPECT_THROW_MSG(reader.openInputFile(dir.path().string()), SoundError,
                   "Could not open " + dir.path().string() + " (Is a directory)");
  const std::string name = dir.write("tape.tzx", TzxBuilder().pureTone(5, 1).bytes());
  reader.openInputFile(name);
  EXPECT_EQ(reader.blocks().size(), 1U);
}

// A sink may throw to stop a tape that plays too long; the reader plays the
// same tape again afterwards.
TEST(TzxPlayTest, TheSinkCanStopTheTape) {
  class Limited : public Tape_ns::TapeEventSink {
  public:
    void event(const TapeEvent&) override {
      if (++count > 1000) {
        throw std::length_error("too long");
      }
    }
    std::size_t count = 0;
  };
  TzxTape reader;
  // 65535 repetitions of 65535 pulses: far too many events.
  reader.open(TzxBuilder().loopStart(65535).pureTone(100, 65535).loopEnd().bytes());
  Limited first;
  EXPECT_THROW(reader.play(first), std::length_error);
  Limited second;
  EXPECT_THROW(reader.play(second), std::length_error);
  EXPECT_EQ(second.count, first.count);
}

// Repetitions of blocks that take many steps for few events cost what they
// yield: loops of silent data blocks, tones of 0 T and streams of silent
// symbols finish at once and leave only the level they set, and a data
// block whose bits are almost all of 0 T yields its few pulses per visit.
TEST(TzxPlayTest, RepetitionsCostWhatTheyYield) {
  TzxGeneralized silent;
  silent.dataAlphabet = {symbol(1, {})};
  silent.dataSymbolCount = 0xFFFFFFFF;
  const Bytes ones(100000, 0xFF);
  const Recorder played = play(TzxBuilder()
                                   .loopStart(65535)
                                   .pureData(ones, 0, 0)
                                   .pureTone(0, 65535)
                                   .generalized(silent)
                                   .loopEnd()
                                   .pureTone(5, 1)
                                   .bytes());
  // 0x19 inverts 2^32-1 times, an odd number, each visit, and each tone of
  // 65535 pulses of 0 T inverts once: the level comes back low.
  EXPECT_EQ(render(played.events), "L5 H3500|");

  Bytes sparse(100000, 0x00);
  sparse.back() = 0x01;
  const Recorder repeated =
      play(TzxBuilder().loopStart(65535).pureData(sparse, 0, 5).loopEnd().bytes());
  ASSERT_EQ(repeated.events.size(), 2U * 65535 + 1);
  EXPECT_EQ(render({repeated.events.begin(), repeated.events.begin() + 4}), "L5 H5| L5 H5|");

  // Visits yielded again give what the blocks would give played one by one,
  // pauses and the levels they start from included.
  Bytes mixed(4000, 0x00);
  mixed[1000] = 0x80;
  mixed.back() = 0x03;
  TzxBuilder loop;
  loop.loopStart(3).pureData(mixed, 0, 7, 8, 2).pureData(sparse, 0, 5).loopEnd();
  TzxBuilder copies;
  for (int copy = 0; copy < 3; ++copy) {
    copies.pureData(mixed, 0, 7, 8, 2).pureData(sparse, 0, 5);
  }
  loop.pause(5);
  copies.pause(5);
  EXPECT_EQ(render(play(loop.bytes()).events), render(play(copies.bytes()).events));
}

// The tape2pulses cross-check (tests/support/Tape_to_pulses.h). Its line
// starts high: the tape it reads starts with a block setting the level low.
std::set<std::uint64_t> theirEdges(const Bytes& tape) {
  Bytes lowFirst(tape.begin(), tape.begin() + 10);
  const Bytes setLow = TzxBuilder().setLevel(0).bytes();
  lowFirst.insert(lowFirst.end(), setLow.begin() + 10, setLow.end());
  lowFirst.insert(lowFirst.end(), tape.begin() + 10, tape.end());
  return test_support::toolEdges(test_support::tapeToPulses(lowFirst, ".tzx"));
}

TEST(TzxCrossCheckTest, PulsesAgreeWithTapeToPulses) {
  SKIP_WITHOUT_POSIX("tape2pulses (Debian's fuse-emulator-utils)");
  ASSERT_TRUE(test_support::tapeToPulsesInstalled())
      << "tape2pulses (fuse-emulator-utils) is not installed";
  std::vector<std::pair<std::string, Bytes>> tapes;
  for (const PlayCase& row : playCases()) {
    if (!row.expected.empty() && row.notCrossChecked == nullptr) {
      tapes.emplace_back(row.name, row.tape);
    }
  }
  const Bytes header = test_support::romHeaderBytes(0, "hello", 4, 10, 4);
  tapes.emplace_back("a ROM header and its data",
                     TzxBuilder()
                         .standard(header)
                         .standard(test_support::romBlockBytes(0xFF, {1, 2, 3, 4}))
                         .bytes());
  tapes.emplace_back("the format's example of generalized data",
                     TzxBuilder().generalized(generalizedRomBlock(exampleHeader())).bytes());
  for (const auto& [name, tape] : tapes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test_support::readerEdges(play(tape).events), theirEdges(tape));
  }
}

} // namespace
