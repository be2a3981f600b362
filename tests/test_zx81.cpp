// The reader of the ZX81's .P and the ZX80's .O files: hand-built programs
// and the pulses they play in T-states, the name a .P file gets from its
// file name, every refusal, the conversion and the report through the
// command line, and a cross-check with MAME's castool.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "tape/Tape_fields.h"
#include "tests/support/Castool.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Format_rows.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_refusals.h"
#include "tests/support/Tape_ticks.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"
#include "tests/support/Zx81_builder.h"
#include "zx81/Zx81_reader.h"

namespace {

using test_support::Bytes;
using test_support::PulseList;
using test_support::TapeTicks;
using test_support::zx80File;
using test_support::zx81File;
using test_support::operator+;
using Zx81_ns::Zx81Error;
using Zx81_ns::Zx81ReadError;

// The timings on tape, in T-states of 3.5 MHz: 5 s of lead-in, each half
// of a pulse 150 us, the last low of a bit 150 us and the gap of 1300 us.
constexpr std::uint64_t clock = 3'500'000;
constexpr std::uint32_t leadIn = 17'500'000;
constexpr std::uint32_t half = 525;
constexpr std::uint32_t lastLow = 5075;
constexpr std::uint64_t zeroPulses = 4;
constexpr std::uint64_t onePulses = 9;

// The tape of bytes as SAVE writes it: the lead-in, then each bit most
// significant first as its pulses, high then low, the last low with the gap.
PulseList savedTape(const Bytes& onTape) {
  PulseList list;
  list.add(leadIn);
  for (const std::uint8_t byte : onTape) {
    for (int bit = 7; bit >= 0; --bit) {
      const std::uint64_t pulses = ((byte >> bit) & 1) != 0 ? onePulses : zeroPulses;
      list.repeat({half, half}, pulses - 1).add(half).add(lastLow);
    }
  }
  return list;
}

// The first count bytes of bytes.
Bytes head(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// The ZX81 tape of a .P file named fileName.
TapeTicks zx81Ticks(const Bytes& file, const std::string& fileName) {
  return test_support::ticksOf([&](auto& sink) { Zx81_ns::readZx81(file, fileName, sink); });
}

// The ZX80 tape of an .O file.
TapeTicks zx80Ticks(const Bytes& file) {
  return test_support::ticksOf([&](auto& sink) { Zx81_ns::readZx80(file, sink); });
}

// The worked example: a.p, 13 bytes, E_LINE = 0x4016, the name A.
const Bytes workedExample = zx81File();

TEST(Zx81Reader, TheWorkedExampleIsTheSheetsTape) {
  ASSERT_EQ(workedExample, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x16, 0x40}));
  const TapeTicks tape = zx81Ticks(workedExample, "a.p");
  EXPECT_EQ(tape.clock, clock);
  EXPECT_FALSE(tape.startsHigh);
  EXPECT_EQ(tape.pulses.size(), 977U);
  EXPECT_EQ(tape.total, 18'522'000U);
  // L17500000, bit 1 of 0xA6: (H525 L525) x 8 H525 L5075, bit 0: (H525
  // L525) x 3 H525 L5075, ...
  const std::vector<std::uint32_t> first(tape.pulses.begin(), tape.pulses.begin() + 27);
  EXPECT_EQ(first, PulseList()
                       .add(leadIn)
                       .repeat({half}, 17)
                       .add(lastLow)
                       .repeat({half}, 7)
                       .add(lastLow)
                       .pulses());
  EXPECT_EQ(tape.pulses, savedTape(Bytes{0xA6} + workedExample).pulses());

  // At 44100 Hz: 220500, then 7 6 7 6 7 7 6 7 7 6 7 6 7 7 6 7 6 64, ...
  test_support::TempDir dir;
  MainProgram_ns::loadPulses(dir.write("a.p", workedExample));
  const std::vector<std::uint32_t>& samples = MainProgram_ns::loadedPulses();
  ASSERT_GE(samples.size(), 19U);
  EXPECT_EQ(
      std::vector<std::uint32_t>(samples.begin(), samples.begin() + 19),
      (std::vector<std::uint32_t>{220500, 7, 6, 7, 6, 7, 7, 6, 7, 7, 6, 7, 6, 7, 7, 6, 7, 6, 64}));
  std::uint64_t total = 0;
  for (const std::uint32_t pulse : samples) {
    total += pulse;
  }
  EXPECT_EQ(total, 233377U); // 5.292 s
}

TEST(Zx81Reader, ProgramsPlayTheirNameAndTheirMemoryUpToELine) {
  struct Row {
    const char* name;
    TapeTicks tape;
    PulseList expected;
    std::vector<std::string> warnings;
  };
  const Bytes program{0x00, 0x0A, 0x76, 0xFF};
  const std::vector<Row> rows{
      {"game.p: the name GAME, then the memory",
       zx81Ticks(zx81File(program), "game.p"),
       savedTape(Bytes{0x2C, 0x26, 0x32, 0xAA} + zx81File(program)),
       {}},
      {"a .81 file is a .P file",
       zx81Ticks(zx81File(program), "GAME.81"),
       savedTape(Bytes{0x2C, 0x26, 0x32, 0xAA} + zx81File(program)),
       {}},
      {"folders, spaces, signs and case go",
       zx81Ticks(zx81File(), "tapes.p/My game-2.P"),
       savedTape(Bytes{0x32, 0x3E, 0x2C, 0x26, 0x32, 0x2A, 0x9E} + zx81File()),
       {}},
      {"a name of no letter or digit is an inverse space",
       zx81Ticks(zx81File(), "__.p"),
       savedTape(Bytes{0x80} + zx81File()),
       {}},
      {"an unknown name is an inverse space",
       test_support::ticksOf(
           [&](auto& sink) { Zx81_ns::readZx81Unnamed(zx81File(program), sink); }),
       savedTape(Bytes{0x80} + zx81File(program)),
       {}},
      {"bytes after E_LINE are not played",
       zx81Ticks(zx81File(program, 0x4017), "b.p"),
       savedTape(Bytes{0xA7} + head(zx81File(program, 0x4017), 14)),
       {"The ZX81 P file holds 17 bytes, but E_LINE 0x4017 ends it after 14: the last 3 bytes "
        "are not played"}},
      {"a ZX80 file has no name", zx80Ticks(zx80File(program)), savedTape(zx80File(program)), {}},
      {"the smallest ZX80 file: 12 bytes", zx80Ticks(zx80File()), savedTape(zx80File()), {}},
      {"a ZX80 file longer than E_LINE",
       zx80Ticks(zx80File(program, 0x400C)),
       savedTape(head(zx80File(program, 0x400C), 12)),
       {"The ZX80 O file holds 16 bytes, but E_LINE 0x400C ends it after 12: the last 4 bytes "
        "are not played"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.tape.clock, clock);
    EXPECT_FALSE(row.tape.startsHigh);
    EXPECT_EQ(row.tape.pulses, row.expected.pulses());
    EXPECT_EQ(row.tape.total, row.expected.total());
    EXPECT_EQ(row.tape.warnings, row.warnings);
    // One block, the whole tape.
    ASSERT_EQ(row.tape.blocks.size(), 1U);
    EXPECT_EQ(row.tape.blocks[0].block.kind, "Program");
    EXPECT_EQ(row.tape.blocks[0].duration, row.tape.total);
  }
}

TEST(Zx81Reader, TheNameComesFromTheFileName) {
  struct Row {
    const char* fileName;
    Bytes name;
  };
  const std::vector<Row> rows{
      {"game.p", {0x2C, 0x26, 0x32, 0xAA}},
      {"a.p", {0xA6}},
      {"Zz09.P", {0x3F, 0x3F, 0x1C, 0xA5}},
      {"/home/me/tapes/3d.monster.maze.81",
       {0x1F, 0x29, 0x32, 0x34, 0x33, 0x38, 0x39, 0x2A, 0x37, 0x32, 0x26, 0x3F, 0xAA}},
      {"no-extension", {0x33, 0x34, 0x2A, 0x3D, 0x39, 0x2A, 0x33, 0x38, 0x2E, 0x34, 0xB3}},
      {".p", {0x80}},
      {"", {0x80}},
      {"t\u00e2pe.p", {0x39, 0x35, 0xAA}},
      {"folder.d/", {0x80}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fileName);
    EXPECT_EQ(Zx81_ns::tapeName(row.fileName), row.name);
  }
  // At most 127 characters.
  const Bytes name = Zx81_ns::tapeName(std::string(200, 'q') + ".p");
  ASSERT_EQ(name.size(), 127U);
  EXPECT_EQ(name.front(), 0x36);
  EXPECT_EQ(name.back(), 0xB6);
}

TEST(Zx81Reader, RefusesEveryFileWhoseELineItDoesNotHold) {
  struct Row {
    const char* name;
    Bytes file;
    Zx81Error error;
    const char* message;
  };
  const std::vector<Row> zx81Rows{
      {"no byte at all",
       {},
       Zx81Error::tooShort,
       "The ZX81 P file is too short to hold E_LINE at offset 0xB: it holds 0 bytes"},
      {"E_LINE cut in half", head(zx81File(), 12), Zx81Error::tooShort,
       "The ZX81 P file is too short to hold E_LINE at offset 0xB: it holds 12 bytes"},
      {"E_LINE before its own end", zx81File({}, 0x4015), Zx81Error::eLineTooSmall,
       "The ZX81 P file has an E_LINE that ends it inside its system variables: 0x4015 at "
       "offset 0xB, at least 0x4016 needed"},
      {"E_LINE below the saved memory", zx81File({1, 2, 3}, 0x0000), Zx81Error::eLineTooSmall,
       "The ZX81 P file has an E_LINE that ends it inside its system variables: 0x0 at offset "
       "0xB, at least 0x4016 needed"},
      {"one byte short", zx81File({1, 2, 3}, 0x401A), Zx81Error::cut,
       "The ZX81 P file is cut short: E_LINE 0x401A at offset 0xB asks for 17 bytes, the file "
       "holds 16"},
      {"E_LINE at the top of memory", zx81File({}, 0xFFFF), Zx81Error::cut,
       "The ZX81 P file is cut short: E_LINE 0xFFFF at offset 0xB asks for 49142 bytes, the "
       "file holds 13"},
  };
  test_support::expectEveryRefusal<Zx81ReadError>(
      [](const Bytes& file, Tape_ns::TapeEventSink& sink) {
        Zx81_ns::readZx81(file, "game.p", sink);
      },
      zx81Rows, Zx81_ns::zx81Errors);
  const std::vector<Row> zx80Rows{
      {"one byte",
       {0x00},
       Zx81Error::tooShort,
       "The ZX80 O file is too short to hold E_LINE at offset 0xA: it holds 1 byte"},
      {"E_LINE cut in half", head(zx80File(), 11), Zx81Error::tooShort,
       "The ZX80 O file is too short to hold E_LINE at offset 0xA: it holds 11 bytes"},
      {"E_LINE before its own end", zx80File({1}, 0x400B), Zx81Error::eLineTooSmall,
       "The ZX80 O file has an E_LINE that ends it inside its system variables: 0x400B at "
       "offset 0xA, at least 0x400C needed"},
      {"one byte short", zx80File({1}, 0x400E), Zx81Error::cut,
       "The ZX80 O file is cut short: E_LINE 0x400E at offset 0xA asks for 14 bytes, the file "
       "holds 13"},
  };
  test_support::expectEveryRefusal<Zx81ReadError>(Zx81_ns::readZx80, zx80Rows, Zx81_ns::zx81Errors);
}

TEST(Zx81Reader, TheExtensionTellsTheMachine) {
  using MainProgram_ns::TapeFormat;
  test_support::expectFormats({
      {"game.p", zx81File(), TapeFormat::zx81},
      {"GAME.P", zx81File(), TapeFormat::zx81},
      {"game.81", zx81File(), TapeFormat::zx81},
      {"broken.p", {0x01}, TapeFormat::zx81},
      {"game.o", zx80File(), TapeFormat::zx80},
      {"GAME.O", zx80File(), TapeFormat::zx80},
      {"game.80", zx80File(), TapeFormat::zx80},
      {"tzx-named.p", test_support::TzxBuilder().bytes(), TapeFormat::tzx},
      {"game.p.bak", zx81File(), TapeFormat::csw},
      {"game.pp", zx81File(), TapeFormat::csw},
      {"game.081", zx81File(), TapeFormat::csw},
  });
}

class Zx81CommandLineTest : public test_support::CommandLineFixture {};

// The WAV file is the one the pulse rule draws of the tape's pulses: the
// same as a CSW file of those pulses at 3,500,000 samples a second, drawn
// at the same rate.
TEST_F(Zx81CommandLineTest, TheWavIsThePulseRulesDrawingOfTheTape) {
  struct Row {
    const char* name;
    const char* fileName;
    Bytes file;
    PulseList pulses;
    std::vector<std::string> options;
  };
  const Bytes program{0x12, 0x34, 0x56, 0x78};
  const std::vector<Row> rows{
      {"the worked example at 44100 Hz",
       "a.p",
       workedExample,
       savedTape(Bytes{0xA6} + workedExample),
       {}},
      {"a .81 file at 22050 Hz, negated, keeping its edges",
       "Hi.81",
       zx81File(program),
       savedTape(Bytes{0x2D, 0xAE} + zx81File(program)),
       {"--rate", "22050", "--negate", "--keep-edges"}},
      {"a ZX80 file at 48000 Hz",
       "z.o",
       zx80File(program),
       savedTape(zx80File(program)),
       {"--rate", "48000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expectDrawnAsPulses(dir.write(row.fileName, row.file), row.pulses.pulses(),
                        static_cast<std::uint32_t>(clock), row.options);
  }
  EXPECT_EQ(test_support::le32At(test_support::readBytes(dir.file("a.wav")), 40), 233377U);
}

TEST_F(Zx81CommandLineTest, InfoReportsTheNameELineAndTheProgram) {
  const std::string game = dir.write("game.p", zx81File({0x76}, 0x4016));
  EXPECT_EQ(run({"--info", game}), exitConverted);
  EXPECT_EQ(out.str(), game + "\n"
                              "  format              ZX81 P\n"
                              "  output rate         44100 Hz\n"
                              "  name on tape        \"GAME\", from the file name\n"
                              "  E_LINE              0x4016\n"
                              "  memory saved        13 bytes from 0x4009\n"
                              "  warning             The ZX81 P file holds 14 bytes, but E_LINE "
                              "0x4016 ends it after 13: the last byte is not played\n"
                              "  initial polarity    low\n"
                              "  block 1             0x0 Program, 5.365 s; \"GAME\"\n"
                              "  pulses in the data  1259\n"
                              "  samples             236619\n"
                              "  playing time        5.366 s\n"
                              "  longest pulse       220500 samples (5000.0 ms)\n"
                              "  silent pulses       1\n"
                              "  edges lost          1 (--keep-edges keeps them)\n"
                              "  result              converts\n");
  // 17,500,000 T of lead-in, 93 bits of 0 and 3 of 1: 18,355,750 T.
  const std::string zx80 = dir.write("__.o", zx80File());
  EXPECT_EQ(run({"--info", "--json", "--rate", "8000", zx80}), exitConverted);
  EXPECT_EQ(out.str(),
            "[\n  {\"file\": " + Tape_ns::jsonString(zx80) +
                ", \"eLine\": 16396, \"savedBytes\": 12, \"warnings\": [\"the shortest pulses "
          "(0.150 ms) come to fewer than 2 samples at 8000 Hz, too few to be drawn: use --rate "
          "22050 or more\"], \"initialPolarity\": \"low\", "
                "\"format\": \"ZX80 O\", \"outputRate\": 8000, \"blocks\": [{\"number\": 1, "
                "\"offset\": 0, \"kind\": \"Program\", \"seconds\": 5.244500, \"stops\": 0}], "
                "\"stopsAtSeconds\": [], \"tapeSeconds\": 5.244500, \"dataComplete\": true, "
                "\"pulses\": 799, \"samples\": 41956, \"seconds\": 5.244500, \"longestPulse\": "
                "40000, \"silentPulses\": 1, \"lostEdges\": 1, \"lostEdgesHint\": "
                "\"--keep-edges keeps them\", \"converts\": true, \"error\": null, "
                "\"onlyThePulseTotalIsWrong\": false}\n]\n");
  const std::string unnamed = dir.write("--.p", zx81File({}, 0x4100));
  EXPECT_EQ(run({"--info", "--", unnamed}), exitFailed);
  EXPECT_EQ(out.str(), unnamed + "\n"
                                 "  format              ZX81 P\n"
                                 "  output rate         44100 Hz\n"
                                 "  error               The ZX81 P file is cut short: E_LINE "
                                 "0x4100 at offset 0xB asks for 247 bytes, the file holds 13\n");
  EXPECT_EQ(run({unnamed}), exitFailed);
  EXPECT_EQ(dir.listing(), (test_support::Listing{"--.p", "__.o", "game.p"}));
}

// ---------------------------------------------------------------- castool

// What a tape holds, as pulses counted bit by bit: the T-states (ours) or
// samples (castool's) of every pulse and gap, and the bits' pulse counts.
struct CountedTape {
  std::uint64_t leadIn = 0;        // the silence before the first bit
  std::vector<std::uint64_t> bits; // the pulses of each bit
  std::uint64_t length = 0;        // the whole tape
};

// The bytes of bits of 4 (a 0) and 9 (a 1) pulses, most significant first;
// any other count fails the test.
Bytes bytesOf(const std::vector<std::uint64_t>& bits) {
  Bytes bytes;
  for (std::size_t at = 0; at + 8 <= bits.size(); at += 8) {
    std::uint8_t byte = 0;
    for (std::size_t bit = 0; bit < 8; ++bit) {
      EXPECT_TRUE(bits[at + bit] == zeroPulses || bits[at + bit] == onePulses) << bits[at + bit];
      byte = static_cast<std::uint8_t>(byte << 1 | (bits[at + bit] == onePulses ? 1 : 0));
    }
    bytes.push_back(byte);
  }
  EXPECT_EQ(bits.size() % 8, 0U);
  return bytes;
}

// Our tape counted: each high pulse is a pulse, a low of 5075 T ends a bit.
CountedTape countedTicks(const TapeTicks& tape) {
  CountedTape counted;
  counted.leadIn = tape.pulses.at(0);
  counted.length = tape.total;
  std::uint64_t pulses = 0;
  for (std::size_t at = 1; at < tape.pulses.size(); ++at) {
    const bool high = at % 2 == 1;
    pulses += high ? 1U : 0U;
    if (!high && tape.pulses[at] == lastLow) {
      counted.bits.push_back(pulses);
      pulses = 0;
    }
  }
  return counted;
}

// castool's signal counted: each positive half-wave is a pulse, a silence
// longer than its pulses ends a bit.
CountedTape countedCastool(const test_support::CastoolSignal& signal) {
  constexpr std::uint64_t longestInPulse = 20;
  const auto& stretches = signal.stretches;
  CountedTape counted;
  counted.leadIn = stretches.at(0).second == 0 ? stretches[0].first : 0;
  std::uint64_t pulses = 0;
  for (std::size_t at = 0; at < stretches.size(); ++at) {
    counted.length += stretches[at].first;
    pulses += stretches[at].second > 0 ? 1U : 0U;
    if (at > 0 && stretches[at].second == 0 && stretches[at].first > longestInPulse) {
      counted.bits.push_back(pulses);
      pulses = 0;
    }
  }
  return counted;
}

// The length of a tape of these bits whose every pulse lasts pulse and
// every gap after a bit gap, after leadIn.
std::uint64_t tapeLength(std::uint64_t lead, const std::vector<std::uint64_t>& bits,
                         std::uint64_t pulse, std::uint64_t gap) {
  std::uint64_t length = lead;
  for (const std::uint64_t count : bits) {
    length += count * pulse + gap;
  }
  return length;
}

// castool plays the same bytes as Sinuvane after the same 5 s of lead-in,
// with the differences the sheet names (its side: the nominal timings, the
// name from the file name, E_LINE at 0x400A for the ZX80): castool names
// every ZX81 program "CASSETTE", draws every pulse over 16 samples (363 us
// at 44100 Hz, where the ROM's are 300 us) and every gap over 56 (1270 us,
// not 1300 us), and reads a ZX80 file's length at offset 4, less one.
TEST(Zx81Reader, AgreesWithCastoolButForTheNameAndTheTimings) {
  SKIP_WITHOUT_POSIX("castool (Debian's mame-tools)");
  ASSERT_TRUE(test_support::castoolInstalled()) << "castool (mame-tools) is not installed";
  constexpr std::uint64_t castoolLeadIn = 220500;
  constexpr std::uint64_t castoolPulse = 16;
  constexpr std::uint64_t castoolGap = 56;
  const Bytes cassette{0x28, 0x26, 0x38, 0x38, 0x2A, 0x39, 0x39, 0xAA};
  Bytes program;
  for (unsigned i = 0; i < 40; ++i) {
    program.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  }
  // A ZX80 file whose bytes 4 and 5 hold E_LINE + 1 + extra.
  const auto zx80WithOffset4 = [](const Bytes& rest, std::uint16_t extra) {
    Bytes file = zx80File(rest);
    const auto eLine = static_cast<std::uint16_t>(file[10] | file[11] << 8);
    const auto atFour = static_cast<std::uint16_t>(eLine + 1 + extra);
    file[4] = static_cast<std::uint8_t>(atFour & 0xFF);
    file[5] = static_cast<std::uint8_t>(atFour >> 8);
    return file;
  };
  struct Row {
    const char* name;
    const char* format;
    const char* fileName;
    Bytes file;
    Bytes ours;   // what Sinuvane plays
    Bytes theirs; // what castool plays
  };
  const Bytes zx80Program = zx80WithOffset4(program, 0);
  Bytes zx80Longer = zx80WithOffset4(program, 2);
  const Bytes zx80Played = zx80Longer;
  zx80Longer.insert(zx80Longer.end(), {0xAB, 0xCD});
  const std::vector<Row> rows{
      {"the worked example", "zx81_p", "a.p", workedExample, Bytes{0xA6} + workedExample,
       cassette + workedExample},
      {"a program", "zx81_p", "game.p", zx81File(program),
       Bytes{0x2C, 0x26, 0x32, 0xAA} + zx81File(program), cassette + zx81File(program)},
      {"a ZX80 program whose offset 4 agrees", "zx80_o", "game.o", zx80Program, zx80Program,
       zx80Program},
      {"a ZX80 program whose offset 4 asks for two bytes more", "zx80_o", "more.o", zx80Longer,
       zx80Played, zx80Longer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string fileName = row.fileName;
    const std::string extension = fileName.substr(fileName.rfind('.'));
    const auto signal = test_support::castoolSignal(row.file, extension, row.format);
    ASSERT_TRUE(signal.has_value());
    EXPECT_EQ(signal->rate, 44100U);
    const CountedTape theirs = countedCastool(*signal);
    const TapeTicks tape = std::string(row.format) == "zx81_p" ? zx81Ticks(row.file, row.fileName)
                                                               : zx80Ticks(row.file);
    const CountedTape ours = countedTicks(tape);
    // The same lead-in of 5 s.
    EXPECT_EQ(theirs.leadIn, castoolLeadIn);
    EXPECT_EQ(ours.leadIn, leadIn);
    // The bytes, each name its own.
    EXPECT_EQ(bytesOf(ours.bits), row.ours);
    EXPECT_EQ(bytesOf(theirs.bits), row.theirs);
    // Every bit after the same gap, every pulse of one length: castool's
    // 16 and 56 samples, Sinuvane's 1050 and 4550 T.
    EXPECT_EQ(theirs.length, tapeLength(castoolLeadIn, theirs.bits, castoolPulse, castoolGap));
    EXPECT_EQ(ours.length, tapeLength(leadIn, ours.bits, 2 * half, lastLow - half));
  }
  // The sheet's numbers for the worked example: 5.51 s and 5.292 s.
  const auto signal = test_support::castoolSignal(workedExample, ".p", "zx81_p");
  ASSERT_TRUE(signal.has_value());
  EXPECT_EQ(countedCastool(*signal).length, 243060U);
}

} // namespace
