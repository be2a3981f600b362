// The MSX CAS reader: hand-built tapes and the pulses they play in ticks
// of a quarter bit, the header each block gets from the files they make,
// what the report says of every block, every refusal and warning, the
// conversion through the command line, and a cross-check with MAME's
// castool.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cas/Cas_reader.h"
#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "tape/Tape_fields.h"
#include "tests/support/Cas_builder.h"
#include "tests/support/Castool.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Format_rows.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_refusals.h"
#include "tests/support/Tape_ticks.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace {

using cas_format::Baud;
using Cas_ns::CasError;
using Cas_ns::CasReadError;
using test_support::Bytes;
using test_support::casAscii;
using test_support::casBasic;
using test_support::casBinary;
using test_support::casBinaryData;
using test_support::casBlock;
using test_support::casDescriptor;
using test_support::PulseList;
using test_support::TapeTicks;
using test_support::operator+;

// Ticks of a quarter bit at 1200 baud, and of the silences before a long
// and a short header.
constexpr std::uint64_t clock1200 = 4800;
constexpr std::uint32_t longSilence = 9600;
constexpr std::uint32_t shortSilence = 4800;
// 1 bits of a long and a short header at 1200 baud.
constexpr std::uint64_t longHeader = 8000;
constexpr std::uint64_t shortHeader = 2000;

// The bits of a byte on tape: start 0, eight bits least significant
// first, two stop bits 1.
std::vector<bool> byteBits(std::uint8_t byte) {
  std::vector<bool> bits{false};
  for (unsigned bit = 0; bit < 8; ++bit) {
    bits.push_back(((static_cast<unsigned>(byte) >> bit) & 1U) != 0);
  }
  bits.insert(bits.end(), {true, true});
  return bits;
}

// A block as the BIOS writes it: its silence, low, joined by the first low
// half of its header of 1 bits, then its bytes; a 0 bit is L2 H2, a 1 bit
// L1 H1 L1 H1. At 2400 baud, silences and headers have twice the ticks.
struct Block {
  Bytes data;
  bool longHeader; // a descriptor's or a block's between files; else data
};
PulseList casTape(const std::vector<Block>& blocks, std::uint32_t scale = 1) {
  PulseList list;
  for (const Block& block : blocks) {
    list.add((block.longHeader ? longSilence : shortSilence) * scale).join(1).add(1);
    list.repeat({1, 1}, (block.longHeader ? longHeader : shortHeader) * 2 * scale - 1);
    for (const std::uint8_t byte : block.data) {
      for (const bool one : byteBits(byte)) {
        list.repeat(one ? std::vector<std::uint32_t>{1, 1, 1, 1} : std::vector<std::uint32_t>{2, 2},
                    1);
      }
    }
  }
  return list;
}

// The tape of a CAS file at baud.
TapeTicks casTicks(const Bytes& file, Baud baud = Baud::b1200) {
  return test_support::ticksOf([&](auto& sink) { Cas_ns::readCasAt(file, baud, sink); });
}

// The worked example: one block of the byte 0x41, between files.
const Bytes workedExample = casBlock({0x41});

TEST(CasReader, TheWorkedExampleIsTheSheetsTape) {
  ASSERT_EQ(workedExample, (Bytes{0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0x41}));
  const TapeTicks tape = casTicks(workedExample);
  EXPECT_EQ(tape.clock, clock1200);
  EXPECT_FALSE(tape.startsHigh);
  // L9601 H1, (L1 H1) x 15,999, then 0x41 = 0 10000010 11.
  EXPECT_EQ(tape.pulses, PulseList()
                             .add(9601)
                             .add(1)
                             .repeat({1, 1}, 15999)
                             .repeat({2, 2, 1, 1, 1, 1}, 1)
                             .repeat({2, 2}, 5)
                             .repeat({1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, 1)
                             .pulses());
  EXPECT_EQ(tape.total, 41644U); // 8.6758 s
  EXPECT_EQ(tape.pulses, casTape({{{0x41}, true}}).pulses());
  // At 2400 baud, every tick is half as long and the headers have twice
  // the bits: the same 20/3 s of header after 2 s of silence.
  const TapeTicks fast = casTicks(workedExample, Baud::b2400);
  EXPECT_EQ(fast.clock, 2 * clock1200);
  EXPECT_EQ(fast.pulses, casTape({{{0x41}, true}}, 2).pulses());
  EXPECT_EQ(fast.total, 19200U + 64000U + 44U);
}

// The descriptors and data of one file of each kind.
const Bytes basicDescriptor = casDescriptor(casBasic, "GAME");
const Bytes basicProgram{0x01, 0x80, 0x0A, 0x00, 0x91, 0x00, 0, 0, 0, 0, 0, 0, 0};
const Bytes binaryDescriptor = casDescriptor(casBinary, "CODE");
const Bytes binaryData = casBinaryData(0x9000, 0x9001, {0xC9, 0x00, 0xC9, 0x00});
const Bytes asciiDescriptor = casDescriptor(casAscii, "TEXT");
const Bytes asciiFirst(256, 'A');
const Bytes asciiLast = Bytes{'B', 0x1A} + Bytes(254, 0x1A);

TEST(CasReader, EachBlockGetsTheHeaderOfItsPlaceInItsFile) {
  struct Row {
    const char* name;
    std::vector<Block> blocks;
  };
  const std::vector<Row> rows{
      {"BASIC: the descriptor's long header, the program's short one",
       {{basicDescriptor, true}, {basicProgram, false}}},
      {"binary, then a block of its own: long, short, long",
       {{binaryDescriptor, true}, {binaryData, false}, {{0x01, 0x02}, true}}},
      {"ASCII: short headers up to the block holding 0x1A, then between files",
       {{asciiDescriptor, true},
        {asciiFirst, false},
        {asciiLast, false},
        {basicDescriptor, true},
        {basicProgram, false}}},
      {"an ASCII file that never ends: every block after it is its data",
       {{asciiDescriptor, true}, {asciiFirst, false}, {basicDescriptor, false}}},
      {"a descriptor as a BASIC file's data is data",
       {{basicDescriptor, true}, {binaryDescriptor, false}, {binaryData, true}}},
      {"nine type bytes are no descriptor", {{Bytes(9, casBasic) + Bytes{0}, true}, {{7}, true}}},
      {"ten bytes of another type are no descriptor", {{Bytes(16, 0xD1), true}, {{7}, true}}},
      {"padding plays as data; a marker at any offset ends a block",
       {{Bytes{1, 2, 3, 0, 0, 0, 0, 0}, true}, {{4, 5}, true}, {{6}, true}}},
      {"a block of no bytes is a silence and a header", {{{}, true}, {{9}, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes file;
    for (const Block& block : row.blocks) {
      file = file + casBlock(block.data);
    }
    const TapeTicks tape = casTicks(file);
    const PulseList expected = casTape(row.blocks);
    EXPECT_EQ(tape.pulses, expected.pulses());
    EXPECT_EQ(tape.total, expected.total());
    EXPECT_FALSE(tape.startsHigh);
    ASSERT_EQ(tape.blocks.size(), row.blocks.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < row.blocks.size(); ++i) {
      EXPECT_EQ(tape.blocks[i].block.number, i + 1);
      EXPECT_EQ(tape.blocks[i].block.offset, offset);
      offset += 8 + row.blocks[i].data.size();
    }
  }
}

TEST(CasReader, ReportsWhatEachBlockIs) {
  const Bytes file = casBlock(basicDescriptor) + casBlock(basicProgram) +
                     casBlock(binaryDescriptor) + casBlock(binaryData) + casBlock(asciiDescriptor) +
                     casBlock(asciiFirst) + casBlock(asciiLast) +
                     casBlock({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) +
                     casBlock(casDescriptor(casBinary, "SHORT")) + casBlock({1, 2, 3});
  const TapeTicks tape = casTicks(file);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"BASIC descriptor", "GAME  "},
      {"BASIC program", ""},
      {"Binary descriptor", "CODE  "},
      {"Binary data", "start 0x9000, end 0x9003, execution 0x9001"},
      {"ASCII descriptor", "TEXT  "},
      {"ASCII data", ""},
      {"ASCII data", "end of file"},
      {"Custom block", ""},
      {"Binary descriptor", "SHORT "},
      {"Binary data", ""},
  };
  ASSERT_EQ(tape.blocks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(tape.blocks[i].block.kind, expected[i].first);
    EXPECT_EQ(tape.blocks[i].block.text, expected[i].second);
  }
  // A descriptor's block lasts 2 s, its header 20/3 s and 11 bits a byte,
  // a data block 1 s, 5/3 s and its bytes.
  EXPECT_EQ(tape.blocks[0].duration, longSilence + 4 * longHeader + 16 * 44);
  EXPECT_EQ(tape.blocks[1].duration, shortSilence + 4 * shortHeader + 13 * 44);
  EXPECT_TRUE(tape.warnings.empty());
  ASSERT_EQ(tape.fields.size(), 1U);
  EXPECT_EQ(tape.fields[0].label, "baud rate");
  EXPECT_EQ(tape.fields[0].json, "1200");
}

TEST(CasReader, WarnsOfADescriptorWithoutDataAndOfShortBlocksBetweenFiles) {
  struct Row {
    const char* name;
    Bytes file;
    std::vector<std::string> warnings;
  };
  const std::vector<Row> rows{
      {"a descriptor last",
       casBlock({0x41}) + casBlock(basicDescriptor),
       {"MSX CAS block 1 (Custom block) at offset 0x0 holds 1 byte, fewer than a file "
        "descriptor's 10 type bytes: it plays as a block of its own",
        "MSX CAS block 2 (BASIC descriptor) at offset 0x9 is the last block: the BASIC file "
        "\"GAME  \" has no data"}},
      {"an ASCII descriptor last, its name cut",
       casBlock(Bytes(10, casAscii) + Bytes{'X', 1}),
       {"MSX CAS block 1 (ASCII descriptor) at offset 0x0 is the last block: the ASCII file "
        "\"X?\" has no data"}},
      {"an empty block between files",
       casBlock({}) + casBlock(Bytes(10, 0)),
       {"MSX CAS block 1 (Custom block) at offset 0x0 holds 0 bytes, fewer than a file "
        "descriptor's 10 type bytes: it plays as a block of its own"}},
      {"a short block as data is no warning", casBlock(basicDescriptor) + casBlock({0}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(casTicks(row.file).warnings, row.warnings);
  }
}

TEST(CasReader, RefusesAFileThatIsNoTapeOfBlocks) {
  struct Row {
    const char* name;
    Bytes file;
    CasError error;
    const char* message;
  };
  const char* const notCas = "The file is not an MSX CAS file: it does not begin at offset 0x0 "
                             "with the block marker 1F A6 DE BA CC 13 7D 74";
  const Bytes marker = test_support::casMarker();
  const std::vector<Row> rows{
      {"no byte at all", {}, CasError::empty, "The MSX CAS file is empty"},
      {"a Spectravideo tape", Bytes(16, 0x55) + Bytes{0x7F} + workedExample, CasError::noMarker,
       notCas},
      {"a byte before the marker", Bytes{0x00} + workedExample, CasError::noMarker, notCas},
      {"seven bytes of the marker", Bytes(marker.begin(), marker.end() - 1), CasError::noMarker,
       notCas},
      {"a marker followed by nothing", marker, CasError::markersOnly,
       "The MSX CAS file holds nothing but block markers"},
      {"markers only", marker + marker + marker, CasError::markersOnly,
       "The MSX CAS file holds nothing but block markers"},
  };
  test_support::expectEveryRefusal<CasReadError>(Cas_ns::readCas, rows, Cas_ns::casErrors);
}

// The marker is a signature, tried after the other signatures and before
// every rule of names; a .cas file without it goes to the CAS row all the
// same, whose reader refuses it.
TEST(CasReader, TheMarkerOrTheExtensionTellsACasFile) {
  using MainProgram_ns::TapeFormat;
  test_support::expectFormats({
      {"game.cas", workedExample, TapeFormat::cas},
      {"GAME.CAS", workedExample, TapeFormat::cas},
      {"game.bin", workedExample, TapeFormat::cas},
      {"cas-named.tap", workedExample, TapeFormat::cas},
      {"cas-named.p", workedExample, TapeFormat::cas},
      {"svi.cas", Bytes(16, 0x55) + Bytes{0x7F}, TapeFormat::cas},
      {"empty.cas", {}, TapeFormat::cas},
      {"tzx-named.cas", test_support::TzxBuilder().bytes(), TapeFormat::tzx},
      {"marker-inside.bin", Bytes{0} + workedExample, TapeFormat::csw},
  });
}

class CasCommandLineTest : public test_support::CommandLineFixture {};

// The WAV file is the one the pulse rule draws of the tape's pulses: the
// same as a CSW file of those pulses at 4800 samples a second drawn at the
// same rate.
TEST_F(CasCommandLineTest, TheWavIsThePulseRulesDrawingOfTheTape) {
  struct Row {
    const char* name;
    std::vector<Block> blocks;
    std::vector<std::string> options;
  };
  const std::vector<Row> rows{
      {"the worked example at 44100 Hz", {{{0x41}, true}}, {}},
      {"a BASIC file at 22050 Hz, negated, keeping its edges",
       {{basicDescriptor, true}, {basicProgram, false}},
       {"--rate", "22050", "--negate", "--keep-edges"}},
      {"a binary file at 48000 Hz",
       {{binaryDescriptor, true}, {binaryData, false}},
       {"--rate", "48000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes file;
    for (const Block& block : row.blocks) {
      file = file + casBlock(block.data);
    }
    expectDrawnAsPulses(dir.write("tape.cas", file), casTape(row.blocks).pulses(),
                        static_cast<std::uint32_t>(clock1200), row.options);
  }
}

TEST_F(CasCommandLineTest, InfoReportsEveryBlockWithItsFile) {
  // 153,524 ticks of 1/4800 s: 31.984 s, 1,410,501.75 samples.
  const std::string tape = dir.write(
      "game.cas", casBlock(basicDescriptor) + casBlock(basicProgram) + casBlock(binaryDescriptor) +
                      casBlock(binaryData) + casBlock(casDescriptor(casAscii, "LAST")));
  EXPECT_EQ(run({"--info", tape}), exitConverted);
  EXPECT_EQ(out.str(), tape + "\n"
                              "  format              MSX CAS\n"
                              "  output rate         44100 Hz\n"
                              "  baud rate           1200\n"
                              "  warning             MSX CAS block 5 (ASCII descriptor) at offset "
                              "0x57 is the last block: the ASCII file \"LAST  \" has no data\n"
                              "  initial polarity    low\n"
                              "  block 1             0x0 BASIC descriptor, 8.813 s; \"GAME  \"\n"
                              "  block 2             0x18 BASIC program, 2.786 s\n"
                              "  block 3             0x2D Binary descriptor, 8.813 s; \"CODE  \"\n"
                              "  block 4             0x45 Binary data, 2.758 s; \"start "
                              "0x9000, end 0x9003, execution 0x9001\"\n"
                              "  block 5             0x57 ASCII descriptor, 8.813 s; \"LAST  \"\n"
                              "  pulses in the data  114242\n"
                              "  samples             1410502\n"
                              "  playing time        31.984 s\n"
                              "  longest pulse       88209 samples (2000.2 ms)\n"
                              "  silent pulses       5\n"
                              "  edges lost          5 (--keep-edges keeps them)\n"
                              "  result              converts\n");
  EXPECT_EQ(run({"--info", "--json", "--rate", "48000", dir.write("one.cas", workedExample)}),
            exitConverted);
  EXPECT_EQ(out.str(),
            "[\n  {\"file\": " + Tape_ns::jsonString(dir.file("one.cas")) +
                ", \"baudRate\": 1200, \"warnings\": [\"MSX CAS block 1 (Custom block) at offset "
                "0x0 holds 1 byte, fewer than a file descriptor's 10 type bytes: it plays as a "
                "block of its own\"], \"initialPolarity\": \"low\", \"format\": \"MSX CAS\", "
                "\"outputRate\": 48000, \"blocks\": [{\"number\": 1, \"offset\": 0, \"kind\": "
                "\"Custom block\", \"seconds\": 8.675833, \"stops\": 0}], \"stopsAtSeconds\": "
                "[], \"tapeSeconds\": 8.675833, \"dataComplete\": true, \"pulses\": 32030, "
                "\"samples\": 416440, \"seconds\": 8.675833, \"longestPulse\": 96010, "
                "\"silentPulses\": 1, \"lostEdges\": 1, \"lostEdgesHint\": \"--keep-edges "
                "keeps them\", \"converts\": true, \"error\": null, "
                "\"onlyThePulseTotalIsWrong\": false}\n]\n");
  const std::string svi = dir.write("svi.cas", Bytes(16, 0x55) + Bytes{0x7F, 0x00});
  EXPECT_EQ(run({"--info", svi}), exitFailed);
  EXPECT_EQ(out.str(), svi + "\n"
                             "  format              MSX CAS\n"
                             "  output rate         44100 Hz\n"
                             "  error               The file is not an MSX CAS file: it does "
                             "not begin at offset 0x0 with the block marker 1F A6 DE BA CC 13 7D "
                             "74\n");
  EXPECT_EQ(run({svi}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + svi +
                           ": The file is not an MSX CAS file: it does not begin at offset 0x0 "
                           "with the block marker 1F A6 DE BA CC 13 7D 74\n");
  EXPECT_EQ(dir.listing(), (test_support::Listing{"game.cas", "one.cas", "svi.cas"}));
}

// ---------------------------------------------------------------- castool

// One block as heard: the silence before it, the 1 bits of its header,
// its bytes and the stop bits after each.
struct HeardBlock {
  std::uint64_t silence = 0;
  std::uint64_t headerBits = 0;
  Bytes bytes;
  std::vector<std::uint64_t> stopBits;
  bool firstHigh = false; // the header's first pulse is high
};

// One pulse of a signal: its length and its level.
struct Pulse {
  std::uint64_t length;
  bool high;
};

// castool's signal as pulses.
std::vector<Pulse> pulsesOf(const test_support::CastoolSignal& signal) {
  std::vector<Pulse> pulses;
  for (const test_support::CastoolStretch& stretch : signal.stretches) {
    pulses.push_back(Pulse{stretch.first, stretch.second > 0});
  }
  return pulses;
}

// The length of pulses.
std::uint64_t lengthOf(const std::vector<Pulse>& pulses) {
  std::uint64_t length = 0;
  for (const Pulse& pulse : pulses) {
    length += pulse.length;
  }
  return length;
}

// The blocks of a signal of pulses: silences longer than silenceAtLeast,
// 0 bits of two pulses of 2 * quarter, 1 bits of four of quarter.
std::vector<HeardBlock> heardBlocks(const std::vector<Pulse>& pulses, std::uint64_t quarter,
                                    std::uint64_t silenceAtLeast) {
  std::vector<HeardBlock> blocks;
  std::vector<bool> bits;
  const auto finish = [&] {
    if (blocks.empty()) {
      return;
    }
    HeardBlock& block = blocks.back();
    std::size_t at = 0;
    while (at < bits.size() && bits[at]) {
      ++at;
    }
    block.headerBits = at;
    while (at + 9 <= bits.size()) {
      EXPECT_FALSE(bits[at]) << "a start bit";
      std::uint8_t byte = 0;
      for (unsigned bit = 0; bit < 8; ++bit) {
        byte = static_cast<std::uint8_t>(byte | (bits[at + 1 + bit] ? 1U << bit : 0U));
      }
      at += 9;
      std::uint64_t stops = 0;
      while (at < bits.size() && bits[at]) {
        ++stops;
        ++at;
      }
      block.bytes.push_back(byte);
      block.stopBits.push_back(stops);
    }
    EXPECT_EQ(at, bits.size()) << "bits left over";
    bits.clear();
  };
  for (std::size_t at = 0; at < pulses.size();) {
    if (pulses[at].length >= silenceAtLeast) {
      finish();
      blocks.push_back(HeardBlock{pulses[at].length, 0, {}, {}, false});
      ++at;
      if (at < pulses.size()) {
        blocks.back().firstHigh = pulses[at].high;
      }
      continue;
    }
    const bool one = pulses[at].length == quarter;
    EXPECT_EQ(pulses[at].length, one ? quarter : 2 * quarter);
    bits.push_back(one);
    at += one ? 4 : 2;
  }
  finish();
  return blocks;
}

// castool plays the same bytes as Sinuvane, with the differences the sheet
// names (its side: the BIOS's header lengths and openMSX's silences at
// 1200 baud, low half first): castool writes 22050 samples a second, puts
// 16,000 samples of silence and 16,000 pulses of 4 samples before every
// block, draws every bit over 16 samples (1378 baud) with three stop bits,
// and starts every cycle high.
TEST(CasReader, AgreesWithCastoolButForHeadersSilencesSpeedAndStopBits) {
  SKIP_WITHOUT_POSIX("castool (Debian's mame-tools)");
  ASSERT_TRUE(test_support::castoolInstalled()) << "castool (mame-tools) is not installed";
  const std::vector<std::pair<const char*, std::vector<Block>>> rows{
      {"the worked example", {{{0x41}, true}}},
      {"a BASIC file and a binary file",
       {{basicDescriptor, true},
        {basicProgram, false},
        {binaryDescriptor, true},
        {binaryData, false}}},
  };
  for (const auto& [name, blocks] : rows) {
    SCOPED_TRACE(name);
    Bytes file;
    for (const Block& block : blocks) {
      file = file + casBlock(block.data);
    }
    const auto signal = test_support::castoolSignal(file, ".cas", "fmsx");
    ASSERT_TRUE(signal.has_value());
    EXPECT_EQ(signal->rate, 22050U);
    const std::vector<Pulse> theirPulses = pulsesOf(*signal);
    test_support::TapeRecorder recorder;
    Cas_ns::readCas(file, recorder);
    std::vector<Pulse> ourPulses;
    for (const Tape_ns::TapeEvent& event : recorder.events()) {
      ourPulses.push_back(Pulse{event.duration, event.level == Tape_ns::Level::high});
    }
    const std::vector<HeardBlock> theirs = heardBlocks(theirPulses, 4, 1000);
    const std::vector<HeardBlock> ours = heardBlocks(ourPulses, 1, 1000);
    ASSERT_EQ(theirs.size(), blocks.size());
    ASSERT_EQ(ours.size(), blocks.size());
    std::uint64_t theirSamples = 0;
    std::uint64_t ourTicks = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(theirs[i].bytes, blocks[i].data);
      EXPECT_EQ(ours[i].bytes, blocks[i].data);
      EXPECT_EQ(theirs[i].stopBits, std::vector<std::uint64_t>(blocks[i].data.size(), 3));
      EXPECT_EQ(ours[i].stopBits, std::vector<std::uint64_t>(blocks[i].data.size(), 2));
      EXPECT_EQ(theirs[i].silence, 16000U);
      EXPECT_EQ(ours[i].silence, blocks[i].longHeader ? longSilence : shortSilence);
      EXPECT_EQ(theirs[i].headerBits, 4000U);
      EXPECT_EQ(ours[i].headerBits, blocks[i].longHeader ? longHeader : shortHeader);
      EXPECT_TRUE(theirs[i].firstHigh);
      EXPECT_FALSE(ours[i].firstHigh);
      theirSamples += 16000 + 16 * (4000 + 12 * blocks[i].data.size());
      ourTicks += ours[i].silence + 4 * (ours[i].headerBits + 11 * blocks[i].data.size());
    }
    EXPECT_EQ(lengthOf(theirPulses), theirSamples);
    EXPECT_EQ(lengthOf(ourPulses), ourTicks);
  }
  // The sheet's numbers for the worked example: 3.64 s (80,192 samples)
  // and 8.6758 s.
  const auto signal = test_support::castoolSignal(workedExample, ".cas", "fmsx");
  ASSERT_TRUE(signal.has_value());
  EXPECT_EQ(lengthOf(pulsesOf(*signal)), 80192U);
}

} // namespace
