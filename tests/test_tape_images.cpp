// The driver on tape images: the format each file goes to, TAP, TZX and
// PZX drawn by the one rule at the default or the chosen rate, a CSW file
// redrawn at a chosen rate, and every bad tape refused before anything is
// written.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "conversion/Tape_load.h"
#include "conversion/Tape_report.h"
#include "tape/Tape_pulses.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"
#include "tests/support/Wav_builder.h"

namespace {

using test_support::Bytes;
using test_support::operator+;
using test_support::TempDir;
namespace driver = MainProgram_ns;
using driver::TapeFormat;

constexpr std::size_t wavHeaderSize = 44;
// The memory of 1000 pulses.
constexpr std::uint64_t roomFor1000Pulses = 4000;

// A header and a data block of ROM bytes.
const Bytes header = test_support::romHeaderBytes(3, "images", 2, 32768, 32768);
const Bytes data = test_support::romBlockBytes(0xFF, {0x12, 0x34});

// The two blocks as a TAP file.
Bytes tapTape() { return test_support::tapBlock(header) + test_support::tapBlock(data); }

// The two blocks as a TZX file of standard speed blocks.
Bytes tzxTape() { return test_support::TzxBuilder().standard(header).standard(data).bytes(); }

// A PZX file of one pulse and a pause.
Bytes pzxTape() {
  return test_support::pzxHeader() + test_support::pzxPulses({{3500, 2}}) +
         test_support::pzxPause(7000, false);
}

class TapeImageTest : public ::testing::Test {
protected:
  void TearDown() override {
    driver::setAvailableMemoryProbe({});
    driver::chooseRate(std::nullopt);
    driver::keepEdges(false);
  }

  // Converts input through the four steps and returns the WAV file.
  Bytes convert(const std::string& input, bool negate = false) {
    driver::loadPulses(input);
    driver::createOutput(input);
    driver::synthesiseSineWaves(negate);
    driver::closeOutput();
    return test_support::readBytes(driver::outputFileName(input));
  }

  TempDir dir;
};

TEST_F(TapeImageTest, TheFormatComesFromTheSignatureAndTapFromItsName) {
  struct Row {
    const char* name;
    Bytes bytes;
    TapeFormat format;
  };
  const std::vector<Row> rows{
      {"tape.csw", test_support::buildCsw({}, {5}), TapeFormat::csw},
      {"csw-named.tap", test_support::buildCsw({}, {5}), TapeFormat::csw},
      {"tape.tzx", tzxTape(), TapeFormat::tzx},
      {"t\u00e2pe-\u65e5\u672c.tzx", tzxTape(), TapeFormat::tzx},
      {"tzx-named.csw", tzxTape(), TapeFormat::tzx},
      {"tape.pzx", pzxTape(), TapeFormat::pzx},
      {"pzx-named.tap", pzxTape(), TapeFormat::pzx},
      {"tape.tap", tapTape(), TapeFormat::tap},
      {"TAPE.TAP", tapTape(), TapeFormat::tap},
      {"broken.tap", {0x13}, TapeFormat::tap},
      {"tap-named.csw", tapTape(), TapeFormat::csw},
      {"pzx-before-a-csw-header.csw",
       test_support::bytesOf("PZXT") + test_support::buildCsw({}, {5}), TapeFormat::pzx},
      {"tape.tzx.bak", tzxTape(), TapeFormat::tzx},
      {"no-signature.tzx", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0}, TapeFormat::csw},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(driver::tapeFormatOf(dir.write(row.name, row.bytes)), row.format);
  }
}

// A file that no row of the table recognises is refused saying what every
// row looks for: the refusal is built from the table, so a new row is named
// in it.
TEST_F(TapeImageTest, AFileOfNoFormatIsRefusedSayingWhatItLacks) {
  const std::string reason = driver::unrecognisedReason();
  EXPECT_EQ(reason, "no CSW, TZX, PZX, Commodore TAP, UEF or MSX CAS signature, and not named "
                    ".uef, .cas, .p, .81, .o, .80 or .tap");
  for (const driver::TapeFormatRow& row : driver::tapeFormats()) {
    SCOPED_TRACE(row.name);
    if (row.signatureAndName) {
      // A dialect: the file of its name is a file of the format it speaks.
      continue;
    }
    if (row.signature != nullptr) {
      EXPECT_NE(reason.find(row.name), std::string::npos);
    }
    std::istringstream endings{std::string(row.nameEndings)};
    for (std::string ending; endings >> ending;) {
      EXPECT_NE(reason.find(ending), std::string::npos) << ending;
    }
  }
  const std::string input = dir.write("no-signature.tzx", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0});
  EXPECT_THROW_MSG(driver::loadPulses(input), SoundError, "File reading error (" + reason + ")");
  const std::string text = dir.write("notes.txt", test_support::bytesOf("Side A: the game, side B"));
  EXPECT_THROW_MSG(driver::loadPulses(text), SoundError,
                   "Doesn't appear to be a valid CSW file (" + reason + ")");
}

// TAP and TZX hold the same blocks: the same pulses, at 44100 Hz unless
// another rate is chosen, from a low line, so that the first half-wave is
// negative unless negated.
TEST_F(TapeImageTest, TapAndTzxOfTheSameBlocksGiveTheSameWav) {
  const std::string tap = dir.write("game.tap", tapTape());
  const std::string tzx = dir.write("game2.tzx", tzxTape());
  const Bytes fromTap = convert(tap);
  const driver::dataType pulses = driver::loadedPulses();
  EXPECT_EQ(convert(tzx), fromTap);
  EXPECT_EQ(driver::loadedPulses(), pulses);
  EXPECT_EQ(dir.listing(),
            (test_support::Listing{"game.tap", "game.wav", "game2.tzx", "game2.wav"}));

  // The pulses are those of the rule: the reader's events at 44100 Hz.
  Tape_ns::PulseRenderer renderer(driver::defaultTapeRate, driver::maxWavSamples);
  driver::readTapeImage(tap, TapeFormat::tap, renderer);
  renderer.finish();
  EXPECT_EQ(pulses, renderer.pulses());
  std::uint64_t samples = 0;
  for (const std::uint32_t pulse : pulses) {
    samples += pulse;
  }
  EXPECT_EQ(
      Bytes(fromTap.begin(), fromTap.begin() + wavHeaderSize),
      test_support::writtenHeader(driver::defaultTapeRate, static_cast<std::uint32_t>(samples)));
  // The first pilot pulse is low: 0, then below the zero line.
  EXPECT_LT(fromTap[wavHeaderSize + 1], 0x80);
  EXPECT_GT(convert(tap, true)[wavHeaderSize + 1], 0x80);

  driver::chooseRate(48000);
  const Bytes at48k = convert(tap);
  EXPECT_EQ(
      Bytes(at48k.begin(), at48k.begin() + wavHeaderSize),
      test_support::writtenHeader(48000, static_cast<std::uint32_t>(at48k.size() - wavHeaderSize)));
}

// A CSW file keeps its own rate, byte for byte, unless one is chosen; then
// its pulses are redrawn by the rule.
TEST_F(TapeImageTest, ACswFileIsRedrawnOnlyAtAChosenRate) {
  test_support::CswHeader cswHeader;
  cswHeader.sampleRate = 48000;
  cswHeader.flags = 0x01;
  const std::vector<std::uint32_t> own{6, 1, 6, 12, 300};
  const std::string input = dir.write("tape.csw", test_support::buildCsw(cswHeader, own));
  const Bytes atOwnRate = convert(input);
  EXPECT_EQ(driver::loadedPulses(), own);
  EXPECT_EQ(Bytes(atOwnRate.begin(), atOwnRate.begin() + wavHeaderSize),
            test_support::writtenHeader(48000, 325));

  driver::chooseRate(8000);
  const Bytes redrawn = convert(input);
  const auto expected = test_support::resamplePulses(own, true, 48000, 8000, driver::maxWavSamples);
  EXPECT_EQ(driver::loadedPulses(), expected.pulses);
  EXPECT_EQ(Bytes(redrawn.begin(), redrawn.begin() + wavHeaderSize),
            test_support::writtenHeader(8000, 54));
}

// A bad tape of any format is refused at the load with its reader's
// message; nothing is written and an earlier WAV file stays as it was.
TEST_F(TapeImageTest, EveryBadTapeIsRefusedBeforeAnythingIsWritten) {
  struct Row {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  const std::vector<Row> rows{
      {"cut.tap", test_support::tapBlockClaiming(20, header),
       "TAP block 1 at offset 0x0 runs past the end of the file"},
      {"cut.pzx", test_support::pzxHeader() + test_support::pzxBlockClaiming("PULS", 9, {1, 0}),
       "PZX block 2 (PULS) at offset 0xA is cut short"},
      {"version.tzx", test_support::TzxBuilder(2, 0).standard(data).bytes(),
       "Not a supported version of TZX file format"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string input = dir.write(row.name, row.bytes);
    const std::string output = driver::outputFileName(input);
    const Bytes earlier{1, 2, 3};
    test_support::writeBytes(output, earlier);
    EXPECT_THROW_MSG(driver::loadPulses(input), SoundError, row.message);
    EXPECT_FALSE(driver::fileCloseFailed());
    EXPECT_EQ(test_support::readBytes(output), earlier);
  }
}

// A tape image named like its output is refused as a CSW file is, and
// stays as it was.
TEST_F(TapeImageTest, ATapeImageIsNeverReplacedByItsWav) {
  const Bytes tape = pzxTape();
  const std::string input = dir.write("tape.wav", tape);
  driver::loadPulses(input);
  EXPECT_THROW_MSG(driver::createOutput(input), SoundError,
                   "The WAV file would replace the CSW file");
  EXPECT_EQ(test_support::readBytes(input), tape);
  EXPECT_EQ(dir.listing(), test_support::Listing{"tape.wav"});
}

// A tape of more samples than a WAV file holds is refused before the
// output is made: one PULS entry of 32,767 pulses of 0x7FFFFFFF T lasts
// about 230 days.
TEST_F(TapeImageTest, ATapeTooLongForAWavFileIsRefused) {
  const std::string input = dir.write(
      "long.pzx", test_support::pzxHeader() + test_support::pzxPulses({{0x7FFFFFFF, 0x7FFF}}));
  driver::loadPulses(input);
  EXPECT_THROW_MSG(driver::createOutput(input), SoundError, "Too many samples for a WAV file");
  EXPECT_EQ(dir.listing(), test_support::Listing{"long.pzx"});
}

// A tape too long for a WAV file is not played on: a TZX file whose loop
// makes it last 34 hours is refused from the length its reader tells,
// before a single event; a tape whose reader tells no length stops where
// the rule finds it too long. The report says no more than the refusal.
TEST_F(TapeImageTest, ATapeTooLongForAWavFileIsNotPlayedOn) {
  const std::string looped =
      dir.write("loop.tzx",
                test_support::TzxBuilder().loopStart(65535).pureTone(100, 65535).loopEnd().bytes());
  const driver::TapeLoad load = driver::loadTape(looped, {});
  EXPECT_TRUE(load.tooLong);
  EXPECT_EQ(load.events, 0U);
  EXPECT_TRUE(load.blocks.empty());
  driver::loadPulses(looped);
  EXPECT_THROW_MSG(driver::createOutput(looped), SoundError, "Too many samples for a WAV file");
  const TapeReport report = describeTape(looped, false);
  EXPECT_EQ(report.error, "Too many samples for a WAV file");
  EXPECT_FALSE(report.data.has_value());

  // Pulses of 0x7FFFFFFF T, 613.6 s each: a WAV file at 44100 Hz holds
  // 97,391 s, 159 of them.
  const std::string pzx = dir.write(
      "long.pzx", test_support::pzxHeader() + test_support::pzxPulses({{0x7FFFFFFF, 0x7FFF}}));
  const driver::TapeLoad stopped = driver::loadTape(pzx, {});
  EXPECT_TRUE(stopped.tooLong);
  EXPECT_EQ(stopped.events, 160U);
}

// The load keeps one entry per block for consecutive passes over the same
// blocks (a loop, a call of one sequence twice), with the time and the
// stops of all its passes and the time from one pass to the next; blocks
// played again after others keep entries of their own, in playing order.
TEST_F(TapeImageTest, PassesOverTheSameBlocksAreOneEntryPerBlock) {
  const std::string input = dir.write("passes.tzx", test_support::TzxBuilder()
                                                        .text("A")
                                                        .loopStart(3)
                                                        .pureTone(100, 2)
                                                        .pause(0)
                                                        .loopEnd()
                                                        .call({3, 3})
                                                        .call({2})
                                                        .jump(3)
                                                        .pureTone(10, 1)
                                                        .returnFromCall()
                                                        .pureTone(20, 1)
                                                        .bytes());
  const driver::TapeLoad load = driver::loadTape(input, {});
  ASSERT_FALSE(load.error);
  std::vector<std::string> seen;
  for (const driver::LoadedBlock& block : load.blocks) {
    seen.push_back(std::to_string(block.timed.block.number) + " x" + std::to_string(block.passes) +
                   " every " + std::to_string(block.period) +
                   " T: " + std::to_string(block.timed.duration) + " T, " +
                   std::to_string(block.timed.stops) + " stops");
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "1 x1 every 0 T: 0 T, 0 stops", "2 x1 every 0 T: 0 T, 0 stops",
                "3 x3 every 7000200 T: 600 T, 0 stops", "4 x3 every 7000200 T: 21000000 T, 3 stops",
                "5 x3 every 7000200 T: 0 T, 0 stops", "6 x1 every 0 T: 0 T, 0 stops",
                "9 x2 every 10 T: 20 T, 0 stops", "10 x2 every 10 T: 0 T, 0 stops",
                "7 x1 every 0 T: 0 T, 0 stops", "9 x1 every 0 T: 10 T, 0 stops",
                "10 x1 every 0 T: 0 T, 0 stops", "8 x1 every 0 T: 0 T, 0 stops",
                "11 x1 every 0 T: 3520 T, 0 stops"}));
  EXPECT_EQ(load.stops.size(), 3U);
}

// The pulse list of a tape image meets the memory check of a CSW file's: on
// a machine with room for 1000 pulses, a tape of more is refused with the
// figures, and nothing is written.
TEST_F(TapeImageTest, APulseListTooLargeForTheMemoryIsRefused) {
  driver::setAvailableMemoryProbe([] { return std::optional<std::uint64_t>(roomFor1000Pulses); });
  const std::string input = dir.write("game.tap", tapTape());
  EXPECT_THROW_MSG(driver::loadPulses(input), SoundError,
                   "Not enough memory for the pulses of this file (1001 pulses need 1 MiB, 0 MiB "
                   "available)");
  driver::setAvailableMemoryProbe({});
  EXPECT_EQ(dir.listing(), test_support::Listing{"game.tap"});
  EXPECT_NO_THROW(driver::loadPulses(input));
}

} // namespace
