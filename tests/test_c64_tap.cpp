// The Commodore TAP reader (C64, VIC-20, C16): hand-built tapes and the
// stretches they play on each machine's clock, the worked examples in
// samples, the WAV files the converter writes, how the file is told from
// the Spectrum's TAP, every refusal with the smallest file that shows it,
// and a cross-check with MAME's castool.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "c64/C64_reader.h"
#include "cli/Command_line.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "tape/Tape_pulses.h"
#include "tests/support/C64_tap_builder.h"
#include "tests/support/Castool.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_refusals.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Wav_builder.h"

namespace {

using C64_ns::C64TapError;
using C64_ns::C64TapReadError;
using test_support::Bytes;
using test_support::c16Machine;
using test_support::c64LongValue;
using test_support::c64Machine;
using test_support::c64Tap;
using test_support::c64TapClaiming;
using test_support::ntscVideo;
using test_support::palVideo;
using test_support::vic20Machine;
using test_support::operator+;
using Lines = std::vector<std::string>;
namespace driver = MainProgram_ns;

constexpr std::uint32_t rate = 44100;
constexpr std::size_t wavHeaderSize = 44;

// The playing clocks: twice each machine clock.
constexpr std::uint64_t c64Pal = 1970496;
constexpr std::uint64_t c64Ntsc = 2045454;
constexpr std::uint64_t vic20Pal = 2216810;
constexpr std::uint64_t vic20Ntsc = 2045454;
constexpr std::uint64_t c16Pal = 1773448;
constexpr std::uint64_t c16Ntsc = 1789772;

// Records the clock, the header's facts and the warnings besides the
// blocks and events.
class C64Recorder : public test_support::TapeRecorder {
public:
  void tapeClock(std::uint64_t ticksPerSecond) override { clock = ticksPerSecond; }
  void field(const Tape_ns::TapeField& tapeField) override {
    fields.push_back(tapeField.label + "=" + tapeField.text + "|" + tapeField.key + "=" +
                     tapeField.json);
  }
  void warning(const std::string& warningText) override { warnings.push_back(warningText); }

  std::uint64_t clock = 0;
  Lines fields;
  Lines warnings;
};

C64Recorder readC64(const Bytes& file) {
  C64Recorder recorder;
  C64_ns::readC64Tap(file, recorder);
  return recorder;
}

// The worked examples: version 1 on a C64 PAL, version 2 on a C16 PAL.
const Bytes firstExample = c64Tap(1, c64Machine, palVideo, {0x30, 0x00, 0x00, 0x10, 0x00, 0x42});
const Bytes secondExample = c64Tap(2, c16Machine, palVideo, {0x30, 0x31, 0x32});

TEST(C64TapReader, TheWorkedExampleIsTheSheetsBytes) {
  EXPECT_EQ(firstExample,
            (Bytes{0x43, 0x36, 0x34, 0x2D, 0x54, 0x41, 0x50, 0x45, 0x2D, 0x52, 0x41, 0x57, 0x01,
                   0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x10, 0x00, 0x42}));
}

// A well-formed tape, its clock and what it plays.
struct PlayRow {
  const char* name;
  Bytes file;
  std::uint64_t clock;
  Lines lines;
};

std::vector<PlayRow> playRows() {
  return {
      {"the first worked example: version 1, C64 PAL, every cycle low then high", firstExample,
       c64Pal, Lines{"[1 Pulse data @20]", "384x2 L", "4096x2 L", "528x2 L end"}},
      {"the second worked example: version 2, C16 PAL, one half-wave a value", secondExample,
       c16Pal, Lines{"[1 Pulse data @20]", "768 L", "784 H", "800 L end"}},
      {"version 0, C64 NTSC: a 0 byte is an overflow of 2048 cycles, the next byte a value",
       c64Tap(0, c64Machine, ntscVideo, {0x01, 0x00, 0x10, 0x00, 0xFF}), c64Ntsc,
       Lines{"[1 Pulse data @20]", "8x2 L", "2048x2 L", "128x2 L", "2048x2 L", "2040x2 L end"}},
      {"version 0, VIC-20 PAL: zeros take no bytes after them",
       c64Tap(0, vic20Machine, palVideo, {0x00, 0x00, 0x00, 0x00}), vic20Pal,
       Lines{"[1 Pulse data @20]", "2048x8 L end"}},
      {"version 1, VIC-20 PAL: exact cycles, an odd count split exactly, up to the largest",
       c64Tap(1, vic20Machine, palVideo, c64LongValue(1) + c64LongValue(0xFFFFFF) + Bytes{0x01}),
       vic20Pal, Lines{"[1 Pulse data @20]", "1x2 L", "16777215x2 L", "8x2 L end"}},
      {"version 2, VIC-20 NTSC: a long value is one half-wave, levels alternating on",
       c64Tap(2, vic20Machine, ntscVideo,
              Bytes{0x01} + c64LongValue(3) + Bytes{0x02} + c64LongValue(5)),
       vic20Ntsc, Lines{"[1 Pulse data @20]", "16 L", "6 H", "32 L", "10 H end"}},
      {"version 1, C16 NTSC: only the declared bytes play (the rest would be a cut value)",
       c64TapClaiming(1, c16Machine, ntscVideo, 2, {0x10, 0x20, 0x00}), c16Ntsc,
       Lines{"[1 Pulse data @20]", "128x2 L", "256x2 L end"}},
  };
}

TEST(C64TapReader, EveryVersionPlaysOnTheClockOfItsMachine) {
  for (const PlayRow& row : playRows()) {
    SCOPED_TRACE(row.name);
    const C64Recorder recorder = readC64(row.file);
    EXPECT_EQ(recorder.clock, row.clock);
    EXPECT_EQ(recorder.lines(), row.lines);
  }
}

TEST(C64TapReader, ReportsTheHeadersFactsAndBytesPastTheDeclaredSize) {
  const C64Recorder first = readC64(firstExample);
  EXPECT_EQ(first.fields,
            (Lines{"version=1 (full cycles)|version=1", "machine=C64|machine=\"C64\"",
                   "video standard=PAL|videoStandard=\"PAL\"",
                   "machine clock=985248 Hz|machineClock=985248", "data size=6 bytes|dataSize=6"}));
  EXPECT_TRUE(first.warnings.empty());

  const C64Recorder cut = readC64(c64TapClaiming(2, c16Machine, ntscVideo, 1, {0x10, 0x20, 0x30}));
  EXPECT_EQ(
      cut.fields,
      (Lines{"version=2 (half-waves)|version=2", "machine=C16, Plus/4|machine=\"C16, Plus/4\"",
             "video standard=NTSC|videoStandard=\"NTSC\"",
             "machine clock=894886 Hz|machineClock=894886", "data size=1 byte|dataSize=1"}));
  EXPECT_EQ(cut.warnings, Lines{"Commodore TAP header at offset 0x10 gives a data size of 1, but 3 "
                                "bytes follow the header; those past the size are not played"});
  EXPECT_EQ(cut.lines(), (Lines{"[1 Pulse data @20]", "256 L end"}));
}

// The edges of the worked examples at 44100 Hz, by the one rule on the
// running total: 10,016 ticks in 224 samples, and 1.326 ms.
TEST(C64TapReader, TheWorkedExamplesComeToTheirSamples) {
  struct Row {
    const char* name;
    const Bytes& file;
    std::uint64_t ticks;
    std::vector<std::uint32_t> pulses;
    std::uint64_t microseconds;
  };
  const std::vector<Row> rows{
      {"the first", firstExample, 10016, {9, 8, 92, 92, 11, 12}, 5083},
      {"the second", secondExample, 2352, {19, 20, 19}, 1326},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Tape_ns::PulseRenderer renderer(rate, driver::maxWavSamples);
    C64_ns::readC64Tap(row.file, renderer);
    renderer.finish();
    EXPECT_EQ(renderer.time(), row.ticks);
    EXPECT_EQ(renderer.pulses(), row.pulses);
    EXPECT_FALSE(renderer.startsHigh());
    constexpr std::uint64_t microsecondsPerSecond = 1000000;
    EXPECT_EQ((2 * row.ticks * microsecondsPerSecond + renderer.clock()) / (2 * renderer.clock()),
              row.microseconds);
  }
}

// A long tape in the ROM's encoding keeps its edges on time to the end:
// its last edge is the sample of its whole length, counted from its values.
TEST(C64TapReader, ALongTapeDoesNotDrift) {
  const Bytes tape = test_support::longC64Tap(3);
  std::uint64_t cycles = 0;
  for (std::size_t at = 20; at < tape.size(); ++at) {
    if (tape[at] != 0) {
      cycles += 8U * tape[at];
    } else {
      cycles += test_support::littleEndianAt(tape, at + 1, 3);
      at += 3;
    }
  }
  EXPECT_GE(cycles, 3U * 985248);
  EXPECT_LT(cycles, 3U * 985248 + 0x56 * 8);
  Tape_ns::PulseRenderer renderer(rate, driver::maxWavSamples);
  C64_ns::readC64Tap(tape, renderer);
  renderer.finish();
  EXPECT_EQ(renderer.time(), 2 * cycles);
  // The nearest sample to cycles / 985248 s, a tie going up.
  EXPECT_EQ(renderer.samples(), (2 * (2 * cycles) * rate + c64Pal) / (2 * c64Pal));
}

TEST(C64TapReader, RefusesEveryBadFileBeforeItPlays) {
  struct Row {
    const char* name;
    Bytes file;
    C64TapError error;
    const char* message;
  };
  const Bytes header = c64Tap(1, c64Machine, palVideo, {0x30});
  const std::vector<Row> rows{
      {"no byte at all",
       {},
       C64TapError::tooShort,
       "The Commodore TAP file is shorter than its header of 20 bytes"},
      {"a header one byte short", Bytes(header.begin(), header.end() - 2), C64TapError::tooShort,
       "The Commodore TAP file is shorter than its header of 20 bytes"},
      {"another signature",
       test_support::bytesOf("C64-TAPE-RAX") + Bytes(header.begin() + 12, header.end()),
       C64TapError::noSignature, "The file does not begin with the signature C64-TAPE-RAW"},
      {"version 3", c64Tap(3, c64Machine, palVideo, {0x30}), C64TapError::unsupportedVersion,
       "Commodore TAP header at offset 0xC has the unsupported version 3"},
      {"machine 3", c64Tap(0, 3, palVideo, {0x30}), C64TapError::unknownMachine,
       "Commodore TAP header at offset 0xD has the unknown machine 3"},
      {"video standard 2", c64Tap(2, c16Machine, 2, {0x30}), C64TapError::unknownVideo,
       "Commodore TAP header at offset 0xE has the unknown video standard 2"},
      {"a data size of 0", c64TapClaiming(1, c64Machine, palVideo, 0, {0x30}), C64TapError::noData,
       "Commodore TAP header at offset 0x10 declares no pulse data"},
      {"a data size of 0 and no data", c64Tap(0, c64Machine, palVideo, {}), C64TapError::noData,
       "Commodore TAP header at offset 0x10 declares no pulse data"},
      {"a data size one past the bytes", c64TapClaiming(1, c64Machine, palVideo, 2, {0x30}),
       C64TapError::dataPastEnd,
       "Commodore TAP header at offset 0x10 declares more pulse data than the file holds (2 bytes, "
       "1 "
       "present)"},
      {"the largest data size", c64TapClaiming(0, c64Machine, palVideo, 0xFFFFFFFF, {0x30}),
       C64TapError::dataPastEnd,
       "Commodore TAP header at offset 0x10 declares more pulse data than the file holds "
       "(4294967295 "
       "bytes, 1 present)"},
      {"version 1: a 0 byte with two of its three bytes",
       c64Tap(1, c64Machine, palVideo, {0x30, 0x00, 0x01, 0x02}), C64TapError::longValueCut,
       "Commodore TAP value at offset 0x15 is cut short in its three length bytes"},
      {"version 2: a 0 byte last", c64Tap(2, c16Machine, palVideo, {0x30, 0x31, 0x00}),
       C64TapError::longValueCut,
       "Commodore TAP value at offset 0x16 is cut short in its three length bytes"},
      {"version 1: a value cut by the declared size, not by the file",
       c64TapClaiming(1, c64Machine, ntscVideo, 3, {0x00, 0x01, 0x02, 0x03}),
       C64TapError::longValueCut,
       "Commodore TAP value at offset 0x14 is cut short in its three length bytes"},
      {"version 1: a length of 0 cycles, after good values",
       c64Tap(1, vic20Machine, palVideo, Bytes{0x30} + c64LongValue(7) + c64LongValue(0)),
       C64TapError::zeroLongValue, "Commodore TAP value at offset 0x19 has a length of 0 cycles"},
      {"version 2: a length of 0 cycles", c64Tap(2, c16Machine, ntscVideo, c64LongValue(0)),
       C64TapError::zeroLongValue, "Commodore TAP value at offset 0x14 has a length of 0 cycles"},
  };
  test_support::expectEveryRefusal<C64TapReadError>(C64_ns::readC64Tap, rows, C64_ns::c64TapErrors);
}

// The signature sends a file to this reader whatever its name; a .tap
// without it stays the Spectrum's.
TEST(C64TapFormat, TheSignatureTellsItFromTheSpectrumsTap) {
  struct Row {
    const char* name;
    Bytes bytes;
    driver::TapeFormat format;
  };
  const Bytes spectrum = test_support::tapBlock(test_support::romBlockBytes(0xFF, {1, 2}));
  const std::vector<Row> rows{
      {"game.tap", firstExample, driver::TapeFormat::c64Tap},
      {"GAME.TAP", secondExample, driver::TapeFormat::c64Tap},
      {"c64-named.csw", firstExample, driver::TapeFormat::c64Tap},
      {"no-extension", firstExample, driver::TapeFormat::c64Tap},
      {"cut-header.tap", test_support::bytesOf("C64-TAPE-RAW"), driver::TapeFormat::c64Tap},
      {"spectrum.tap", spectrum, driver::TapeFormat::tap},
      {"cut-signature.tap", test_support::bytesOf("C64-TAPE-RA"), driver::TapeFormat::tap},
      {"lower-case-signature.tap",
       test_support::bytesOf("c64-tape-raw") + Bytes(firstExample.begin() + 12, firstExample.end()),
       driver::TapeFormat::tap},
      {"spectrum-named.csw", spectrum, driver::TapeFormat::csw},
  };
  test_support::TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(driver::tapeFormatOf(dir.write(row.name, row.bytes)), row.format);
  }
  EXPECT_STREQ(driver::formatName(driver::TapeFormat::c64Tap), "Commodore TAP");
}

// ---------------------------------------------------------------- the converter

using C64CommandLineTest = test_support::CommandLineFixture;

// The pulses in ticks of every row as a CSW file at the rate of the clock,
// starting low: the converter redraws it by the same rule.
Bytes cswOfTicks(const Bytes& tape) {
  const C64Recorder recorder = readC64(tape);
  std::vector<std::uint32_t> ticks;
  for (const Tape_ns::TapeEvent& event : recorder.events()) {
    ticks.push_back(static_cast<std::uint32_t>(event.duration));
  }
  test_support::CswHeader header;
  header.sampleRate = static_cast<std::uint32_t>(recorder.clock);
  return test_support::buildCsw(header, ticks);
}

// Every tape converts into the very WAV file that its pulses in ticks give
// as a CSW recording redrawn at the same rate, in both renderings: the
// reader adds nothing, and the rule places every edge.
TEST_F(C64CommandLineTest, ConvertsAsItsPulsesInTicksDo) {
  for (const PlayRow& row : playRows()) {
    SCOPED_TRACE(row.name);
    const std::string tap = dir.write("tape.tap", row.file);
    const std::string csw = dir.write("ticks.csw", cswOfTicks(row.file));
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--keep-edges"}, {"--rate", "22050"}}) {
      SCOPED_TRACE(options.empty() ? "default" : options[0]);
      std::vector<std::string> tapArguments = options;
      tapArguments.push_back(tap);
      ASSERT_EQ(run(tapArguments), exitConverted) << err.str();
      std::vector<std::string> cswArguments = options;
      if (options.empty() || options[0] != "--rate") {
        cswArguments.insert(cswArguments.end(), {"--rate", std::to_string(rate)});
      }
      cswArguments.push_back(csw);
      ASSERT_EQ(run(cswArguments), exitConverted) << err.str();
      EXPECT_EQ(test_support::readBytes(dir.file("tape.wav")),
                test_support::readBytes(dir.file("ticks.wav")));
    }
  }
}

// The worked examples' WAV files, byte for byte as the Linux build writes
// them: the header of their samples and the CRC-32 of the whole file.
TEST_F(C64CommandLineTest, TheWorkedExamplesGiveTheLinuxBuildsBytes) {
  struct Row {
    const char* name;
    const Bytes& file;
    std::uint32_t samples;
    std::uint32_t crc;
  };
  const std::vector<Row> rows{
      {"first.tap", firstExample, 224, 0x2C6CE19A},
      {"second.tap", secondExample, 58, 0x05AC5E9B},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string tap = dir.write(row.name, row.file);
    ASSERT_EQ(run({tap}), exitConverted) << err.str();
    EXPECT_EQ(out.str(), tap + " -> " + driver::outputFileName(tap) + "\n");
    const Bytes wav = test_support::readBytes(driver::outputFileName(tap));
    EXPECT_EQ(Bytes(wav.begin(), wav.begin() + wavHeaderSize),
              test_support::writtenHeader(rate, row.samples));
    ASSERT_EQ(wav.size(), wavHeaderSize + row.samples);
    // The first pulse is low: below the zero line.
    EXPECT_LT(wav[wavHeaderSize + 1], 0x80);
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), wav.data(), static_cast<uInt>(wav.size())));
    EXPECT_EQ(crc, row.crc) << std::hex << "0x" << crc;
  }
}

TEST_F(C64CommandLineTest, InfoReportsTheHeaderAndTheDataBlock) {
  const std::string first = dir.write("first.tap", firstExample);
  EXPECT_EQ(run({"--info", first}), exitConverted);
  EXPECT_EQ(out.str(), first + "\n"
                               "  format              Commodore TAP\n"
                               "  output rate         44100 Hz\n"
                               "  version             1 (full cycles)\n"
                               "  machine             C64\n"
                               "  video standard      PAL\n"
                               "  machine clock       985248 Hz\n"
                               "  data size           6 bytes\n"
                               "  initial polarity    low\n"
                               "  block 1             0x14 Pulse data, 0.005 s\n"
                               "  pulses in the data  6\n"
                               "  samples             224\n"
                               "  playing time        0.005 s\n"
                               "  longest pulse       92 samples (2.1 ms)\n"
                               "  silent pulses       0\n"
                               "  edges lost          1 (--keep-edges keeps them)\n"
                               "  result              converts\n");

  const std::string second =
      dir.write("second.tap", c64TapClaiming(2, c16Machine, palVideo, 3, {0x30, 0x31, 0x32, 0x00}));
  EXPECT_EQ(run({"--info", "--json", "--rate", "8000", second}), exitConverted);
  EXPECT_EQ(
      out.str(),
      "[\n  {\"file\": \"" + test_support::jsonText(second) +
          "\", \"version\": 2, \"machine\": \"C16, Plus/4\", \"videoStandard\": \"PAL\", "
          "\"machineClock\": 886724, \"dataSize\": 3, \"warnings\": [\"Commodore TAP header at "
          "offset 0x10 gives a data size of 3, but 4 bytes follow the header; those past "
          "the size are not played\"], \"initialPolarity\": \"low\", \"format\": \"Commodore "
          "TAP\", \"outputRate\": 8000, \"blocks\": [{\"number\": 1, \"offset\": 20, "
          "\"kind\": \"Pulse data\", \"seconds\": 0.001326, \"stops\": 0}], "
          "\"stopsAtSeconds\": [], \"tapeSeconds\": 0.001326, \"dataComplete\": true, "
          "\"pulses\": 3, \"samples\": 11, \"seconds\": 0.001375, \"longestPulse\": 4, "
          "\"silentPulses\": 0, \"lostEdges\": 1, \"lostEdgesHint\": \"--keep-edges keeps "
          "them\", \"converts\": true, \"error\": null, \"onlyThePulseTotalIsWrong\": "
          "false}\n]\n");

  const std::string bad = dir.write("bad.tap", c64Tap(1, c64Machine, palVideo, {0x30, 0x00}));
  EXPECT_EQ(run({"--info", bad}), exitFailed);
  EXPECT_EQ(out.str(), bad +
                           "\n"
                           "  format              Commodore TAP\n"
                           "  output rate         44100 Hz\n"
                           "  error               Commodore TAP value at offset 0x15 is cut short "
                           "in its three length bytes\n");
  EXPECT_EQ(dir.listing(), (test_support::Listing{"bad.tap", "first.tap", "second.tap"}));
}

// A conversion tells of the bytes it does not play and converts; a bad
// file is refused with its place and writes nothing.
TEST_F(C64CommandLineTest, WarnsOfUnplayedBytesAndRefusesBadFiles) {
  const std::string extra =
      dir.write("extra.tap", c64TapClaiming(0, vic20Machine, ntscVideo, 1, {0x30, 0x31}));
  EXPECT_EQ(run({extra}), exitConverted);
  EXPECT_EQ(err.str(),
            "sinuvane-cli: " + extra +
                ": warning: Commodore TAP header at offset 0x10 gives a data size of 1, but "
                "2 bytes follow the header; those past the size are not played\n");
  const std::string bad = dir.write("bad.tap", c64Tap(3, c64Machine, palVideo, {0x30}));
  EXPECT_EQ(run({bad}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + bad +
                           ": Commodore TAP header at offset 0xC has the unsupported version 3\n");
  EXPECT_EQ(dir.listing(), (test_support::Listing{"bad.tap", "extra.tap", "extra.wav"}));
}

// ---------------------------------------------------------------- castool

// A stretch of one level in a WAV file: its samples and whether it is high.
struct LevelRun {
  std::uint64_t samples;
  bool high;
};

// castool's runs of the tape, converted as MAME's Commodore format: its
// stretches of one sign, where a stretch of silence joins the run before it.
std::vector<LevelRun> castoolRuns(const Bytes& tape) {
  const auto signal = test_support::castoolSignal(tape, ".tap", "cbm");
  EXPECT_TRUE(signal.has_value()) << "castool refused the tape";
  std::vector<LevelRun> runs;
  if (!signal) {
    return runs;
  }
  for (const auto& [samples, level] : signal->stretches) {
    const bool high = level == 0 && !runs.empty() ? runs.back().high : level > 0;
    if (!runs.empty() && runs.back().high == high) {
      runs.back().samples += samples;
    } else {
      runs.push_back({samples, high});
    }
  }
  return runs;
}

// How castool's half-waves relate to the exact ones of the reader.
enum class Peer {
  roundedAlone, // each half-wave rounded on its own, to one of its two neighbouring samples
  longer,       // a version 0 overflow: castool plays a longer value than 2048 cycles
  halved,       // version 2: castool plays each value as half of its cycles
};

// MAME's castool (Debian's mame-tools) plays the same tapes with the
// differences the sheet names: it rounds every half-wave on its own (mostly
// down), so its edges drift behind the exact times and its tapes come out
// shorter, while the reader's edges stay within half a sample; it plays a
// version 0 overflow longer than 2048 cycles; and it halves every version 2
// value, ending high, where the reader plays 8 v cycles from low.
TEST(C64TapCastool, PlaysTheTapesWithTheDifferencesTheSheetNames) {
  SKIP_WITHOUT_POSIX("castool (Debian's mame-tools)");
  if (!test_support::castoolInstalled()) {
    GTEST_SKIP() << "castool (Debian's mame-tools) is not installed";
  }
  struct Row {
    const char* name;
    Bytes tape;
  };
  const Bytes romData = test_support::c64RomBlock(200, test_support::bytesOf("SINUVANE"));
  const std::vector<Row> rows{
      {"the first worked example", firstExample},
      {"the second worked example", secondExample},
      {"version 0 overflows, C64 NTSC",
       c64Tap(0, c64Machine, ntscVideo, {0x30, 0x00, 0x42, 0x00, 0x00, 0x56})},
      {"version 1 long values, VIC-20 PAL",
       c64Tap(1, vic20Machine, palVideo, Bytes{0x30} + c64LongValue(0x12345) + Bytes{0x42})},
      {"version 2, VIC-20 NTSC", c64Tap(2, vic20Machine, ntscVideo, {0x30, 0x56, 0x42, 0xFF})},
      {"ROM blocks, version 0, C16 NTSC", c64Tap(0, c16Machine, ntscVideo, romData)},
      {"ROM blocks, version 1, C64 PAL", c64Tap(1, c64Machine, palVideo, romData)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const C64Recorder recorder = readC64(row.tape);
    const std::uint64_t clock = recorder.clock;
    const bool version2 = row.tape[12] == 2;
    const std::vector<LevelRun> peer = castoolRuns(row.tape);
    ASSERT_EQ(peer.size(), recorder.events().size());
    // Every overflow of version 0 is a value of 2048 cycles: 2048 ticks a half.
    std::uint64_t ticks = 0;
    std::uint64_t peerSamples = 0;
    std::uint64_t largestLag = 0; // in ticks times the rate
    bool roundedOnly = true;
    for (std::size_t i = 0; i < peer.size(); ++i) {
      const Tape_ns::TapeEvent& event = recorder.events()[i];
      const Peer kind = version2                                      ? Peer::halved
                        : row.tape[12] == 0 && event.duration == 2048 ? Peer::longer
                                                                      : Peer::roundedAlone;
      roundedOnly = roundedOnly && kind == Peer::roundedAlone;
      // The exact half-wave in samples times the clock.
      const std::uint64_t exact = event.duration * rate;
      const std::uint64_t theirs = peer[i].samples * clock;
      SCOPED_TRACE("half-wave " + std::to_string(i));
      switch (kind) {
      case Peer::roundedAlone:
        EXPECT_LT(theirs, exact + clock);
        EXPECT_GT(theirs + clock, exact);
        EXPECT_EQ(peer[i].high, event.level == Tape_ns::Level::high);
        break;
      case Peer::longer:
        EXPECT_GT(theirs, exact + clock);
        break;
      case Peer::halved:
        EXPECT_LT(2 * theirs, exact + 2 * clock);
        EXPECT_GT(2 * theirs + 2 * clock, exact);
        // castool ends on a high half-wave.
        EXPECT_EQ(peer[i].high, (peer.size() - i) % 2 == 1);
        break;
      }
      ticks += event.duration;
      peerSamples += peer[i].samples;
      if (peerSamples * clock < ticks * rate) {
        largestLag = std::max(largestLag, ticks * rate - peerSamples * clock);
      }
    }
    const std::uint64_t ours = Tape_ns::edgeSample(ticks, clock, rate);
    if (roundedOnly) {
      // Shorter, with edges drifting behind the exact times by more than
      // the reader's half sample once the tape has some length.
      EXPECT_LT(peerSamples, ours);
      if (peer.size() > 100) {
        EXPECT_GT(largestLag, 10 * clock);
      }
    }
  }
}

} // namespace
