// The TSX reader, the TZX reader named for the MSX, whose block 0x4B every
// TZX file may hold: the format sheet's worked example tick by tick and
// sample by sample, MSX tapes and their exact events, the report, the
// files the row takes, the warning of a count of 0 pulses, and WAV files
// equal to those of CSW files of the same pulses.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "conversion/Tape_load.h"
#include "tape/Tape_pulses.h"
#include "tests/support/Cdt_tsx_builder.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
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

// The format sheet's worked example: one MSX byte, 0x41, after a 4-pulse
// pilot at 1200 baud, no pause.
const Bytes workedExample{0x5A, 0x58, 0x54, 0x61, 0x70, 0x65, 0x21, 0x1A, 0x01, 0x15,
                          0x4B, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD9, 0x02, 0x04,
                          0x00, 0xB2, 0x05, 0xD9, 0x02, 0x24, 0x54, 0x41};

// The pulses of an MSX 0 bit and 1 bit at 1200 baud, from the low level.
const std::string zero = "L1458 H1458";
const std::string one = "L729 H729 L729 H729";

// The events of a TSX file.
std::string tsxEvents(const Bytes& tape) {
  TapeRecorder recorder;
  Tape_ns::readTsx(tape, recorder);
  return test_support::eventsText(recorder.events());
}

TEST(TsxPlayTest, TheWorkedExampleGivesItsPulsesAndSamples) {
  // The pilot, the start bit, 0x41 least significant bit first, the two
  // stop bits, the tape's final 1 ms.
  const std::string pulses = "L729 H729 L729 H729 " + zero + " " + one + " " + zero + " " + zero +
                             " " + zero + " " + zero + " " + zero + " " + one + " " + zero + " " +
                             one + " " + one + " L3500|";
  EXPECT_EQ(tsxEvents(workedExample), pulses);
  Tape_ns::PulseRenderer renderer(driver::defaultTapeRate, driver::maxWavSamples);
  Tape_ns::readTsx(workedExample, renderer);
  renderer.finish();
  EXPECT_EQ(renderer.pulses(),
            (std::vector<std::uint32_t>{9,  9,  10, 9,  18, 18, 10, 9,  9, 9, 19, 18,
                                        18, 19, 18, 18, 19, 18, 19, 18, 9, 9, 9,  10,
                                        18, 18, 10, 9,  9,  9,  9,  10, 9, 9, 44}));
  EXPECT_EQ(renderer.time(), 38492U);
  // A TSX file is a TZX file: read as TZX, of any minor version, the same.
  TapeRecorder asTzx;
  Bytes version120 = workedExample;
  version120[9] = 20;
  Tape_ns::readTzx(version120, asTzx);
  EXPECT_EQ(test_support::eventsText(asTzx.events()), pulses);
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
  EXPECT_EQ(tsxEvents(tape), "L729 " + times(highZero, 9) + " " + times(highOne, 2) +
                                 " H3500 L3500| L729 H729 " + zero + " " + times(one, 10) +
                                 " L3500|");
}

// What the report shows of 0x4B blocks: their kind, and an MSX file
// descriptor's type and name.
TEST(TsxReportTest, FileDescriptorsAreNamed) {
  using test_support::msxBlock;
  using test_support::msxDescriptor;
  Bytes mixed = msxDescriptor(0xD0, "X");
  mixed[9] = 0xD3;
  const Bytes tape = TzxBuilder(1, 21)
                         .kansasCity(msxBlock(msxDescriptor(0xD3, "GAME"), 0, 0))
                         .kansasCity(msxBlock(msxDescriptor(0xD0, "CODE12"), 0, 0))
                         .kansasCity(msxBlock(msxDescriptor(0xEA, "TEXT  "), 0, 0))
                         .kansasCity(msxBlock(msxDescriptor(0x41, "OTHER"), 0, 0))
                         .kansasCity(msxBlock(mixed, 0, 0))
                         .kansasCity(msxBlock(Bytes(17, 0xD3), 0, 0))
                         .bytes();
  TapeRecorder recorder;
  Tape_ns::readTsx(tape, recorder);
  std::vector<std::string> seen;
  for (const TapeBlock& block : recorder.blocks()) {
    seen.push_back(block.kind + ": " + block.text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Kansas City Standard data: MSX BASIC file GAME",
                      "Kansas City Standard data: MSX binary file CODE12",
                      "Kansas City Standard data: MSX ASCII file TEXT",
                      "Kansas City Standard data: ",
                      "Kansas City Standard data: ",
                      "Kansas City Standard data: ",
                  }));
}

// The TSX row takes a file of the TZX signature named .tsx in any case;
// its refusals are TZX's under its name, and its warnings reach the load.
TEST(TsxFormatTest, TheRowTakesTzxFilesNamedTsx) {
  const Bytes tzx = TzxBuilder().pureTone(5, 1).bytes();
  struct Row {
    const char* name;
    Bytes bytes;
    driver::TapeFormat format;
  };
  for (const Row& row : {Row{"game.tsx", tzx, driver::TapeFormat::tsx},
                         Row{"GAME.TSX", tzx, driver::TapeFormat::tsx},
                         Row{"game.tsx.tzx", tzx, driver::TapeFormat::tzx},
                         Row{"game.tsx", {'Z', 'X'}, driver::TapeFormat::csw}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(driver::tapeFormatOf(row.bytes, row.name).format, row.format);
  }
  EXPECT_STREQ(driver::formatName(driver::TapeFormat::tsx), "TSX");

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

class TsxCommandLineTest : public test_support::CommandLineFixture {};

// The CLI's WAV of a TSX file is the WAV of a CSW file of its pulses on
// the tape's clock, drawn at 44100 Hz by the same rule, in both
// renderings; and its report lists every block.
TEST_F(TsxCommandLineTest, ItsWavIsThatOfACswFileOfItsPulses) {
  const std::string tsx = dir.write("example.tsx", workedExample);
  std::vector<std::uint32_t> pulses{729, 729, 729, 729, 1458, 1458};
  for (const bool bit : {true, false, false, false, false, false, true, false, true, true}) {
    const std::vector<std::uint32_t> bitPulses =
        bit ? std::vector<std::uint32_t>{729, 729, 729, 729}
            : std::vector<std::uint32_t>{1458, 1458};
    pulses.insert(pulses.end(), bitPulses.begin(), bitPulses.end());
  }
  pulses.push_back(3500);
  test_support::CswHeader header;
  header.sampleRate = static_cast<std::uint32_t>(clock);
  const std::string csw = dir.write("pulses.csw", test_support::buildCsw(header, pulses));
  for (const bool keepEdges : {false, true}) {
    SCOPED_TRACE(keepEdges ? "keeping edges" : "the default rendering");
    std::vector<std::string> options;
    if (keepEdges) {
      options.push_back("--keep-edges");
    }
    std::vector<std::string> fromTsx = options;
    fromTsx.insert(fromTsx.end(), {"-o", dir.file("tsx.wav"), tsx});
    std::vector<std::string> fromCsw = options;
    fromCsw.insert(fromCsw.end(), {"--rate", "44100", "-o", dir.file("csw.wav"), csw});
    ASSERT_EQ(run(fromTsx), 0) << err.str();
    ASSERT_EQ(run(fromCsw), 0) << err.str();
    EXPECT_EQ(test_support::readBytes(dir.file("tsx.wav")),
              test_support::readBytes(dir.file("csw.wav")));
  }
  EXPECT_EQ(run({"--info", "--json", tsx}), 0);
  EXPECT_NE(out.str().find("\"format\": \"TSX\", \"outputRate\": 44100, \"blocks\": [{\"number\": "
                           "1, \"offset\": 10, \"kind\": \"Kansas City Standard data\", "
                           "\"seconds\": 0.010998, \"stops\": 0}]"),
            std::string::npos)
      << out.str();
}

} // namespace
