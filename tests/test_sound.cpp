// The device base and the file holders: defaults, progress rounding, the
// stream-flag rules and the sample coding.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sound/Raw_file_handler.h"
#include "sound/Sound_device_base.h"
#include "tests/support/Test_support.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;
using TypeConversion_ns::Conversions2sComplement;

// The smallest concrete device: only the pure operations, so every other
// call reaches the defaults of SoundBase.
class BareDevice : public SoundBase {
public:
  // These two exist only to make the class concrete; no test here calls them, so their answers
  // prove nothing about SoundBase.
  void openInputFile(const std::string&) override {}
  bool closeFiles() override { return false; }
};

// ---------------------------------------------------------------- SoundBase

TEST(SoundBaseTest, NewDeviceHasEveryFieldAtItsStart) {
  BareDevice device;
  EXPECT_EQ(device.sampleRate, 0);
  EXPECT_EQ(device.totalCount, 0);
  EXPECT_EQ(device.position, 0U);
  EXPECT_FALSE(device.endReached());
}

TEST(SoundBaseTest, DefaultsAnswerWithoutEffect) {
  BareDevice device;
  // Three different values, none of them zero, so a default that reset or mixed up a field would
  // show in the checks below.
  device.sampleRate = 1;
  device.totalCount = 2;
  device.position = 3;
  device.resetReadState();
  device.rewind();
  device.openOutputFile("/nonexistent/never-created.wav");
  device.writeHeader(44100, 10);
  device.writeHeaderFromInput();
  device.writeSample(5);
  device.writeSineSample(0.5, 0.0, 1);
  EXPECT_EQ(device.readSample(), 0);
  EXPECT_EQ(device.readPulse(), 0U);
  EXPECT_FALSE(device.atDataEnd());
  EXPECT_EQ(device.sampleRate, 1);
  EXPECT_EQ(device.totalCount, 2);
  EXPECT_EQ(device.position, 3U);
  EXPECT_FALSE(device.endReached());
  // The flag is set by hand because no default sets it; this shows that endReached reports the
  // field and not a constant.
  device.endFlag = true;
  EXPECT_TRUE(device.endReached());
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/never-created.wav"));
}

// The result is 100 * position / totalCount with halves going up: 1 of 8 is 12.5 and gives 13, 5
// of 1000 is 0.5 and gives 1. Rounding halves to the even number would give 12 and 0, so these two
// rows tell the rules apart.
TEST(SoundBaseTest, PercentProcessedRoundsHalvesUp) {
  struct Case {
    std::uint32_t position;
    std::int32_t totalCount;
    std::int32_t expected;
  };
  // One more than a signed 32-bit number holds. Read as signed, the position would turn the
  // percentage negative, and multiplied by 100 in 32 bits it would wrap to 0; the right answer is
  // 100.
  constexpr std::uint32_t kBeyondSigned = 2147483648U;
  constexpr std::int32_t kLargestTotal = std::numeric_limits<std::int32_t>::max();
  const std::array cases{
      Case{0, 8, 0},
      Case{8, 8, 100},
      Case{1, 8, 13},
      Case{3, 8, 38},
      Case{1, 3, 33},
      Case{2, 3, 67},
      Case{4, 1000, 0},
      Case{5, 1000, 1},
      Case{994, 1000, 99},
      Case{995, 1000, 100},
      Case{kBeyondSigned, kLargestTotal, 100},
      // Nothing to process counts as all of it processed.
      Case{0, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.totalCount));
    BareDevice device;
    device.position = c.position;
    device.totalCount = c.totalCount;
    EXPECT_EQ(device.percentProcessed(), c.expected);
  }
}

// 4294967295 of 1 is 429496729500 percent, far beyond 32 bits, and a total of -1 gives the same
// size below zero. The limit has to be applied before the conversion, as converting a
// floating-point value that doesn't fit an integer is undefined in C++.
TEST(SoundBaseTest, PercentProcessedClampsWhatTheResultCannotHold) {
  BareDevice device;
  device.position = std::numeric_limits<std::uint32_t>::max();
  device.totalCount = 1;
  EXPECT_EQ(device.percentProcessed(), std::numeric_limits<std::int32_t>::max());
  device.totalCount = -1;
  EXPECT_EQ(device.percentProcessed(), std::numeric_limits<std::int32_t>::min());
}

// ---------------------------------------------------------------- conversion

TEST(ConversionTest, CornerValuesBothWays) {
  struct Case {
    std::uint8_t byte;
    std::int8_t sample;
  };
  // The coding shifts by 128: byte 0x7F is 127 - 128 = -1 and 0x80 is 0, the silent middle. The
  // cases are both ends of the range and the two sides of that middle.
  const std::array cases{Case{0x00, -128}, Case{0x7F, -1}, Case{0x80, 0}, Case{0xFF, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte));
    EXPECT_EQ(Conversions2sComplement::toSigned(c.byte), c.sample);
    EXPECT_EQ(Conversions2sComplement::toUnsigned(c.sample), c.byte);
  }
}

// ---------------------------------------------------------------- input holder

class InputHolderTest : public ::testing::Test {
protected:
  // Opens holder on a new file holding bytes.
  void openWith(const Bytes& bytes) { holder.open(dir.write("input.bin", bytes)); }

  // Declared before the holder on purpose of order: members are destroyed in reverse, so the file
  // is closed before its folder's object goes.
  TempDir dir;
  SoundInputFile holder;
};

// The low byte comes first, so 0x34, 0x12 reads as 0x1234. Reading the last byte raises no error
// yet; only the read after it finds the end, and it sets the end and failure flags together. Bytes
// come back as 0 to 255, so -1 can't be mistaken for data.
TEST_F(InputHolderTest, ThreeByteFileReadsThenMeetsItsEnd) {
  openWith({0x34, 0x12, 0x7F});
  EXPECT_EQ(holder.readUInt16(), 0x1234);
  EXPECT_EQ(holder.readByte(), 127);
  EXPECT_FALSE(holder.failed());
  EXPECT_EQ(holder.readByte(), -1);
  EXPECT_TRUE(holder.atEndOfFile());
  EXPECT_TRUE(holder.failed());
  EXPECT_FALSE(holder.isBad());
}

TEST_F(InputHolderTest, ThirtyTwoBitNumbersAreTwoWordsLowFirst) {
  struct Case {
    Bytes bytes;
    std::uint16_t low;
    std::uint16_t high;
    std::uint32_t value;
  };
  const std::array cases{Case{{0x44, 0xAC, 0x00, 0x00}, 44100, 0, 44100},
                         Case{{0x00, 0x00, 0x01, 0x00}, 0, 1, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A new holder for each case starts with clear flags, and it closes the file before the next
    // case writes the same name again.
    SoundInputFile fresh;
    fresh.open(dir.write("number.bin", c.bytes));
    // Two statements, because C++ doesn't fix which operand of a + is evaluated first, and the low
    // word must be read first. For 0x44, 0xAC, 0, 0 that gives 0xAC44 = 44100 and 0.
    const std::uint16_t low = fresh.readUInt16();
    const std::uint16_t high = fresh.readUInt16();
    EXPECT_FALSE(fresh.failed());
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(low + 65536U * high, c.value);
  }
}

// A caller that asks for 22 bytes and gets 10 keeps those 10: the count tells how much of the
// buffer is valid, while the flags tell that the file ran out.
TEST_F(InputHolderTest, ShortBlockReadReturnsWhatThereWasAndFails) {
  const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  openWith(ten);
  std::array<std::uint8_t, 22> buffer{};
  EXPECT_EQ(holder.readBlock(buffer.data(), 22), 10);
  EXPECT_TRUE(holder.atEndOfFile());
  EXPECT_TRUE(holder.failed());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), ten);
}

// Skipping 5 of 3 bytes stops at 3 and isn't a failure in itself. The next read starts with the
// end flag set, so it fails, and from then on tell gives -1 as well.
TEST_F(InputHolderTest, SkipPastTheEndSetsOnlyTheEndFlag) {
  openWith({1, 2, 3});
  holder.skipBytes(5);
  EXPECT_TRUE(holder.atEndOfFile());
  EXPECT_FALSE(holder.failed());
  EXPECT_EQ(holder.tell(), 3) << "the end-of-file flag alone does not stop tell";
  EXPECT_EQ(holder.readByte(), -1);
  EXPECT_TRUE(holder.failed());
  EXPECT_EQ(holder.tell(), -1);
}

TEST_F(InputHolderTest, SeekAfterTheEndNeedsClearState) {
  openWith({0xAB, 0xCD});
  // The skip lands just behind the last byte; the read after it fails and leaves the position at
  // 2, which tell shows once the flags are cleared.
  holder.skipBytes(2);
  holder.readByte();
  holder.seekTo(0);
  EXPECT_EQ(holder.readByte(), -1) << "a seek in error must not move";
  holder.clearState();
  EXPECT_EQ(holder.tell(), 2);
  holder.seekTo(0);
  EXPECT_EQ(holder.readByte(), 0xAB);
}

// Seek to the end, then tell, is how to get a file's length; it leaves no failure behind.
TEST_F(InputHolderTest, SeekToEndThenTellGivesTheLength) {
  openWith(Bytes(1000, 0x55));
  holder.seekToEnd();
  EXPECT_EQ(holder.tell(), 1000);
  EXPECT_FALSE(holder.failed());
}

// A seek doesn't compare its target with the file's length, so position 10 in a 3-byte file is
// accepted, and code that trusts a stored offset learns of it only from the next read.
TEST_F(InputHolderTest, MovingBeyondTheEndIsNoErrorUntilTheNextRead) {
  openWith({1, 2, 3});
  holder.seekTo(10);
  EXPECT_FALSE(holder.failed());
  EXPECT_EQ(holder.tell(), 10);
  EXPECT_EQ(holder.readByte(), -1);
  EXPECT_TRUE(holder.atEndOfFile());
}

// The position goes 0, 1 after the read, 3 after the seek, 4 after reading 13, then back to 2, and
// 3 after reading 12. Ten back from there would be -7, which is refused.
TEST_F(InputHolderTest, SeekByMovesFromWhereTheReadStandsAndNotBeforeTheStart) {
  openWith({10, 11, 12, 13});
  holder.readByte();
  holder.seekBy(2);
  EXPECT_EQ(holder.readByte(), 13);
  holder.seekBy(-2);
  EXPECT_EQ(holder.readByte(), 12);
  holder.seekBy(-10);
  EXPECT_TRUE(holder.failed()) << "a position before the start is refused";
}

// Every read, skip and seek started while a flag is set fails and does
// nothing else: the position stays, the buffer is untouched.
TEST_F(InputHolderTest, EveryOperationFailsWhileAnyFlagIsSet) {
  struct Case {
    const char* name;
    std::function<void(SoundInputFile&)> operation;
  };
  std::array<std::uint8_t, 4> buffer{};
  // The targets are chosen to differ from position 1, so an operation that did move would be seen.
  // The readUInt16 row checks no value: its failure shows in failed().
  const std::array cases{
      Case{"readByte", [](SoundInputFile& h) { EXPECT_EQ(h.readByte(), -1); }},
      Case{"readUInt16", [](SoundInputFile& h) { h.readUInt16(); }},
      Case{"readBlock",
           [&buffer](SoundInputFile& h) { EXPECT_EQ(h.readBlock(buffer.data(), 4), 0); }},
      Case{"skipBytes", [](SoundInputFile& h) { h.skipBytes(2); }},
      Case{"seekTo", [](SoundInputFile& h) { h.seekTo(3); }},
      Case{"seekBy", [](SoundInputFile& h) { h.seekBy(2); }},
      Case{"seekToEnd", [](SoundInputFile& h) { h.seekToEnd(); }},
  };
  // The end flag alone is the hard case: a standard stream's seekg clears it first and then moves,
  // so the holder has to refuse by itself.
  const std::array flags{std::ios::eofbit, std::ios::failbit, std::ios::badbit};
  for (const Case& c : cases) {
    for (const auto flag : flags) {
      SCOPED_TRACE(std::string(c.name) + " with flag " + std::to_string(flag));
      SoundInputFile fresh;
      fresh.open(dir.write("ruled.bin", {1, 2, 3, 4, 5, 6}));
      // Moves the read position to 1, so that both a jump back to the start and a move forward can
      // be told from staying.
      fresh.readByte();
      fresh.fileStream.setstate(flag);
      // A marker that isn't in the file: if readBlock stored even one byte, buffer[0] would
      // change.
      buffer.fill(0xEE);
      c.operation(fresh);
      EXPECT_TRUE(fresh.failed());
      EXPECT_EQ(buffer[0], 0xEE);
      fresh.clearState();
      EXPECT_EQ(fresh.tell(), 1) << "the operation moved the read position";
      EXPECT_EQ(fresh.readByte(), 2);
    }
  }
}

TEST_F(InputHolderTest, FailedOpenThrowsTheNameAndKeepsTheFailureUntilCleared) {
  // The folder "tapes" is never made, so the open fails in the system; the message is the name as
  // given, with the system's reason after it.
  const std::string missing = dir.file("tapes/game.csw");
  EXPECT_THROW_CODE(holder.open(missing), SoundFileError::couldNotOpen,
                    missing + " (No such file or directory)");
  EXPECT_FALSE(holder.isOpen());
  EXPECT_TRUE(holder.failed());

  // A successful open keeps the flags as they were: the first read fails.
  holder.open(dir.write("real.bin", {7}));
  EXPECT_TRUE(holder.isOpen());
  // The file holds a byte, yet the read fails on the flags left by the failed open. A standard
  // file stream clears its flags in a successful open; this holder doesn't, so clearState must
  // come before a holder is used again.
  EXPECT_EQ(holder.readByte(), -1);
  // Closing succeeds although the failure flag is still set, and it has to: a stream that is
  // already open can't be opened again.
  ASSERT_TRUE(holder.close());

  holder.clearState();
  holder.open(dir.file("real.bin"));
  EXPECT_EQ(holder.readByte(), 7);
}

// The result of close speaks only of the close itself, so it is true after a failed read. Closing
// again is a failure of its own, which is why the flags are cleared in between.
TEST_F(InputHolderTest, CloseKeepsTheFlagsAndFailsOnAClosedHolder) {
  openWith({1});
  holder.readByte();
  holder.readByte();
  EXPECT_TRUE(holder.close());
  EXPECT_FALSE(holder.isOpen());
  EXPECT_TRUE(holder.atEndOfFile());
  EXPECT_TRUE(holder.failed());
  holder.clearState();
  EXPECT_FALSE(holder.close());
  EXPECT_TRUE(holder.failed());
}

TEST_F(InputHolderTest, ReadingAClosedHolderFails) {
  // The holder was never opened. The flags are cleared after each step, so each call has to fail
  // for this reason and not because of the one before.
  EXPECT_EQ(holder.readByte(), -1);
  EXPECT_TRUE(holder.failed());
  holder.clearState();
  holder.seekTo(0);
  EXPECT_TRUE(holder.failed());
  holder.clearState();
  EXPECT_EQ(holder.tell(), -1);
}

// ---------------------------------------------------------------- output holder

class OutputHolderTest : public ::testing::Test {
protected:
  TempDir dir;
  SoundOutputFile holder;
};

// The old 100 bytes are gone as soon as the open returns, before anything is written. The three
// ways of writing share one stream, so their bytes land in the order of the calls.
TEST_F(OutputHolderTest, OpenEmptiesAnExistingFileAndCloseWritesItOut) {
  const std::string path = dir.write("out.wav", Bytes(100, 0x11));
  ASSERT_TRUE(holder.open(path));
  EXPECT_TRUE(test_support::readBytes(path).empty());
  holder.writeByte(0x01);
  holder.putByte(0x02);
  const std::array<std::uint8_t, 2> block{0x03, 0x04};
  holder.writeBlock(block.data(), 2);
  EXPECT_FALSE(holder.failed());
  EXPECT_TRUE(holder.close());
  EXPECT_FALSE(holder.isOpen());
  EXPECT_EQ(test_support::readBytes(path), (Bytes{0x01, 0x02, 0x03, 0x04}));
}

// Unlike the input holder, which throws, this one reports a failed open by its result, so a caller
// has to check it.
TEST_F(OutputHolderTest, OpenInAMissingFolderFailsWithoutThrowing) {
  EXPECT_FALSE(holder.open(dir.file("missing/out.wav")));
  EXPECT_FALSE(holder.isOpen());
  EXPECT_TRUE(holder.failed());
}

TEST_F(OutputHolderTest, WriteByteOnAClosedHolderThrowsUntilClearState) {
  EXPECT_THROW_CODE(holder.writeByte(0x80), SoundFileError::fileWritingError);
  EXPECT_THROW_CODE(holder.writeByte(0x80), SoundFileError::fileWritingError);
  const std::string path = dir.file("later.wav");
  ASSERT_TRUE(holder.open(path));
  // The open succeeded, but the flag from the writes on the closed holder is still set and goes on
  // refusing bytes. Only after clearState does one get through, so the file holds 0x42 alone.
  EXPECT_THROW_CODE(holder.writeByte(0x80), SoundFileError::fileWritingError);
  holder.clearState();
  holder.writeByte(0x42);
  EXPECT_TRUE(holder.close());
  EXPECT_EQ(test_support::readBytes(path), (Bytes{0x42}));
}

TEST_F(OutputHolderTest, WritesWhileFlaggedWriteNothing) {
  const std::string path = dir.file("flagged.wav");
  ASSERT_TRUE(holder.open(path));
  holder.putByte(0x01);
  holder.fileStream.setstate(std::ios::eofbit);
  // putByte drops the byte without throwing, where writeByte would throw; the only sign is the
  // flag.
  holder.putByte(0x02);
  EXPECT_TRUE(holder.failed()) << "a write while flagged sets the hard-error flag";
  holder.clearState();
  holder.fileStream.setstate(std::ios::failbit);
  const std::array<std::uint8_t, 1> block{0x03};
  holder.writeBlock(block.data(), 1);
  EXPECT_TRUE(holder.fileStream.bad());
  holder.clearState();
  EXPECT_TRUE(holder.close());
  // 0x01 was accepted before any flag was set and still reaches the file; 0x02 and 0x03 were
  // refused and aren't made up for after clearState.
  EXPECT_EQ(test_support::readBytes(path), (Bytes{0x01}));
}

// A device that refuses every byte: the failure shows once the buffer has to
// go to the file, at the latest when closing.
TEST_F(OutputHolderTest, AFullDeviceFailsTheWriteOrTheClose) {
  const std::string full = test_support::fullDevice();
  if (full.empty()) {
    GTEST_SKIP() << "no full device here";
  }
  ASSERT_TRUE(holder.open(full));
  holder.writeByte(0x80);
  // One byte fits in the stream's buffer, so writeByte had nothing to report; the loss shows only
  // here. Code that ignores the result of close can lose the end of a file unnoticed.
  EXPECT_FALSE(holder.close());
  EXPECT_TRUE(holder.failed());

  SoundOutputFile blockHolder;
  ASSERT_TRUE(blockHolder.open(full));
  // 1048576 bytes are more than the stream will hold back, so the block has to go to the device
  // during the call, and the failure shows without a close.
  const Bytes large(1 << 20, 0x80);
  blockHolder.writeBlock(large.data(), static_cast<std::int32_t>(large.size()));
  EXPECT_TRUE(blockHolder.failed());

  SoundOutputFile byteHolder;
  ASSERT_TRUE(byteHolder.open(full));
  bool thrown = false;
  // Which byte throws depends on the size of the stream's buffer, so the loop fixes no number: it
  // stops at the first throw, and a megabyte is its limit.
  for (int i = 0; i < (1 << 20) && !thrown; ++i) {
    try {
      byteHolder.writeByte(0x80);
    } catch (const SoundError& error) {
      EXPECT_TRUE(test_support::hasCode(error, SoundFileError::fileWritingError)) << error.what();
      EXPECT_STREQ(error.what(), "File writing error (No space left on device)");
      thrown = true;
    }
  }
  EXPECT_TRUE(thrown) << "writing a megabyte to a full device never failed";
}

} // namespace
