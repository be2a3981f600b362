// UEF files through the command-line converter: their WAV files byte for
// byte, the report on their chunks, their refusals; and castool's reading
// of the same bytes, with every difference named.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Command_line.h"
#include "tests/support/Castool.h"
#include "tests/support/Command_line_fixture.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_to_pulses.h"
#include "tests/support/Test_support.h"
#include "tests/support/Uef_builder.h"
#include "uef/Uef_reader.h"

namespace {

using test_support::Bytes;
using test_support::uefBaseFrequency;
using test_support::uefCarrier;
using test_support::uefData;
using test_support::uefFile;
using test_support::uefGap;
using test_support::operator+;
using Strings = std::vector<std::string>;

constexpr std::size_t wavHeaderSize = 44;

// The sheet's worked example and its pulses in ticks of 4800 Hz, merged.
const Bytes workedExample = uefFile({uefCarrier(2), uefData({0x2A}), uefGap(10), uefCarrier(1)});
const std::vector<std::uint32_t> workedExampleTicks{1, 1, 1, 1, 2, 2, 2, 2, 1,  1, 1, 1,
                                                    2, 2, 1, 1, 1, 1, 2, 2, 1,  1, 1, 1,
                                                    2, 2, 2, 2, 1, 1, 1, 1, 21, 1};

class UefCommandLineTest : public test_support::CommandLineFixture {
protected:
  // Converts input with the options and returns the WAV file written.
  Bytes converted(const std::string& input, Strings options, const std::string& output) {
    options.push_back(input);
    EXPECT_EQ(run(options), exitConverted) << err.str();
    return test_support::readBytes(output);
  }
};

// A pulse list in ticks of a clock of C per second is a CSW file of sample
// rate C: the CSW path, redrawn at the chosen rate by the one rule, writes
// the UEF file's WAV byte for byte, in every rendering and at any rate.
TEST_F(UefCommandLineTest, AUefFileConvertsAsTheCswFileOfItsPulses) {
  struct Row {
    const char* name;
    Bytes uef;
    std::uint32_t clock;
    std::vector<std::uint32_t> ticks;
  };
  const std::vector<Row> rows{
      {"the worked example", workedExample, 4800, workedExampleTicks},
      {"the worked example, gzip-compressed", test_support::gzipped(workedExample), 4800,
       workedExampleTicks},
      {"two base frequencies: a clock of 120000",
       uefFile({uefCarrier(1), uefBaseFrequency(1250.0F), uefCarrier(1), uefGap(1)}),
       120000,
       {25, 25, 24, 24, 48}},
  };
  const std::vector<Strings> renderings{{}, {"--negate"}, {"--keep-edges"}, {"--rate", "22050"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string uef = dir.write("tape.uef", row.uef);
    test_support::CswHeader header;
    header.sampleRate = row.clock;
    const std::string csw = dir.write("pulses.csw", test_support::buildCsw(header, row.ticks));
    for (const Strings& options : renderings) {
      SCOPED_TRACE(options.empty() ? "default" : options[0]);
      Strings atRate = options;
      if (std::find(options.begin(), options.end(), "--rate") == options.end()) {
        atRate.insert(atRate.end(), {"--rate", "44100"});
      }
      EXPECT_EQ(converted(uef, options, dir.file("tape.wav")),
                converted(csw, atRate, dir.file("pulses.wav")));
    }
  }
  // At 44100 Hz the worked example is 606 samples.
  const Bytes wav = converted(dir.write("game.uef", workedExample), {}, dir.file("game.wav"));
  EXPECT_EQ(wav.size(), wavHeaderSize + 606);
  EXPECT_EQ(test_support::le32At(wav, 24), 44100U);
}

TEST_F(UefCommandLineTest, InfoListsEveryChunkAndWhatItSays) {
  const std::string uef =
      dir.write("game.uef",
                test_support::gzipped(uefFile(
                    {test_support::uefText(0x0009, "Elite"), test_support::uefChunk(0x0005, {0x20}),
                     uefCarrier(2), uefData({0x2A}), uefGap(10), uefCarrier(1)})));
  EXPECT_EQ(run({"--info", uef}), exitConverted);
  EXPECT_EQ(out.str(), uef + "\n"
                             "  format              UEF\n"
                             "  output rate         44100 Hz\n"
                             "  compression         gzip, 62 bytes inflated\n"
                             "  format version      0.10\n"
                             "  base frequency      1200 Hz\n"
                             "  tape clock          4800 ticks per second\n"
                             "  initial polarity    low\n"
                             "  block 1             0xC Short title (0x0009), 0.000 s; \"Elite\"\n"
                             "  block 2             0x18 Target machine (0x0005), 0.000 s; \"BBC "
                             "Micro Model B\"\n"
                             "  block 3             0x1F Carrier tone (0x0110), 0.001 s; \"2 "
                             "cycles of 2400 Hz\"\n"
                             "  block 4             0x27 Data (0x0100), 0.008 s; \"1 byte at "
                             "1200 baud\"\n"
                             "  block 5             0x2E Integer gap (0x0112), 0.004 s; "
                             "\"10/2400 s\"\n"
                             "  block 6             0x36 Carrier tone (0x0110), 0.000 s; \"1 "
                             "cycle of 2400 Hz\"\n"
                             "  pulses in the data  34\n"
                             "  samples             606\n"
                             "  playing time        0.014 s\n"
                             "  longest pulse       193 samples (4.4 ms)\n"
                             "  silent pulses       0\n"
                             "  edges lost          1 (--keep-edges keeps them)\n"
                             "  result              converts\n");

  EXPECT_EQ(run({"--info", "--json", "--rate", "48000", uef}), exitConverted);
  const std::string json = out.str();
  for (const char* member :
       {"\"format\": \"UEF\"", "\"outputRate\": 48000", "\"compression\": \"gzip\"",
        "\"inflatedBytes\": 62", "\"version\": \"0.10\"", "\"baseFrequencies\": [1200]",
        "\"clock\": 4800",
        "{\"number\": 2, \"offset\": 24, \"kind\": \"Target machine (0x0005)\", \"seconds\": "
        "0.000000, \"stops\": 0, \"text\": \"BBC Micro Model B\"}",
        "\"tapeSeconds\": 0.013750", "\"converts\": true"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member;
  }
  EXPECT_EQ(dir.listing(), test_support::Listing{"game.uef"});
}

// A chunk of a kind not known is skipped, and the report says so.
TEST_F(UefCommandLineTest, InfoTellsOfEveryChunkSkipped) {
  const std::string uef =
      dir.write("skip.uef", uefFile({uefCarrier(2), test_support::uefChunk(0x00FF, {1})}));
  const std::string warning =
      "UEF chunk 2 (0x00FF) at offset 0x14 is of a kind not known, and is skipped";
  EXPECT_EQ(run({"--info", uef}), exitConverted);
  EXPECT_NE(out.str().find("  block 2             0x14 Unknown chunk (0x00FF), 0.000 s\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("  warning             " + warning + "\n"), std::string::npos)
      << out.str();
  EXPECT_EQ(run({"--info", "--json", uef}), exitConverted);
  EXPECT_NE(out.str().find("\"warnings\": [\"" + warning + "\"]"), std::string::npos) << out.str();
  EXPECT_EQ(run({uef}), exitConverted) << err.str();
}

// A bad file is refused naming its chunk; nothing is written and an
// earlier WAV file stays as it was.
TEST_F(UefCommandLineTest, ABadFileIsRefusedAndNothingIsWritten) {
  const std::string uef =
      dir.write("bad.uef", uefFile({uefCarrier(2), test_support::uefChunk(0x0101, {1, 2})}));
  const Bytes earlier{1, 2, 3};
  test_support::writeBytes(dir.file("bad.wav"), earlier);
  EXPECT_EQ(run({uef}), exitFailed);
  EXPECT_EQ(err.str(), "sinuvane-cli: " + uef +
                           ": UEF chunk 2 (0x0101) at offset 0x14 holds multiplexed data, "
                           "which is not played\n");
  EXPECT_EQ(test_support::readBytes(dir.file("bad.wav")), earlier);
  EXPECT_EQ(run({"--info", uef}), exitFailed);
  EXPECT_NE(out.str().find("  error               UEF chunk 2 (0x0101) at offset 0x14 holds "
                           "multiplexed data, which is not played\n"),
            std::string::npos);
  EXPECT_EQ(dir.listing(), (test_support::Listing{"bad.uef", "bad.wav"}));
}

// ---------------------------------------------------------------- castool

// The reader's stretches of a tape as castool's levels give them: 1 high,
// -1 low.
std::vector<test_support::CastoolStretch> readerStretches(const Bytes& tape) {
  test_support::TapeRecorder recorder;
  Uef_ns::readUef(tape, recorder);
  std::vector<test_support::CastoolStretch> stretches;
  for (const auto& [ticks, high] : test_support::stretchesOf(recorder.events())) {
    stretches.emplace_back(ticks, high != 0 ? 1 : -1);
  }
  return stretches;
}

// castool's stretches with its silence taken as the low level, which is
// what a gap is here, and equal levels merged again.
std::vector<test_support::CastoolStretch>
silenceAsLow(const std::vector<test_support::CastoolStretch>& stretches) {
  std::vector<test_support::CastoolStretch> merged;
  for (auto [samples, level] : stretches) {
    level = level == 0 ? -1 : level;
    if (!merged.empty() && merged.back().second == level) {
      merged.back().first += samples;
    } else {
      merged.emplace_back(samples, level);
    }
  }
  return merged;
}

// castool's stretches of a tape, at 4800 samples per second, silence as low.
std::vector<test_support::CastoolStretch> castoolStretches(const Bytes& tape) {
  const auto signal = test_support::castoolSignal(tape, ".uef", "bbc");
  EXPECT_TRUE(signal.has_value()) << "castool refused the tape";
  if (!signal) {
    return {};
  }
  EXPECT_EQ(signal->rate, 4800U);
  return silenceAsLow(signal->stretches);
}

// castool's "bbc" format writes 4800 samples a second, one a tick of a UEF
// file at the base frequency of 1200 Hz: its stretches are compared with
// the reader's tick for tick. Where castool plays a chunk otherwise, the
// reader's stretches of the tape as castool reads it are what it gives; a
// gap, which castool writes as silence, is low here.
TEST(UefCastool, TheSameTapesGiveTheSameEdgesButWhereCastoolReadsOtherwise) {
  SKIP_WITHOUT_POSIX("castool (Debian's mame-tools)");
  ASSERT_TRUE(test_support::castoolInstalled()) << "castool (mame-tools) is not installed";
  const Bytes block0 = test_support::acornBlock("GAME", 0, {0x00, 0x55, 0xAA, 0xFF}, false);
  const Bytes block1 = test_support::acornBlock("GAME", 1, {0x12, 0x34}, true);
  const std::vector<Bytes> tape{uefCarrier(1500), uefData(block0), uefCarrier(600),
                                uefData(block1),  uefGap(2400),    uefCarrier(300)};
  const Bytes lead = uefCarrier(2);
  const Bytes tail = uefCarrier(1) + uefData({0x2A}) + uefCarrier(3);
  struct Row {
    const char* name;
    Bytes tape;
    Bytes asCastoolReadsIt;        // the same tape as castool plays it
    bool castoolEndsEarly = false; // castool's signal is a prefix of it
  };
  const Bytes security = test_support::uefSecurityCycles(10, 'P', 'W', {0xB0, 0x40});
  const Bytes defined = test_support::uefDefinedFormat(7, 'E', 2, {0x03});
  const std::vector<Row> rows{
      {"the worked example", workedExample, workedExample},
      {"two blocks of the cassette filing system, tones and a gap", uefFile(tape), uefFile(tape)},
      {"a float gap of a whole number of units",
       uefFile({lead, test_support::uefFloatGap(0.5F)}) + tail,
       uefFile({lead, test_support::uefFloatGap(0.5F)}) + tail},
      // The reader plays 0x0111; castool skips it.
      {"0x0111 is skipped", uefFile({lead, test_support::uefCarrierWithByte(3, 2)}) + tail,
       uefFile({lead}) + tail},
      // The reader plays on at 0x0113's frequency; castool plays on at 1200 Hz.
      {"0x0113 is ignored", uefFile({lead, uefBaseFrequency(1250.0F)}) + tail,
       uefFile({lead}) + tail},
      // The reader frames 0x0104's bytes as its fields say; castool plays
      // its whole body, the three format bytes too, as 8N1 data.
      {"0x0104 plays its body as 8N1", uefFile({lead, defined}) + tail,
       uefFile({lead, uefData({7, 'E', 2, 0x03})}) + tail},
      // The reader rounds g 4F half up: 4.99968 units are 5; castool cuts
      // them to 4.
      {"0x0116 is cut to whole units",
       uefFile({lead, test_support::uefFloatGap(0.0010416F)}) + tail,
       uefFile({lead, uefGap(2)}) + tail},
      // The reader plays 0x0114; castool skips it and, after a chunk it
      // skips of six bytes or more, ends early.
      {"0x0114 is skipped", uefFile({lead, security}) + tail, uefFile({lead}) + tail, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto expected = readerStretches(row.asCastoolReadsIt);
    const auto got = castoolStretches(row.tape);
    if (row.castoolEndsEarly) {
      ASSERT_LT(got.size(), expected.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end() - 1, expected.begin()));
    } else {
      EXPECT_EQ(got, expected);
    }
  }

  // castool plays 0x0102's count byte as data: its first eight bits
  // after the lead are those of the count, least significant first, where
  // the reader plays the bits after it (here three ones of 0xFF).
  const auto rawBits =
      castoolStretches(uefFile({lead, test_support::uefRawBits(5, {0xFF})}) + tail);
  const auto countAsData = readerStretches(uefFile({lead, test_support::uefRawBits(0, {5})}));
  ASSERT_GT(rawBits.size(), countAsData.size());
  EXPECT_TRUE(std::equal(countAsData.begin(), countAsData.end() - 1, rawBits.begin()));

  // castool reads a gzip stream whose header holds no file name as the file
  // it holds, and refuses one whose header names the file, which the reader
  // reads alike.
  EXPECT_EQ(castoolStretches(test_support::gzipped(workedExample)), readerStretches(workedExample));
  EXPECT_FALSE(
      test_support::castoolSignal(test_support::gzipped(workedExample, "game.uef"), ".uef", "bbc"));
}

} // namespace
