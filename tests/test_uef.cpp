// The UEF reader: hand-built tapes and the events they play on their
// clock, what each chunk says, the row of the table of formats that takes
// them, and every refusal with the smallest file that shows it.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Tape_formats.h"
#include "tape/Tape_place.h"
#include "tape/Tape_pulses.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_refusals.h"
#include "tests/support/Tape_to_pulses.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Test_support.h"
#include "tests/support/Uef_builder.h"
#include "uef/Uef_reader.h"

namespace {

using test_support::Bytes;
using test_support::uefBaseFrequency;
using test_support::uefBaud;
using test_support::uefCarrier;
using test_support::uefCarrierWithByte;
using test_support::uefChunk;
using test_support::uefData;
using test_support::uefDefinedFormat;
using test_support::uefFile;
using test_support::uefFloatGap;
using test_support::uefGap;
using test_support::uefRawBits;
using test_support::uefSecurityCycles;
using test_support::uefText;
using test_support::operator+;
using Uef_ns::UefError;
using Uef_ns::UefReadError;
using Lines = std::vector<std::string>;

constexpr std::uint32_t cdRate = 44100;

// What the reader played, with the clock it named, the facts it logged
// and its warnings.
class UefRecorder : public test_support::TapeRecorder {
public:
  // The calls are appended to a list, not kept as one value, so a comparison with a list of one
  // element also proves that the clock was named exactly once.
  void tapeClock(std::uint64_t ticksPerSecond) override { clocks.push_back(ticksPerSecond); }
  void field(const Tape_ns::TapeField& tapeField) override { fields.push_back(tapeField); }
  void warning(const std::string& said) override { warnings.push_back(said); }

  // In ticks per second, one entry per call. The tests expect four times the least common multiple
  // of the base frequencies that sounds used, such as 4800 for 1200 Hz alone.
  std::vector<std::uint64_t> clocks;
  // In the order the reader logged them. One test relies on that order by reading the first two
  // entries by index.
  std::vector<Tape_ns::TapeField> fields;
  std::vector<std::string> warnings;
};

// Plays the whole file into a new recorder, so nothing carries over from one row of a table to the
// next. A refusal is thrown as a UefReadError and passes through, so this serves only files that
// are expected to be read.
UefRecorder readUef(const Bytes& file) {
  UefRecorder recorder;
  Uef_ns::readUef(file, recorder);
  return recorder;
}

// The sheet's worked example: a carrier of 2 cycles, the byte 0x2A, a gap
// of n = 10, a carrier of 1 cycle.
const Bytes workedExample = uefFile({uefCarrier(2), uefData({0x2A}), uefGap(10), uefCarrier(1)});

// The stretches of events merged as the pulse rule merges them, written
// "L1 H1 L21": each its level and its ticks.
std::string pulseList(const std::vector<Tape_ns::TapeEvent>& events) {
  std::string text;
  // The level comes as a number, where zero is low. Neighbouring events of one level are already
  // one stretch here: the gap of 20 ticks and the low half of 1 tick after it are read as L21.
  for (const auto& [ticks, high] : test_support::stretchesOf(events)) {
    // The separator goes before each entry but the first, so the list has no space at its end and
    // can be compared whole. The explicit std::string is needed because two string literals cannot
    // be joined with a plus.
    text += (text.empty() ? "" : " ") + std::string(high != 0 ? "H" : "L") + std::to_string(ticks);
  }
  return text;
}

// Follows one small tape through both outputs: first the events in ticks, then the pulses in
// samples at 44100 Hz. On a clock of 4800 a half cycle of 2400 Hz is 1 tick and one of 1200 Hz is
// 2 ticks.
TEST(UefReader, TheWorkedExampleGivesItsTicksAndSamples) {
  const UefRecorder recorder = readUef(workedExample);
  EXPECT_EQ(recorder.clocks, std::vector<std::uint64_t>{4800});
  // After the carrier come ten bits: the start bit 0, then 0x2A from its least significant bit, 0
  // 1 0 1 0 1 0 0, then the stop bit 1. A 0 is one cycle of 1200 Hz, L2 H2, and a 1 is two cycles
  // of 2400 Hz, L1 H1 L1 H1. The gap of 10/2400 s is 20 ticks of low and merges with the low half
  // that follows it.
  EXPECT_EQ(pulseList(recorder.events()),
            "L1 H1 L1 H1 L2 H2 L2 H2 L1 H1 L1 H1 L2 H2 L1 H1 L1 H1 L2 H2 L1 H1 L1 H1 L2 H2 L2 H2 "
            "L1 H1 L1 H1 L21 H1");
  // The durations are added from the raw events, before any merging, so the total checks the
  // tape's length independently of the pulse list.
  std::uint64_t ticks = 0;
  for (const Tape_ns::TapeEvent& event : recorder.events()) {
    ticks += event.duration;
  }
  // The carrier of 2 cycles takes 4 ticks, the ten bits 4 each, the gap 20 and the last cycle 2: 4
  // + 40 + 20 + 2 = 66.
  EXPECT_EQ(ticks, 66U);

  // The same tape is read again, now straight into the renderer, which is a receiver of the
  // reader's events just as the recorder is.
  Tape_ns::PulseRenderer renderer(cdRate, std::numeric_limits<std::uint64_t>::max());
  Uef_ns::readUef(workedExample, renderer);
  renderer.finish();
  // Each edge is rounded from its time since the start, so errors do not add up. The first edges
  // fall at 9.19, 18.38, 27.56 and 36.75 samples, rounded to 9, 18, 28 and 37, which gives the
  // pulses 9, 9, 10, 9. The long one runs from tick 44 to tick 65, from sample 404 to 597: 193.
  EXPECT_EQ(renderer.pulses(),
            (std::vector<std::uint32_t>{9,  9,  10, 9,  18, 19, 18, 18, 9,   10, 9, 9,
                                        18, 19, 9,  9,  9,  10, 18, 18, 9,   10, 9, 9,
                                        18, 19, 18, 19, 9,  9,  9,  9,  193, 9}));
  // 66 ticks of 9.1875 samples are 606.375, rounded to 606, which is also the sum of the pulses
  // above.
  EXPECT_EQ(renderer.samples(), 606U);
  // The first pulse is the low half of the carrier's first cycle, and the pulse list itself holds
  // no levels, so the starting level needs a check of its own.
  EXPECT_FALSE(renderer.startsHigh());
}

// Each row is a list of chunks with the one clock they need and the recorder's whole transcript,
// so a missing, extra or misplaced event fails the row. The chunks get their file header only when
// the row is played.
TEST(UefReader, ChunksPlayTheirCyclesOnTheirClock) {
  struct Row {
    const char* name;
    std::vector<Bytes> chunks;
    // Ticks per second. A unit is half a cycle of 2400 Hz at the default base frequency of 1200
    // Hz, and the clock is chosen so that a unit at every frequency used is a whole number of
    // ticks.
    std::uint64_t clock;
    // A line in brackets gives a chunk's number from 1, its kind and ID, and its offset in the
    // file, the first being at 12, after the header. A line such as "2x4 L" is four stretches of 2
    // ticks that alternate from low; "20 L" is a single stretch. In these rows "end" closes the
    // last run of each chunk that makes a sound.
    Lines lines;
  };
  // Runs of equal stretches join across bits. For 0x01 at 300 baud a 0 is 4 cycles of 1200 Hz, so
  // the start bit is 2x8, the 1 is 1x16, seven zeros are 2x56 and the stop bit 1x16. Raw bits with
  // 0x0D in front have 13 AND 7 = 5 bits unused, so 16 - 5 = 11 are played: a 1 and ten zeros.
  // With 1200 and 1250 Hz the least common multiple is 30000, the clock 120000, and a unit
  // 120000/4800 = 25 or 120000/5000 = 24 ticks.
  const std::vector<Row> rows{
      {"the worked example: every cycle low half first, the gap low",
       {uefCarrier(2), uefData({0x2A}), uefGap(10), uefCarrier(1)},
       4800,
       {"[1 Carrier tone (0x0110) @12]", "1x4 L end", "[2 Data (0x0100) @20]", "2x4 L", "1x4 L",
        "2x2 L", "1x4 L", "2x2 L", "1x4 L", "2x4 L", "1x4 L end", "[3 Integer gap (0x0112) @27]",
        "20 L end", "[4 Carrier tone (0x0110) @35]", "1x2 L end"}},
      {"at 300 baud a bit is four times the cycles",
       {uefBaud(300), uefData({0x01})},
       4800,
       {"[1 Data encoding (0x0117) @12]", "[2 Data (0x0100) @20]", "2x8 L", "1x16 L", "2x56 L",
        "1x16 L end"}},
      {"0x0111's byte goes at 1200 baud whatever the baud",
       {uefBaud(300), uefCarrierWithByte(1, 1)},
       4800,
       {"[1 Data encoding (0x0117) @12]", "[2 Carrier tone with dummy byte (0x0111) @20]", "1x2 L",
        "2x4 L", "1x4 L", "2x2 L", "1x4 L", "2x2 L", "1x4 L", "2x2 L", "1x10 L end"}},
      {"raw bits: 8 (L - 1) - (byte 0 AND 7) of them, least significant first",
       {uefRawBits(0x0D, {0x01, 0x80})},
       4800,
       {"[1 Raw bits (0x0102) @12]", "1x4 L", "2x20 L end"}},
      {"raw bits at 300 baud",
       {uefBaud(300), uefRawBits(7, {0x02})},
       4800,
       {"[1 Data encoding (0x0117) @12]", "[2 Raw bits (0x0102) @20]", "2x8 L end"}},
      {"7E1: the parity bit makes the ones even",
       {uefDefinedFormat(7, 'E', 1, {0x03, 0x00})},
       4800,
       {"[1 Defined-format data (0x0104) @12]", "2x2 L", "1x8 L", "2x12 L", "1x4 L", "2x18 L",
        "1x4 L end"}},
      {"7O1: the parity bit makes the ones odd",
       {uefDefinedFormat(7, 'O', 1, {0x03})},
       4800,
       {"[1 Defined-format data (0x0104) @12]", "2x2 L", "1x8 L", "2x10 L", "1x8 L end"}},
      {"8O2 of 0xFF: eight ones, a parity one, two stop bits",
       {uefDefinedFormat(8, 'O', 2, {0xFF})},
       4800,
       {"[1 Defined-format data (0x0104) @12]", "2x2 L", "1x44 L end"}},
      {"8N-2: two stop bits and one more cycle of 2F",
       {uefDefinedFormat(8, 'N', -2, {0x00})},
       4800,
       {"[1 Defined-format data (0x0104) @12]", "2x18 L", "1x10 L end"}},
      {"8N-1 at 300 baud: the extra cycle is one cycle still",
       {uefBaud(300), uefDefinedFormat(8, 'N', -1, {0xFF})},
       4800,
       {"[1 Data encoding (0x0117) @12]", "[2 Defined-format data (0x0104) @20]", "2x8 L",
        "1x146 L end"}},
      {"a new base frequency: the clock is 4 lcm(1200, 1250), u 25 and 24 ticks",
       {uefCarrier(1), uefBaseFrequency(1250.0F), uefCarrier(1), uefGap(1)},
       120000,
       {"[1 Carrier tone (0x0110) @12]", "25x2 L end", "[2 Base frequency (0x0113) @20]",
        "[3 Carrier tone (0x0110) @30]", "24x2 L end", "[4 Integer gap (0x0112) @38]", "48 L end"}},
      {"a frequency rounds halves up, and one no sound used is not in the clock",
       {uefBaseFrequency(1249.4999F), uefBaseFrequency(1250.5F), uefCarrier(1)},
       4 * 1251,
       {"[1 Base frequency (0x0113) @12]", "[2 Base frequency (0x0113) @22]",
        "[3 Carrier tone (0x0110) @32]", "1x2 L end"}},
      {"security cycles, most significant bit first; P keeps the first's high half",
       {uefSecurityCycles(10, 'P', 'W', {0xB0, 0x40})},
       4800,
       {"[1 Security cycles (0x0114) @12]", "1 H", "2x2 L", "1x4 L", "2x10 L", "1x2 L end"}},
      {"a last P keeps the last cycle's low half; no cycles play nothing",
       {uefSecurityCycles(2, 'W', 'P', {0x40}), uefSecurityCycles(0, 'P', 'P', {})},
       4800,
       {"[1 Security cycles (0x0114) @12]", "2x2 L", "1 L end",
        "[2 Security cycles (0x0114) @24]"}},
      {"float gaps: floor(g 4F + 1/2) units, halves up; under half a unit nothing",
       {uefFloatGap(0.25F), uefFloatGap(0.1F), uefFloatGap(1e-4F)},
       4800,
       {"[1 Gap (0x0116) @12]", "1200 L end", "[2 Gap (0x0116) @22]", "480 L end",
        "[3 Gap (0x0116) @32]"}},
      {"float gaps of 2.5 and 0.5 units",
       {uefBaseFrequency(1024.0F), uefFloatGap(2.5F / 4096), uefFloatGap(0.5F / 4096)},
       4096,
       {"[1 Base frequency (0x0113) @12]", "[2 Gap (0x0116) @22]", "3 L end",
        "[3 Gap (0x0116) @32]", "1 L end"}},
      {"chunks that inform, disc chunks and unknown ones make no sound",
       {uefText(0x0000, "x"), test_support::uefPhaseChange(90), uefChunk(0x1234, {1}),
        uefChunk(0x0200, {}), uefCarrier(1)},
       4800,
       {"[1 Origin (0x0000) @12]", "[2 Phase change (0x0115) @20]",
        "[3 Unknown chunk (0x1234) @28]", "[4 Disc chunk (0x0200) @35]",
        "[5 Carrier tone (0x0110) @41]", "1x2 L end"}},
  };
  for (const Row& row : rows) {
    // Names the row in any failure below, since all the rows share the same two checks.
    SCOPED_TRACE(row.name);
    const UefRecorder recorder = readUef(uefFile(row.chunks));
    // The expected value is a list of one, so naming the clock twice, or not at all, fails as well
    // as a wrong number.
    EXPECT_EQ(recorder.clocks, std::vector<std::uint64_t>{row.clock});
    EXPECT_EQ(recorder.lines(), row.lines);
  }
}

// A gzip stream of a UEF file plays as the file does, whatever its
// header holds.
TEST(UefReader, AGzipStreamPlaysAsTheFileItHolds) {
  // The uncompressed reading is the reference, so this test needs no expected values of its own.
  const UefRecorder plain = readUef(workedExample);
  // The second stream also stores a file name in its gzip header, which makes that header longer;
  // the reader must still find where the compressed data begins.
  for (const Bytes& compressed :
       {test_support::gzipped(workedExample), test_support::gzipped(workedExample, "game.uef")}) {
    const UefRecorder inflated = readUef(compressed);
    // The lines hold the offsets of the chunks, so equality also shows that offsets count bytes of
    // the inflated file, not of the gzip stream.
    EXPECT_EQ(inflated.lines(), plain.lines());
    EXPECT_EQ(inflated.clocks, plain.clocks);
  }
}

// Every chunk is announced with its ID and what it says; the header's
// facts and the clock are logged; chunks of kinds not known are skipped
// with a warning.
TEST(UefReader, TellsWhatEachChunkSays) {
  // The order matters: the two chunks of base frequency and baud change what the chunks after them
  // say. The gap of 0.5 s follows 1250.5 Hz, rounded to 1251, and is told in units of 1/5004 s,
  // while the data chunks come before the change to 300 baud and are told at 1200.
  const Bytes file = uefFile({
      uefText(0x0000, "MakeUEF V2.4"),
      uefText(0x0001, "Press PLAY"),
      uefChunk(0x0003, {1, 2}),
      uefChunk(0x0005, {0x12}),
      uefText(0x0009, "Elite"),
      uefText(0x0120, "Side A"),
      uefChunk(0x0131, {}),
      uefChunk(0x0005, {0x70}),
      uefChunk(0x00FF, {}),
      uefChunk(0x0400, {}),
      uefCarrier(1),
      uefCarrierWithByte(2, 3),
      uefData({1, 2}),
      uefRawBits(5, {0xFF}),
      uefDefinedFormat(7, 'E', -2, {1}),
      uefGap(10),
      uefBaseFrequency(1250.5F),
      uefSecurityCycles(8, 'P', 'W', {0xAA}),
      test_support::uefPhaseChange(180),
      uefFloatGap(0.5F),
      uefBaud(300),
  });
  const UefRecorder recorder = readUef(file);
  Lines said;
  for (const Tape_ns::TapeBlock& block : recorder.blocks()) {
    said.push_back(block.kind + ": " + block.text);
  }
  // An empty text after the colon belongs to a chunk that is announced but says nothing, such as
  // an inlay scan or a machine byte of 0x70. For the raw bits, 8 - 5 = 3 are told. The stop bit
  // count of -2 is told as 2 stop bits and a cycle.
  EXPECT_EQ(said, (Lines{"Origin (0x0000): MakeUEF V2.4",
                         "Instructions (0x0001): Press PLAY",
                         "Inlay scan (0x0003): ",
                         "Target machine (0x0005): Acorn Electron",
                         "Short title (0x0009): Elite",
                         "Position marker (0x0120): Side A",
                         "Start of tape side (0x0131): ",
                         "Target machine (0x0005): ",
                         "Unknown chunk (0x00FF): ",
                         "Machine state chunk (0x0400): ",
                         "Carrier tone (0x0110): 1 cycle of 2400 Hz",
                         "Carrier tone with dummy byte (0x0111): 2 cycles of 2400 Hz, the byte "
                         "0xAA, 3 cycles",
                         "Data (0x0100): 2 bytes at 1200 baud",
                         "Raw bits (0x0102): 3 bits at 1200 baud",
                         "Defined-format data (0x0104): 1 byte of 7E2 and a cycle of 2400 Hz at "
                         "1200 baud",
                         "Integer gap (0x0112): 10/2400 s",
                         "Base frequency (0x0113): 1250.5 rounded to 1251 Hz",
                         "Security cycles (0x0114): 8 cycles, first P, last W",
                         "Phase change (0x0115): 180 degrees, not applied",
                         "Gap (0x0116): 0.5 s, 2502/5004 s",
                         "Data encoding (0x0117): 300 baud"}));
  // Chunk numbers start at 1 and offsets are in hexadecimal: the seven chunks before the eighth
  // take 82 bytes after the 12 of the header, and 94 is 0x5E. The machine state chunk 0x0400 makes
  // no sound either, but its kind is known, so it brings no warning.
  EXPECT_EQ(recorder.warnings,
            (Lines{"UEF chunk 8 (0x0005) at offset 0x5E names no machine known",
                   "UEF chunk 9 (0x00FF) at offset 0x65 is of a kind not known, and is skipped"}));
  Lines facts;
  // Each fact has two forms, a label with text for people and a key with a JSON value for
  // programs. Joining them in one line lets one comparison hold both forms and their order.
  for (const Tape_ns::TapeField& field : recorder.fields) {
    facts.push_back(field.label + "=" + field.text + " " + field.key + "=" + field.json);
  }
  // The clock follows from the frequencies that sounds used: 1200 and 1251 have the common divisor
  // 3, so their least common multiple is 500400, and 4 times that is 2001600.
  EXPECT_EQ(facts,
            (Lines{"compression=none compression=\"none\"", "format version=0.10 version=\"0.10\"",
                   "base frequencies=1200 Hz, 1251 Hz baseFrequencies=[1200, 1251]",
                   "tape clock=2001600 ticks per second clock=2001600"}));

  const UefRecorder compressed = readUef(test_support::gzipped(file));
  // Stops the test here if facts are missing, because the lines below read the first two by index,
  // and reading past the end of a vector is undefined.
  ASSERT_GE(compressed.fields.size(), 2U);
  EXPECT_EQ(compressed.fields[0].text, "gzip, " + std::to_string(file.size()) + " bytes inflated");
  EXPECT_EQ(compressed.fields[0].json, "\"gzip\"");
  // A compressed file has this fact in addition, directly after the compression; the plain file
  // above has its version in second place.
  EXPECT_EQ(compressed.fields[1].key, "inflatedBytes");
  EXPECT_EQ(compressed.fields[1].json, std::to_string(file.size()));
}

// The row of UEF takes the signature, and any file named .uef that no
// signature row took: a gzip stream has no signature to see.
TEST(UefReader, TheFormatComesFromTheSignatureOrTheName) {
  using MainProgram_ns::TapeFormat;
  // The name is part of what is tested, since it becomes the name of a real file, and the bytes
  // need not agree with it.
  struct Row {
    const char* name;
    Bytes bytes;
    TapeFormat format;
  };
  const Bytes compressed = test_support::gzipped(workedExample);
  // The signature wins over the name both ways: a UEF signature is enough under any name here, and
  // PZX bytes named .uef go to PZX. Without a signature the last extension decides, in either case
  // of letters, so gzip.uef.gz does not count as .uef. Choosing the format does not check the
  // contents: three bytes of garbage named .uef are still given to UEF.
  const std::vector<Row> rows{
      {"tape.uef", workedExample, TapeFormat::uef},
      {"uef-named.tap", workedExample, TapeFormat::uef},
      {"no-extension", workedExample, TapeFormat::uef},
      {"gzip.uef", compressed, TapeFormat::uef},
      {"GZIP.UEF", compressed, TapeFormat::uef},
      {"gzip-not-named.csw", compressed, TapeFormat::csw},
      {"gzip.uef.gz", compressed, TapeFormat::csw},
      {"garbage.uef", {1, 2, 3}, TapeFormat::uef},
      {"pzx-named.uef", test_support::pzxHeader() + test_support::pzxPulses({{100}}),
       TapeFormat::pzx},
  };
  // One directory serves all the rows, so each row needs a name of its own.
  const test_support::TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(MainProgram_ns::tapeFormatOf(dir.write(row.name, row.bytes)), row.format);
  }
}

// Each row pairs a file with the error code and the exact message, including the chunk's number,
// ID and offset, so a refusal for the wrong reason, or at the wrong chunk, fails too. The files
// that need arithmetic or copying are built first, ahead of the table.
TEST(UefReader, RefusesEveryBrokenFileAndChunk) {
  struct Row {
    std::string name;
    Bytes file;
    UefError error;
    std::string message;
  };
  const Bytes example = test_support::gzipped(workedExample);
  Bytes badCrc = example;
  // A gzip stream ends with 8 bytes, the CRC-32 of the data and then its length. This flips the
  // first byte of the CRC, so the data still inflates but fails its check.
  badCrc[badCrc.size() - 8] ^= 0xFF;
  Bytes badMethod = example;
  // The third byte of a gzip header is the compression method, where 8 is deflate; the two
  // signature bytes before it stay intact, so the file is still seen as gzip.
  badMethod[2] = 7;
  // Three frequencies whose clock passes 2^40 ticks per second: 65521,
  // 65519 and 65497 are primes.
  const std::vector<Bytes> tooFast{uefBaseFrequency(65521.0F), uefCarrier(1),
                                   uefBaseFrequency(65519.0F), uefCarrier(1),
                                   uefBaseFrequency(65497.0F), uefCarrier(1)};
  // 65535 = 3 5 17 257, 65534 = 2 7 31 151 and 64: frequencies of a
  // common multiple of 65535 * 32767 * 64, whose clock, 4 times it, stays
  // below 2^40. A carrier of one cycle at each of the first two, then gaps
  // of ten hours at 64 Hz (9216000 units of 1/256 s) until the ticks pass
  // 64 bits.
  std::vector<Bytes> tooLong{uefBaseFrequency(65535.0F), uefCarrier(1), uefBaseFrequency(65534.0F),
                             uefCarrier(1), uefBaseFrequency(64.0F)};
  // 65534 is 2 times 32767, and 64 already holds that factor 2, so it is counted once. The ULL
  // makes the whole product 64 bits wide; it is about 1.37 * 10^11, too large for 32 bits. A unit
  // at frequency F then lasts common / F ticks.
  const std::uint64_t common = 65535ULL * 32767 * 64;
  // One cycle of 2400 Hz, or its equal at another base frequency, is two units, so each carrier
  // takes twice the unit of its own frequency.
  const std::uint64_t carriers = 2 * (common / 65535) + 2 * (common / 65534);
  // At 64 Hz a unit is 1/256 s, so 36000 s are 36000 * 256 = 9216000 units, each of common / 64
  // ticks: about 1.98 * 10^16 ticks for one gap.
  const std::uint64_t gapTicks = 9216000 * (common / 64);
  // The division gives how many whole gaps still fit after the carriers, 932, and the 1 adds the
  // first that does not. The refusal must therefore name the last chunk, number 933 + 5 = 938; one
  // gap fewer and the file would be accepted.
  const std::uint64_t gaps = (std::numeric_limits<std::uint64_t>::max() - carriers) / gapTicks + 1;
  for (std::uint64_t i = 0; i < gaps; ++i) {
    tooLong.push_back(uefFloatGap(36000.0F));
  }
  // The chunks before the gaps take 58 bytes; each gap takes 10.
  const std::size_t lastGap = tooLong.size();
  // The 58 are the header's 12 bytes, three frequency chunks of 10 and two carriers of 8. The last
  // gap has gaps - 1 others before it.
  const std::string lastGapOffset = Tape_ns::hexNumber(58 + 10 * (gaps - 1));
  const Bytes header = test_support::uefHeader();
  // A carrier and then a million empty origin chunks: a million and one.
  Bytes manyChunks = uefFile({uefCarrier(1)});
  // Six zero bytes are a whole chunk: the ID 0x0000 and a length of 0. Together with the carrier
  // that makes 1000001 chunks, one over the limit. The carrier takes bytes 12 to 19, so the last
  // chunk starts at 20 + 6 * 999999.
  for (int i = 0; i < 1000000; ++i) {
    manyChunks.insert(manyChunks.end(), {0, 0, 0, 0, 0, 0});
  }
  // Many rows sit just past a limit. 0.49 rounds to 0 and 65535.5 to 65536, either side of the
  // range 1 to 65535; 36000.004 is the next float above ten hours, as floats there are 1/256
  // apart. Eight security cycles need 5 + 1 bytes and nine need 5 + 2. Of the three primes only
  // the third is refused, at chunk 5: 4 times the product of the first two is about 1.7 * 10^10,
  // still below 2^40.
  const std::vector<Row> rows{
      {"neither the signature nor a gzip stream", test_support::bytesOf("UEF file!"),
       UefError::notUef, "Doesn't appear to be a valid UEF file"},
      {"a gzip stream of something else", test_support::gzipped({1, 2, 3}), UefError::notUef,
       "Doesn't appear to be a valid UEF file"},
      {"a gzip stream cut in its trailer", Bytes(example.begin(), example.end() - 1),
       UefError::gzipCut, "The UEF file's gzip stream is cut short"},
      {"a gzip stream cut in its header",
       {0x1F, 0x8B, 0x08},
       UefError::gzipCut,
       "The UEF file's gzip stream is cut short"},
      {"a gzip stream of a wrong check", badCrc, UefError::gzipCorrupt,
       "The UEF file's gzip stream is corrupt at offset " + Tape_ns::hexNumber(badCrc.size() - 4)},
      {"a gzip stream of an unknown method", badMethod, UefError::gzipCorrupt,
       "The UEF file's gzip stream is corrupt at offset 0x4"},
      {"a byte after the gzip stream", example + Bytes{0}, UefError::gzipFollowed,
       "The UEF file's gzip stream is followed by other bytes at offset " +
           Tape_ns::hexNumber(example.size())},
      {"a second gzip stream after the first", example + example, UefError::gzipFollowed,
       "The UEF file's gzip stream is followed by other bytes at offset " +
           Tape_ns::hexNumber(example.size())},
      {"a gzip stream of 64 MiB and a byte",
       test_support::gzippedWithZeros(workedExample,
                                      64ULL * 1024 * 1024 + 1 - workedExample.size()),
       UefError::inflatesTooFar, "The UEF file's gzip stream inflates to more than 64 MiB"},
      {"a header of 11 bytes", Bytes(header.begin(), header.end() - 1), UefError::headerCut,
       "The UEF file is too short for its 12-byte header"},
      {"no byte at all",
       {},
       UefError::headerCut,
       "The UEF file is too short for its 12-byte header"},
      {"major version 1", test_support::uefHeader(10, 1) + uefCarrier(1),
       UefError::unsupportedVersion, "Not a supported version of UEF file format: 1.10"},
      {"a chunk header of 5 bytes", header + uefCarrier(1) + Bytes{0x10, 0x01, 2, 0, 0},
       UefError::chunkHeaderCut, "UEF chunk 2 (0x0110) at offset 0x14 is cut short in its header"},
      {"a chunk header of 1 byte", header + Bytes{0x10}, UefError::chunkHeaderCut,
       "UEF chunk 1 at offset 0xC is cut short in its header"},
      {"a body one byte short", header + test_support::uefChunkClaiming(0x0110, 3, {1, 0}),
       UefError::chunkBodyCut, "UEF chunk 1 (0x0110) at offset 0xC runs past the end of the data"},
      {"an unknown chunk past the end",
       header + test_support::uefChunkClaiming(0x1234, 0xFFFFFFFF, {}), UefError::chunkBodyCut,
       "UEF chunk 1 (0x1234) at offset 0xC runs past the end of the data"},
      {"a million chunks and one", test_support::gzipped(manyChunks), UefError::tooManyChunks,
       "UEF chunk 1000001 (0x0000) at offset " + Tape_ns::hexNumber(20 + 6 * 999999) +
           " makes the file hold more than 1000000 chunks"},
      {"a carrier of 3 bytes", uefFile({uefChunk(0x0110, {1, 0, 0})}), UefError::wrongLength,
       "UEF chunk 1 (0x0110) at offset 0xC has a body of 3 bytes, not 2"},
      {"a float gap of 2 bytes", uefFile({uefCarrier(1), uefChunk(0x0116, {1, 0})}),
       UefError::wrongLength, "UEF chunk 2 (0x0116) at offset 0x14 has a body of 2 bytes, not 4"},
      {"data of no byte", uefFile({uefChunk(0x0100, {})}), UefError::wrongLength,
       "UEF chunk 1 (0x0100) at offset 0xC has a body of 0 bytes, fewer than 1"},
      {"defined-format data of 2 bytes", uefFile({uefChunk(0x0104, {8, 'N'})}),
       UefError::wrongLength,
       "UEF chunk 1 (0x0104) at offset 0xC has a body of 2 bytes, fewer than 3"},
      {"security cycles of one byte too many", uefFile({uefSecurityCycles(8, 'W', 'W', {1, 2})}),
       UefError::wrongLength,
       "UEF chunk 1 (0x0114) at offset 0xC has a body of 7 bytes, not 6 for 8 cycles"},
      {"security cycles of one byte too few", uefFile({uefSecurityCycles(9, 'W', 'W', {1})}),
       UefError::wrongLength,
       "UEF chunk 1 (0x0114) at offset 0xC has a body of 6 bytes, not 7 for 9 cycles"},
      {"security cycles without their letters", uefFile({uefChunk(0x0114, {1, 0, 0, 'W'})}),
       UefError::wrongLength,
       "UEF chunk 1 (0x0114) at offset 0xC has a body of 4 bytes, fewer than 5"},
      {"multiplexed data", uefFile({uefChunk(0x0101, {1})}), UefError::multiplexed,
       "UEF chunk 1 (0x0101) at offset 0xC holds multiplexed data, which is not played"},
      {"multiplexed bits", uefFile({uefCarrier(1), uefChunk(0x0103, {})}), UefError::multiplexed,
       "UEF chunk 2 (0x0103) at offset 0x14 holds multiplexed data, which is not played"},
      {"16 unused bits", uefFile({uefRawBits(16, {0xFF, 0xFF, 0xFF})}), UefError::unusedBitsTooMany,
       "UEF chunk 1 (0x0102) at offset 0xC counts 16 or more unused bits: 16"},
      {"unused bits but no bits", uefFile({uefRawBits(3, {})}), UefError::unusedBitsPastData,
       "UEF chunk 1 (0x0102) at offset 0xC counts more unused bits than it holds bits"},
      {"6 data bits", uefFile({uefDefinedFormat(6, 'N', 1, {1})}), UefError::dataBits,
       "UEF chunk 1 (0x0104) at offset 0xC has a number of data bits other than 7 or 8: 6"},
      {"a parity of e", uefFile({uefDefinedFormat(8, 'e', 1, {1})}), UefError::parity,
       "UEF chunk 1 (0x0104) at offset 0xC has a parity other than N, E or O: 0x65"},
      {"no stop bit", uefFile({uefDefinedFormat(8, 'N', 0, {1})}), UefError::stopBits,
       "UEF chunk 1 (0x0104) at offset 0xC has a number of stop bits other than 1, 2, -1 or -2: 0"},
      {"-3 stop bits", uefFile({uefDefinedFormat(8, 'N', -3, {1})}), UefError::stopBits,
       "UEF chunk 1 (0x0104) at offset 0xC has a number of stop bits other than 1, 2, -1 or "
       "-2: -3"},
      {"a frequency that rounds to 0", uefFile({uefBaseFrequency(0.49F), uefCarrier(1)}),
       UefError::badFrequency,
       "UEF chunk 1 (0x0113) at offset 0xC sets a base frequency that does not round to 1 to "
       "65535 Hz: 0.49"},
      {"a frequency that rounds to 65536", uefFile({uefBaseFrequency(65535.5F), uefCarrier(1)}),
       UefError::badFrequency,
       "UEF chunk 1 (0x0113) at offset 0xC sets a base frequency that does not round to 1 to "
       "65535 Hz: 65535.5"},
      {"a frequency that is not a number",
       uefFile({uefBaseFrequency(std::numeric_limits<float>::quiet_NaN()), uefCarrier(1)}),
       UefError::badFrequency,
       "UEF chunk 1 (0x0113) at offset 0xC sets a base frequency that does not round to 1 to "
       "65535 Hz: nan"},
      {"security cycles lettered X", uefFile({uefSecurityCycles(8, 'X', 'W', {1})}),
       UefError::securityLetters,
       "UEF chunk 1 (0x0114) at offset 0xC marks its first or last cycle with a letter other "
       "than P or W"},
      {"one security cycle, P at both ends", uefFile({uefSecurityCycles(1, 'P', 'P', {0x80})}),
       UefError::securityHalves,
       "UEF chunk 1 (0x0114) at offset 0xC has one cycle, marked P at both ends"},
      {"a negative gap", uefFile({uefFloatGap(-0.5F)}), UefError::badGap,
       "UEF chunk 1 (0x0116) at offset 0xC has a gap that is negative, not a number or longer "
       "than 36000 s: -0.5"},
      {"a gap over ten hours", uefFile({uefFloatGap(36000.004F)}), UefError::badGap,
       "UEF chunk 1 (0x0116) at offset 0xC has a gap that is negative, not a number or longer "
       "than 36000 s: 36000.004"},
      {"an endless gap", uefFile({uefFloatGap(std::numeric_limits<float>::infinity())}),
       UefError::badGap,
       "UEF chunk 1 (0x0116) at offset 0xC has a gap that is negative, not a number or longer "
       "than 36000 s: inf"},
      {"600 baud", uefFile({uefBaud(600), uefCarrier(1)}), UefError::badBaud,
       "UEF chunk 1 (0x0117) at offset 0xC sets a baud rate other than 300 or 1200: 600"},
      {"three large primes as frequencies", uefFile(tooFast), UefError::clockTooFast,
       "UEF chunk 5 (0x0113) at offset 0x30 sets a base frequency that, with those before it, "
       "needs a clock of more than 1099511627776 ticks per second"},
      {"gaps of ten hours on a clock near 2^40", uefFile(tooLong), UefError::tooLong,
       "UEF chunk " + std::to_string(lastGap) + " (0x0116) at offset " + lastGapOffset +
           " makes the tape too long to time in ticks of its clock"},
      {"a header alone", header, UefError::noSound, "The UEF file has no chunk that makes a sound"},
      {"chunks of no sound",
       uefFile({uefCarrier(0), uefGap(0), uefFloatGap(0.0F), uefText(0, "x")}), UefError::noSound,
       "The UEF file has no chunk that makes a sound"},
  };
  test_support::expectEveryRefusal<UefReadError>(Uef_ns::readUef, rows, Uef_ns::uefErrors);
}

// The long tape of the benchmarks lasts the seconds asked for, and a few
// more at most (its last file ends); its blocks carry the cassette filing
// system's CRC (CRC-16 of polynomial 0x1021 from 0: 0x31C3 for "123456789").
TEST(UefReader, TheLongTapeLastsAsLongAsAsked) {
  // Built with an empty name and the nine digits as data, the usual check input for a CRC, so that
  // the block's data CRC can be compared with a known value.
  const Bytes block = test_support::acornBlock("", 0, test_support::bytesOf("123456789"), true);
  // The block ends with the CRC of its data, high byte first, so 0x31C3 is stored as 0x31 and then
  // 0xC3.
  EXPECT_EQ(Bytes(block.end() - 2, block.end()), (Bytes{0x31, 0xC3}));
  constexpr std::uint64_t seconds = 120;
  Tape_ns::PulseRenderer renderer(cdRate, std::numeric_limits<std::uint64_t>::max());
  Uef_ns::readUef(test_support::longUefTape(seconds), renderer);
  renderer.finish();
  // The two bounds below multiply seconds by 4800, so they hold only while the tape stays on the
  // clock of the default 1200 Hz; this check comes first to establish that.
  EXPECT_EQ(renderer.clock(), 4800U);
  EXPECT_GE(renderer.time(), seconds * 4800);
  // A file of 32 blocks: 5 s of lead, 31 tones of 0.625 s, 32 blocks of
  // 284 bytes at 120 bytes a second, a gap of 1 s.
  EXPECT_LT(renderer.time(), (seconds + 102) * 4800);
}

// The bound of an inflation is 64 MiB exactly: a stream of that many bytes
// is read.
TEST(UefReader, AGzipStreamOf64MiBIsRead) {
  constexpr std::uint32_t largest = 64U * 1024 * 1024;
  const Bytes start = uefFile({uefCarrier(1)});
  // What remains of the 64 MiB after the header and carrier, 20 bytes, and the 6 bytes of the next
  // chunk's own header. One byte more and the stream would inflate past the limit and be refused.
  const std::uint32_t padding = largest - static_cast<std::uint32_t>(start.size()) - 6;
  // The inlay chunk is written as a header alone that claims padding bytes, and the zeros that
  // follow in the stream are its body. The two numbers must be equal: a larger claim would run
  // past the end of the data, and a smaller one would leave zeros to be read as further chunks.
  const Bytes file = test_support::gzippedWithZeros(
      start + test_support::uefChunkClaiming(0x0003, padding, {}), padding);
  const UefRecorder recorder = readUef(file);
  // The inlay chunk makes no sound but is still announced at offset 20, which shows that the
  // reader got past the carrier and accepted a body reaching exactly to the end.
  EXPECT_EQ(recorder.lines(),
            (Lines{"[1 Carrier tone (0x0110) @12]", "1x2 L end", "[2 Inlay scan (0x0003) @20]"}));
}

} // namespace
