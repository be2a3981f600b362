// The TZX dialects: CDT, the Amstrad CPC's tapes, and TSX, the MSX's, whose
// block 0x4B every TZX file may hold. The format sheet's worked examples
// tick by tick and sample by sample, hand-built tapes and their exact
// events, the report on CPC machines, firmware blocks and MSX files, the
// files each row takes, WAV files equal to those of CSW files of the same
// pulses, and MAME's castool on the same CDT bytes (castool reads no TSX).

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdt/Cdt_reader.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "conversion/Tape_load.h"
#include "tape/Tape_pulses.h"
#include "tests/support/Cas_builder.h"
#include "tests/support/Castool.h"
#include "tests/support/Cdt_tsx_builder.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_to_pulses.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"
#include "tzx/Tzx_errors.h"
#include "tzx/Tzx_reader.h"

namespace {

using Tape_ns::TapeBlock;
using test_support::Bytes;
using test_support::TapeRecorder;
using test_support::TzxBuilder;
using test_support::TzxKansasCity;
namespace driver = MainProgram_ns;

// T-states of the tape clock.
constexpr std::uint64_t clock = 3500000;
// The samples of 5 s at 44100 Hz: what castool plays a pause of 0 ms as.
constexpr std::uint64_t castoolStop = 5 * 44100;

// A reader of one of the formats.
using Read = void (*)(std::span<const std::uint8_t>, Tape_ns::TapeEventSink&);
// The TZX reader itself.
void readTzx(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  Tape_ns::readTzx(file, sink);
}

// The events of tape read by read.
std::string eventsOf(Read read, const Bytes& tape) {
  TapeRecorder recorder;
  read(tape, recorder);
  return test_support::eventsText(recorder.events());
}

// The blocks of tape read by read, each as its kind, its text and whether
// it holds ROM bytes.
std::vector<std::string> blocksOf(Read read, const Bytes& tape) {
  TapeRecorder recorder;
  read(tape, recorder);
  std::vector<std::string> blocks;
  for (const TapeBlock& block : recorder.blocks()) {
    blocks.push_back(block.kind + ": " + block.text + (block.rom ? "; ROM bytes" : ""));
  }
  return blocks;
}

// The pulses in samples of tape read by read at 44100 Hz.
std::vector<std::uint32_t> samplesOf(Read read, const Bytes& tape) {
  Tape_ns::PulseRenderer renderer(driver::defaultTapeRate, driver::maxWavSamples);
  read(tape, renderer);
  renderer.finish();
  return renderer.pulses();
}

// The ticks of tape read by read.
std::uint64_t ticksOf(Read read, const Bytes& tape) {
  Tape_ns::PulseRenderer renderer(driver::defaultTapeRate, driver::maxWavSamples);
  read(tape, renderer);
  renderer.finish();
  return renderer.time();
}

// The format sheet's worked example: a CPC-style turbo block of one byte
// with a 4-pulse pilot at 2000 baud, a pause of 0 ms, a 48K stop, two bits
// of pure data.
const Bytes cdtExample{0x5A, 0x58, 0x54, 0x61, 0x70, 0x65, 0x21, 0x1A, 0x01, 0x14, 0x11, 0x8A, 0x04,
                       0x45, 0x02, 0x45, 0x02, 0x45, 0x02, 0x8A, 0x04, 0x04, 0x00, 0x08, 0x01, 0x00,
                       0x01, 0x00, 0x00, 0x2C, 0x20, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x14,
                       0x45, 0x02, 0x8A, 0x04, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0xC0};

// The example's pulses, merged, in T-states, the first low.
const std::vector<std::uint32_t> cdtExamplePulses{
    1162, 1162, 1162, 1162, 581, 581, 581, 581, 581,  581,  1162, 1162, 581, 581,
    1162, 1162, 1162, 1162, 581, 581, 581, 581, 4662, 1162, 1162, 1162, 3500};

// The format sheet's worked example: one MSX byte, 0x41, after a 4-pulse
// pilot at 1200 baud, no pause.
const Bytes tsxExample{0x5A, 0x58, 0x54, 0x61, 0x70, 0x65, 0x21, 0x1A, 0x01, 0x15,
                       0x4B, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD9, 0x02, 0x04,
                       0x00, 0xB2, 0x05, 0xD9, 0x02, 0x24, 0x54, 0x41};

// The pulses of an MSX 0 bit and 1 bit at 1200 baud, from the low level.
const std::string zero = "L1458 H1458";
const std::string one = "L729 H729 L729 H729";

TEST(CdtPlayTest, TheWorkedExampleGivesItsPulsesAndSamples) {
  EXPECT_EQ(eventsOf(Tape_ns::readCdt, cdtExample),
            "L1162 H1162 L1162 H1162 L581 H581 L581 H581 L581 H581 L1162 H1162 L581 H581 L1162 "
            "H1162 L1162 H1162 L581 H581 L581 H581 L3500| L1162 H1162 L1162 H1162 L3500|");
  const std::vector<std::uint32_t> samples{15, 14, 15, 15, 7, 7, 8, 7, 7,  7,  15, 15, 7, 7,
                                           15, 15, 14, 15, 7, 8, 7, 7, 59, 15, 14, 15, 44};
  EXPECT_EQ(samplesOf(Tape_ns::readCdt, cdtExample), samples);
  // Read as a TZX file, the pause of 0 ms and the 48K stop each stop the
  // tape: 2000 ms more each.
  EXPECT_EQ(ticksOf(readTzx, cdtExample), ticksOf(Tape_ns::readCdt, cdtExample) + 2 * 2000 * 3500);
}

// One hand-built CDT tape and the events it must yield.
struct PlayCase {
  const char* name;     // what the row shows
  Bytes tape;           // the file
  std::string expected; // its events
};

TEST(CdtPlayTest, HandBuiltTapesYieldTheirExactEvents) {
  const std::vector<PlayCase> rows{
      {"a pause of 0 ms between blocks of no pause joins them: the level goes on",
       TzxBuilder().pulseSequence({10}).pause(0).pulseSequence({20}).bytes(), "L10| H20 L3500|"},
      {"the 48K stop is no stop",
       TzxBuilder().pulseSequence({10}).stopIf48k().pulseSequence({20}).bytes(), "L10| H20 L3500|"},
      {"a tape that ends on a pause of 0 ms, or a 48K stop, still gets its 1 ms",
       TzxBuilder().pulseSequence({10}).pause(0).stopIf48k().bytes(), "L10| H3500|"},
      {"a pause of some time plays as in TZX", TzxBuilder().pulseSequence({10}).pause(2).bytes(),
       "L10| H3500 L3500|"},
      {"a loop plays as in TZX", TzxBuilder().loopStart(2).pureTone(10, 1).loopEnd().bytes(),
       "L10| H10| L3500|"},
  };
  for (const PlayCase& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(eventsOf(Tape_ns::readCdt, row.tape), row.expected);
  }
  // A standard speed block keeps the Spectrum ROM's timings, and every
  // block but the two plays as TZX plays it.
  const Bytes spectrum = TzxBuilder()
                             .standard(test_support::romBlockBytes(0xFF, {1, 2}), 5)
                             .turbo({0x5A}, test_support::cpcTurbo(test_support::cpc1000Baud, 3))
                             .pureData({0xC3}, 300, 600, 5, 1)
                             .bytes();
  EXPECT_EQ(eventsOf(Tape_ns::readCdt, spectrum), eventsOf(readTzx, spectrum));
}

// What the report shows of CDT blocks: the CPC machines of a hardware
// type block, and the firmware's blocks in turbo blocks with their sync
// byte, segments and CRCs; a turbo block of other bytes is told as TZX
// tells it; a pause of 0 ms is no stop.
TEST(CdtReportTest, CpcMachinesAndFirmwareBlocksAreNamed) {
  using test_support::cpcFirmwareData;
  const test_support::TzxTurbo timing = test_support::cpcTurbo(test_support::cpc2000Baud, 10);
  Bytes badCrc = cpcFirmwareData(test_support::cpcDataSync, Bytes(600, 0x11));
  // A byte of the second segment, after the sync byte and the first
  // segment and its CRC.
  badCrc[1 + 258 + 5] ^= 1;
  Bytes noTrailer = cpcFirmwareData(0x2C, {1});
  noTrailer.back() = 0;
  const Bytes tape =
      TzxBuilder()
          .hardwareType({{0x00, 0x15, 0x01},
                         {0x00, 0x17, 0x03},
                         {0x00, 0x05, 0x00},
                         {0x02, 0x01, 0x02},
                         {0x00, 0x16, 0x07}})
          .turbo(cpcFirmwareData(test_support::cpcHeaderSync,
                                 test_support::cpcHeader("GAME", 1, false, 2, 600, 0x4000, 0x4000)),
                 timing)
          .turbo(cpcFirmwareData(test_support::cpcDataSync, Bytes(600, 0x11)), timing)
          .turbo(badCrc, timing)
          .turbo(cpcFirmwareData(0x41, {}), timing)
          .turbo(noTrailer, timing)
          .turbo(test_support::romBlockBytes(0xFF, {1, 2, 3}))
          .pause(0)
          .bytes();
  EXPECT_EQ(blocksOf(Tape_ns::readCdt, tape),
            (std::vector<std::string>{
                "Hardware type: Amstrad CPC 464: uses its hardware; Amstrad CPC 6128: does "
                "not run; hardware type 0x00, ID 0x05: runs; hardware type 0x02, ID 0x01: "
                "runs without its hardware; Amstrad CPC 664: value 0x07",
                "Turbo speed data: CPC firmware block, sync byte 0x2C (a header), 1 "
                "segment, CRC ok: file GAME, block 1",
                "Turbo speed data: CPC firmware block, sync byte 0x16 (data), 3 segments, "
                "CRCs ok",
                "Turbo speed data: CPC firmware block, sync byte 0x16 (data), 3 segments, "
                "CRC of segment 2 bad",
                "Turbo speed data: CPC firmware block, sync byte 0x41, 1 segment, CRC ok",
                "Turbo speed data: ",
                "Turbo speed data: ; ROM bytes",
                "Pause: ",
            }));
}

TEST(TsxPlayTest, TheWorkedExampleGivesItsPulsesAndSamples) {
  // The pilot, the start bit, 0x41 least significant bit first, the two
  // stop bits, the tape's final 1 ms.
  const std::string pulses = "L729 H729 L729 H729 " + zero + " " + one + " " + zero + " " + zero +
                             " " + zero + " " + zero + " " + zero + " " + one + " " + zero + " " +
                             one + " " + one + " L3500|";
  EXPECT_EQ(eventsOf(Tape_ns::readTsx, tsxExample), pulses);
  EXPECT_EQ(samplesOf(Tape_ns::readTsx, tsxExample),
            (std::vector<std::uint32_t>{9,  9,  10, 9,  18, 18, 10, 9,  9, 9, 19, 18,
                                        18, 19, 18, 18, 19, 18, 19, 18, 9, 9, 9,  10,
                                        18, 18, 10, 9,  9,  9,  9,  10, 9, 9, 44}));
  EXPECT_EQ(ticksOf(Tape_ns::readTsx, tsxExample), 38492U);
  // A TSX file is a TZX file: read as TZX, of any minor version, the same.
  Bytes version120 = tsxExample;
  version120[9] = 20;
  EXPECT_EQ(eventsOf(readTzx, version120), pulses);
}

// text n times, separated by spaces.
std::string times(const std::string& text, int n) {
  std::string out;
  for (int index = 0; index < n; ++index) {
    out += (index > 0 ? " " : "") + text;
  }
  return out;
}

// MSX blocks play one after the other, each pause under the TZX rule.
// Every MSX bit is whole cycles: a block that starts low ends high, and
// its pause needs no 1 ms at the other level; after an odd pilot the
// levels are the other way round, and the pause starts with 1 ms high.
TEST(TsxPlayTest, MsxBlocksPlayInTurnWithTheirPauses) {
  using test_support::msxBlock;
  const Bytes tape = TzxBuilder(1, 21)
                         .kansasCity(msxBlock({0x00}, 1, 2))
                         .kansasCity(msxBlock({0xFF}, 2, 1))
                         .bytes();
  const std::string highZero = "H1458 L1458";
  const std::string highOne = "H729 L729 H729 L729";
  EXPECT_EQ(eventsOf(Tape_ns::readTsx, tape), "L729 " + times(highZero, 9) + " " +
                                                  times(highOne, 2) + " H3500 L3500| L729 H729 " +
                                                  zero + " " + times(one, 10) + " L3500|");
}

// What the report shows of 0x4B blocks: their kind, and an MSX file
// descriptor's type and name.
TEST(TsxReportTest, FileDescriptorsAreNamed) {
  using test_support::casAscii;
  using test_support::casBasic;
  using test_support::casBinary;
  using test_support::casDescriptor;
  using test_support::msxBlock;
  // A type byte of none of the three kinds of file.
  constexpr std::uint8_t otherType = 0x41;
  Bytes mixed = casDescriptor(casBinary, "X");
  mixed[9] = casBasic;
  const Bytes tape = TzxBuilder(1, 21)
                         .kansasCity(msxBlock(casDescriptor(casBasic, "GAME"), 0, 0))
                         .kansasCity(msxBlock(casDescriptor(casBinary, "CODE12"), 0, 0))
                         .kansasCity(msxBlock(casDescriptor(casAscii, "TEXT  "), 0, 0))
                         .kansasCity(msxBlock(casDescriptor(otherType, "OTHER"), 0, 0))
                         .kansasCity(msxBlock(mixed, 0, 0))
                         .kansasCity(msxBlock(Bytes(17, 0xD3), 0, 0))
                         .bytes();
  EXPECT_EQ(blocksOf(Tape_ns::readTsx, tape),
            (std::vector<std::string>{
                "Kansas City Standard data: MSX BASIC file GAME",
                "Kansas City Standard data: MSX binary file CODE12",
                "Kansas City Standard data: MSX ASCII file TEXT",
                "Kansas City Standard data: ",
                "Kansas City Standard data: ",
                "Kansas City Standard data: ",
            }));
}

// Each row takes a file of the TZX signature named for it, in any case;
// TZX keeps every other name, and a file of the name without the signature
// is none of theirs.
TEST(DialectFormatTest, TheRowsTakeTzxFilesByTheirNames) {
  const Bytes tzx = TzxBuilder().pureTone(5, 1).bytes();
  struct Row {
    const char* name;
    Bytes bytes;
    driver::TapeFormat format;
  };
  for (const Row& row : {Row{"game.cdt", tzx, driver::TapeFormat::cdt},
                         Row{"GAME.CDT", tzx, driver::TapeFormat::cdt},
                         Row{"dir.cdt/game.Cdt", tzx, driver::TapeFormat::cdt},
                         Row{"game.tsx", tzx, driver::TapeFormat::tsx},
                         Row{"GAME.TSX", tzx, driver::TapeFormat::tsx},
                         Row{"game.cdt.tzx", tzx, driver::TapeFormat::tzx},
                         Row{"game.tsx.tzx", tzx, driver::TapeFormat::tzx},
                         Row{"game.cdt", {'Z', 'X'}, driver::TapeFormat::csw},
                         Row{"game.tsx", {'Z', 'X'}, driver::TapeFormat::csw}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(driver::tapeFormatOf(row.bytes, row.name).format, row.format);
  }
  EXPECT_STREQ(driver::formatName(driver::TapeFormat::cdt), "CDT");
  EXPECT_STREQ(driver::formatName(driver::TapeFormat::tsx), "TSX");
}

// A TSX file's refusals are TZX's under its name, and its warnings reach
// the load.
TEST(TsxReportTest, RefusalsAndWarningsNameTsxBlocks) {
  TapeRecorder recorder;
  EXPECT_THROW_MSG(
      Tape_ns::readTsx(TzxBuilder().kansasCity(TzxKansasCity{.byteConfig = 0x56}).bytes(),
                       recorder),
      Tape_ns::TzxException,
      "TSX block 1 (0x4B) at offset 0xA sets the reserved bit of its byte configuration");

  test_support::TempDir dir;
  const std::string name = dir.write(
      "nibble.tsx", TzxBuilder().kansasCity(TzxKansasCity{.bitConfig = 0x20, .data = {1}}).bytes());
  const driver::TapeLoad load = driver::loadTape(name, {});
  EXPECT_EQ(load.warnings, (std::vector<std::string>{"TSX block 1 (0x4B) at offset 0xA counts 0 "
                                                     "pulses for a 1 bit, played as 16"}));
  EXPECT_FALSE(load.error);
}

class DialectCommandLineTest : public test_support::CommandLineFixture {
protected:
  // Expects the CLI's WAV of the tape, named name, to be the WAV of a CSW
  // file of pulses (in T-states, the first low) on the tape's clock, drawn
  // at 44100 Hz by the same rule, in both renderings.
  void expectTheWavOfItsPulses(const std::string& name, const Bytes& tape,
                               const std::vector<std::uint32_t>& pulses) {
    const std::string input = dir.write(name, tape);
    test_support::CswHeader header;
    header.sampleRate = static_cast<std::uint32_t>(clock);
    const std::string csw = dir.write("pulses.csw", test_support::buildCsw(header, pulses));
    for (const bool keepEdges : {false, true}) {
      SCOPED_TRACE(keepEdges ? "keeping edges" : "the default rendering");
      const std::vector<std::string> options =
          keepEdges ? std::vector<std::string>{"--keep-edges"} : std::vector<std::string>{};
      std::vector<std::string> fromTape = options;
      fromTape.insert(fromTape.end(), {"-o", dir.file("tape.wav"), input});
      std::vector<std::string> fromCsw = options;
      fromCsw.insert(fromCsw.end(), {"--rate", "44100", "-o", dir.file("csw.wav"), csw});
      ASSERT_EQ(run(fromTape), 0) << err.str();
      ASSERT_EQ(run(fromCsw), 0) << err.str();
      EXPECT_EQ(test_support::readBytes(dir.file("tape.wav")),
                test_support::readBytes(dir.file("csw.wav")));
    }
  }
};

// The WAV files of both examples, and the report of the CDT one for
// people and of the TSX one for scripts.
TEST_F(DialectCommandLineTest, TheWavIsThatOfACswFileOfThePulsesAndTheReportListsTheBlocks) {
  expectTheWavOfItsPulses("example.cdt", cdtExample, cdtExamplePulses);
  std::vector<std::uint32_t> tsxPulses{729, 729, 729, 729, 1458, 1458};
  for (const bool bit : {true, false, false, false, false, false, true, false, true, true}) {
    const std::vector<std::uint32_t> bitPulses =
        bit ? std::vector<std::uint32_t>{729, 729, 729, 729}
            : std::vector<std::uint32_t>{1458, 1458};
    tsxPulses.insert(tsxPulses.end(), bitPulses.begin(), bitPulses.end());
  }
  tsxPulses.push_back(3500);
  expectTheWavOfItsPulses("example.tsx", tsxExample, tsxPulses);

  const std::string cdt = dir.file("example.cdt");
  EXPECT_EQ(run({"--info", cdt}), 0);
  EXPECT_EQ(out.str(), cdt + "\n"
                             "  format              CDT\n"
                             "  output rate         44100 Hz\n"
                             "  initial polarity    low\n"
                             "  block 1             0xA Turbo speed data, 0.006 s\n"
                             "  block 2             0x1E Pause, 0.000 s\n"
                             "  block 3             0x21 Stop the tape if in 48K mode, 0.000 s\n"
                             "  block 4             0x26 Pure data, 0.002 s\n"
                             "  pulses in the data  27\n"
                             "  samples             381\n"
                             "  playing time        0.009 s\n"
                             "  longest pulse       59 samples (1.3 ms)\n"
                             "  silent pulses       0\n"
                             "  edges lost          0\n"
                             "  result              converts\n");
  EXPECT_EQ(run({"--info", "--json", dir.file("example.tsx")}), 0);
  EXPECT_NE(out.str().find("\"format\": \"TSX\", \"outputRate\": 44100, \"blocks\": [{\"number\": "
                           "1, \"offset\": 10, \"kind\": \"Kansas City Standard data\", "
                           "\"seconds\": 0.010998, \"stops\": 0}]"),
            std::string::npos)
      << out.str();
}

// castool plays every pulse rounded to samples on its own, where the
// sheet rounds the running total; it plays a pause of 0 ms as 5 s of
// pause, where the sheet (the CPC's rule) plays none; and it ends every
// tape with 1 ms more, where the sheet adds it only to a tape that does
// not end on a pause. Everything else agrees: the same stretches at the
// same levels, each within a sample and a half of its own length (castool
// rounds each of the pieces a stretch may be made of, a pulse and a pause).
TEST(CdtCrossCheckTest, CastoolPlaysTheSameStretchesBut5sForAPauseOf0Ms) {
  SKIP_WITHOUT_POSIX("castool (Debian's mame-tools)");
  ASSERT_TRUE(test_support::castoolInstalled()) << "castool (mame-tools) is not installed";
  using test_support::cpcFirmwareData;
  const test_support::TzxTurbo timing = test_support::cpcTurbo(test_support::cpc2000Baud, 0);
  struct Tape {
    const char* name; // what it is
    Bytes bytes;      // the file
    bool endsOnPause; // it ends on a pause: castool's 1 ms more
    std::size_t stop; // the stretch that holds the pause of 0 ms
  };
  const std::vector<Tape> tapes{
      {"the worked example", cdtExample, false, 22},
      {"a header and a data block of the firmware, joined by a pause of 0 ms",
       TzxBuilder()
           .turbo(cpcFirmwareData(test_support::cpcHeaderSync,
                                  test_support::cpcHeader("DEMO", 1, true, 2, 300, 0x4000, 0x4000)),
                  timing)
           .pause(0)
           .turbo(cpcFirmwareData(test_support::cpcDataSync, Bytes(300, 0xA5)), timing)
           .pause(100)
           .bytes(),
       true, 4096 + 2 + 8 * (1 + 258 + 4) * 2},
  };
  // The samples of 1 ms at 44100 Hz.
  constexpr double castoolEnd = 44.1;
  for (const Tape& tape : tapes) {
    SCOPED_TRACE(tape.name);
    const auto signal = test_support::castoolSignal(tape.bytes, ".cdt", "cdt");
    ASSERT_TRUE(signal.has_value()) << "castool refused the tape";
    const std::vector<test_support::CastoolStretch>& theirs = signal->stretches;
    TapeRecorder recorder;
    Tape_ns::readCdt(tape.bytes, recorder);
    const std::vector<test_support::LevelStretch> ours =
        test_support::stretchesOf(recorder.events());
    ASSERT_EQ(theirs.size(), ours.size());
    std::uint64_t theirTotal = 0;
    for (std::size_t index = 0; index < ours.size(); ++index) {
      const auto [samples, level] = theirs[index];
      theirTotal += samples;
      EXPECT_EQ(level, ours[index].second == 1 ? 1 : -1) << "stretch " << index;
      const double own = static_cast<double>(ours[index].first) * 44100 / clock;
      const double more = index == tape.stop                             ? castoolStop
                          : index + 1 == ours.size() && tape.endsOnPause ? castoolEnd
                                                                         : 0;
      EXPECT_NEAR(static_cast<double>(samples) - own, more, 1.5) << "stretch " << index;
    }
    if (tape.bytes == cdtExample) {
      // The sheet's figure: its 381 samples and castool's 5 s.
      EXPECT_EQ(theirTotal, 381 + castoolStop);
    }
  }
}

} // namespace
