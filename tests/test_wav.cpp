// The WAV device: the header and samples it writes, the header it copies from
// an input, the files it accepts and refuses, and reading samples back.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "sound/Pending_output.h"
#include "sound/Sound_error.h"
#include "tests/support/Test_support.h"
#include "tests/support/Wav_builder.h"
#include "wav/Wave_file_handler.h"

namespace {

using test_support::Bytes;
using test_support::bytesOf;
using test_support::chunk;
using test_support::claimingChunk;
using test_support::fmtBody;
using test_support::fmtChunk;
using test_support::le16;
using test_support::le32;
using test_support::readBytes;
using test_support::riffFile;
using test_support::TempDir;
using test_support::writtenHeader;
using test_support::operator+;

// ---------------------------------------------------------------- builders

// count bytes that differ from their neighbours and across 1000-byte blocks.
Bytes pattern(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i % 251);
  }
  return bytes;
}

// Writes a file of the given samples with writeHeader and writeSample.
void writeWav(const std::string& path, std::int32_t rate, const std::vector<std::int8_t>& samples) {
  WAVSound device;
  device.openOutputFile(path);
  device.writeHeader(rate, static_cast<std::int32_t>(samples.size()));
  for (const std::int8_t sample : samples) {
    device.writeSample(sample);
  }
  ASSERT_FALSE(device.finishOutput());
}

// The files that a full device stands behind: the device itself and a link
// to it, both refusing every byte that reaches them; none on Windows.
std::vector<std::string> fullDevices([[maybe_unused]] const TempDir& dir) {
#ifdef _WIN32
  // Windows has no full device. Wine's view of the host's one is no stand-in
  // here: Wine tells no kind for it, so the device would put a file in its
  // place.
  return {};
#else
  const std::string full = test_support::fullDevice();
  if (full.empty()) {
    return {};
  }
  const std::string link = dir.file("full.wav");
  std::filesystem::create_symlink(full, link);
  return {full, link};
#endif
}

// ---------------------------------------------------------------- writer

TEST(WavWriterTest, HeaderOf44100HzAndNoSamplesIsExactlyThese44Bytes) {
  TempDir dir;
  const std::string path = dir.file("empty.wav");
  WAVSound device;
  device.openOutputFile(path);
  device.writeHeader(44100, 0);
  EXPECT_FALSE(device.finishOutput());
  const Bytes expected =
      bytesOf("RIFF") + Bytes{0x24, 0, 0, 0} + bytesOf("WAVEfmt ") +
      Bytes{0x10, 0, 0, 0, 0x01, 0, 0x01, 0, 0x44, 0xAC, 0, 0, 0x44, 0xAC, 0, 0, 0x01, 0, 0x08, 0} +
      bytesOf("data") + Bytes{0, 0, 0, 0};
  EXPECT_EQ(readBytes(path), expected);
}

TEST(WavWriterTest, ThreeSamplesGiveA47ByteFileWithoutPadByte) {
  TempDir dir;
  const std::string path = dir.file("three.wav");
  writeWav(path, 22050, {-128, 0, 127});
  EXPECT_EQ(readBytes(path), (writtenHeader(22050, 3) + Bytes{0x00, 0x80, 0xFF}));
}

TEST(WavWriterTest, SineSampleTakesTheUpperBranchOnlyAtItsTwoExactPhases) {
  struct Case {
    const char* name;
    double x;
    double phase;
    std::uint8_t polarity;
    std::uint8_t byte;
  };
  constexpr double upperOfOne = -1.5707963267949;
  constexpr double upperOfZero = -4.71238898038469;
  const std::array cases{
      Case{"peak of the upper half-wave", 0.0, upperOfOne, 1, 0xFF},
      Case{"upper, x 0.5", 0.5, upperOfOne, 1, 0xEE},
      Case{"same phase, other polarity: lower", 0.5, upperOfOne, 0, 0x11},
      Case{"phase 0 is lower: zero line", 0.0, 0.0, 1, 0x7F},
      Case{"phase 0 is lower: trough", 1.0, 0.0, 0, 0x00},
      // The double nearest to -pi/2 is not the literal: lower branch.
      Case{"nearest double to -pi/2", 0.0, -std::numbers::pi / 2, 1, 0x00},
      Case{"upper of polarity 0", 0.0, upperOfZero, 0, 0xFF},
      Case{"upper of polarity 0, x 0.25", 0.25, upperOfZero, 0, 0xFB},
      Case{"polarity 1 at that phase is lower", 0.0, upperOfZero, 1, 0x00},
      // Out of the range of asin: x counts as the nearest end of [-1, 1].
      Case{"x above 1 is 1", 2.0, 0.0, 0, 0x00},
      // No sine at all: drawn as the zero line of the lower branch.
      Case{"phase not a number", 0.0, std::nan(""), 1, 0x7F},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("sine.raw");
    WAVSound device;
    device.openOutputFile(path);
    device.writeSineSample(c.x, c.phase, c.polarity);
    ASSERT_FALSE(device.finishOutput());
    EXPECT_EQ(readBytes(path), (Bytes{c.byte}));
  }
}

TEST(WavWriterTest, OpenRefusalsLeaveTheDeviceUsable) {
  TempDir dir;
  const std::string path = dir.file("first.wav");
  WAVSound device;
  device.openOutputFile(path);
  device.writeHeader(8000, 0);
  EXPECT_THROW_CODE(device.openOutputFile(dir.file("second.wav")), WavError::outputAlreadyOpen);
  EXPECT_FALSE(std::filesystem::exists(dir.file("second.wav")));
  EXPECT_FALSE(device.finishOutput());
  EXPECT_EQ(readBytes(path), writtenHeader(8000, 0)) << "the open file was disturbed";
  EXPECT_FALSE(device.closeFiles()) << "a second close has nothing to close";

  EXPECT_THROW_CODE(device.openOutputFile(dir.file("missing/out.wav")), WavError::outputNotOpened,
                    " (" + dir.file("missing/out.wav") + ": No such file or directory)");
  EXPECT_THROW_CODE(device.writeSample(0), SoundFileError::fileWritingError);
  EXPECT_FALSE(device.closeFiles());
  device.openOutputFile(path);
  device.writeSample(1);
  EXPECT_FALSE(device.finishOutput());
  EXPECT_EQ(readBytes(path), (Bytes{0x81}));
}

TEST(WavWriterTest, NewDeviceHasNothingOpenAndRefusesEveryWrite) {
  WAVSound device;
  EXPECT_EQ(device.sampleRate, 0);
  EXPECT_EQ(device.totalCount, 0);
  EXPECT_EQ(device.position, 0U);
  EXPECT_EQ(device.dataStart, 0);
  EXPECT_EQ(device.dataEnd, 0);
  EXPECT_FALSE(device.endReached());
  EXPECT_FALSE(device.inputFile.isOpen() || device.outputFile.isOpen());
  EXPECT_THROW_CODE(device.writeSample(0), SoundFileError::fileWritingError);
  EXPECT_FALSE(device.closeFiles());
  EXPECT_THROW_CODE(device.writeHeader(44100, 0), SoundFileError::fileWritingError);
  EXPECT_FALSE(device.closeFiles());
  EXPECT_THROW_CODE(device.writeSineSample(0.0, 0.0, 0), SoundFileError::fileWritingError);
}

// A full device takes bytes into the stream's buffer and fails once the
// buffer has to go to it: at a later writeSample, or at the latest when
// closing.
TEST(WavWriterTest, FullDeviceFailsAWriteOrTheClose) {
  TempDir dir;
  const std::vector<std::string> devices = fullDevices(dir);
  if (devices.empty()) {
    GTEST_SKIP() << "no full device here";
  }
  for (const std::string& full : devices) {
    SCOPED_TRACE(full);
    WAVSound shortFile;
    shortFile.openOutputFile(full);
    shortFile.writeHeader(22050, 3);
    shortFile.writeSample(0);
    EXPECT_TRUE(shortFile.closeFiles()) << "the failing close was not reported";
    EXPECT_FALSE(shortFile.closeFiles());

    WAVSound longFile;
    longFile.openOutputFile(full);
    longFile.writeHeader(22050, 1 << 20);
    bool thrown = false;
    for (int i = 0; i < (1 << 20) && !thrown; ++i) {
      try {
        longFile.writeSample(0);
      } catch (const SoundError& error) {
        EXPECT_TRUE(test_support::hasCode(error, SoundFileError::fileWritingError)) << error.what();
        EXPECT_EQ(error.what(), "File writing error (" + full + ": No space left on device)");
        thrown = true;
      }
    }
    EXPECT_TRUE(thrown) << "a megabyte of samples never failed";
    longFile.closeFiles();

    // Without a buffer the header's first group already fails.
    WAVSound unbuffered;
    unbuffered.outputFile.fileStream.rdbuf()->pubsetbuf(nullptr, 0);
    unbuffered.openOutputFile(full);
    EXPECT_THROW_CODE(unbuffered.writeHeader(22050, 3), SoundFileError::fileWritingError,
                      " (" + full + ": No space left on device)");
    unbuffered.closeFiles();
  }
}

// ---------------------------------------------------------------- replacing a file

// An output takes the named file's place only when finishOutput puts it
// there: every other end of it leaves the file as it was and no other file
// behind.
TEST(WavReplacementTest, AnUnfinishedOutputLeavesTheNamedFileAsItWas) {
  const Bytes earlier = pattern(60);
  struct Case {
    const char* name;
    bool fileBefore; // a file of the name is there before
    std::function<void(WAVSound&)> end;
  };
  const std::array cases{
      Case{"closeFiles", true, [](WAVSound& device) { EXPECT_FALSE(device.closeFiles()); }},
      Case{"closeFiles, no file before", false,
           [](WAVSound& device) { EXPECT_FALSE(device.closeFiles()); }},
      Case{"the device destroyed", true, [](WAVSound&) {}},
      Case{"a second open refused, then closeFiles", true,
           [](WAVSound& device) {
             EXPECT_THROW(device.openOutputFile("elsewhere.wav"), SoundError);
             device.closeFiles();
           }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("out.wav");
    if (c.fileBefore) {
      dir.write("out.wav", earlier);
    }
    {
      WAVSound device;
      device.openOutputFile(path);
      device.writeHeader(8000, 3);
      device.writeSample(1);
      ASSERT_NE(pending_output::path(), nullptr) << "the temporary file is not told";
      EXPECT_EQ(dir.listing().size(), c.fileBefore ? 2U : 1U) << "no temporary file beside it";
      c.end(device);
    }
    EXPECT_EQ(pending_output::path(), nullptr);
    if (c.fileBefore) {
      EXPECT_EQ(readBytes(path), earlier);
      EXPECT_EQ(dir.listing(), test_support::Listing{"out.wav"});
    } else {
      EXPECT_TRUE(dir.listing().empty());
    }
  }
}

// A link named as the output is replaced by the output; what it points to
// stays as it was. A folder of the name is refused before anything is
// written.
TEST(WavReplacementTest, ALinkIsReplacedAndItsTargetLeftAlone) {
  SKIP_WITHOUT_POSIX("symbolic links, which the C++ library of the Windows build cannot make");
  TempDir dir;
  const Bytes target = pattern(10);
  const std::string targetPath = dir.write("target.wav", target);
  std::filesystem::create_symlink(targetPath, dir.file("link.wav"));
  std::filesystem::create_symlink(dir.file("nowhere.wav"), dir.file("dangling.wav"));
  for (const char* name : {"link.wav", "dangling.wav"}) {
    SCOPED_TRACE(name);
    writeWav(dir.file(name), 8000, {5});
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file(name)));
    EXPECT_EQ(readBytes(dir.file(name)), writtenHeader(8000, 1) + Bytes{0x85});
  }
  EXPECT_EQ(readBytes(targetPath), target);
  EXPECT_EQ(dir.listing(), (test_support::Listing{"dangling.wav", "link.wav", "target.wav"}));

  std::filesystem::create_directory(dir.file("folder.wav"));
  WAVSound device;
  EXPECT_THROW_MSG(device.openOutputFile(dir.file("folder.wav")), SoundError,
                   "Could not open output WAV file (" + dir.file("folder.wav") +
                       ": Is a directory)");
  EXPECT_FALSE(device.closeFiles());
  EXPECT_EQ(dir.listing(),
            (test_support::Listing{"dangling.wav", "folder.wav/", "link.wav", "target.wav"}));
}

// A new output gets the permissions a plain create gives under the user's
// file-creation mask; one that replaces a file keeps that file's.
TEST(WavReplacementTest, TheOutputHasThePermissionsOfAPlainCreate) {
#ifdef _WIN32
  SKIP_WITHOUT_POSIX("POSIX file permissions and a file-creation mask");
#else
  namespace fs = std::filesystem;
  struct Case {
    mode_t mask;
    fs::perms expected;
  };
  const std::array cases{
      Case{022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::others_read},
      Case{007, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::group_write},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.mask));
    const mode_t saved = umask(c.mask);
    for (const char* name : {"new.wav", "replaced.wav"}) {
      SCOPED_TRACE(name);
      const bool replacing = std::string(name) == "replaced.wav";
      if (replacing) {
        dir.write(name, {1});
        fs::permissions(dir.file(name), fs::perms::owner_read);
      }
      writeWav(dir.file(name), 8000, {0});
      EXPECT_EQ(fs::status(dir.file(name)).permissions(),
                replacing ? fs::perms::owner_read : c.expected);
      fs::remove(dir.file(name));
    }
    umask(saved);
  }
#endif
}

// A replaced WAV file keeps what the user set on the old one: its
// permission bits and, where the user may set it, its group on POSIX
// systems; its read-only attribute on Windows.
TEST(WavReplacementTest, AReplacedFileKeepsItsPermissions) {
  TempDir dir;
  const std::string wav = dir.file("tape.wav");
  const auto writeEarlier = [&] { dir.write("tape.wav", bytesOf("an earlier WAV file")); };
  const auto replace = [&] {
    writeWav(wav, 8000, {5});
    EXPECT_EQ(readBytes(wav), writtenHeader(8000, 1) + Bytes{0x85});
  };
#ifdef _WIN32
  // The C++ library shows and sets the read-only attribute as the write
  // permissions.
  namespace fs = std::filesystem;
  const auto readOnly = [&] {
    return (fs::status(wav).permissions() & fs::perms::owner_write) == fs::perms::none;
  };
  writeEarlier();
  fs::permissions(wav, fs::perms::all, fs::perm_options::remove);
  fs::permissions(wav, fs::perms::owner_read, fs::perm_options::add);
  ASSERT_TRUE(readOnly());
  replace();
  EXPECT_TRUE(readOnly());
  // Writable again, for the next replacement and the folder's removal.
  fs::permissions(wav, fs::perms::owner_write, fs::perm_options::add);
  replace();
  EXPECT_FALSE(readOnly());
#else
  struct stat status {};
  for (const mode_t mode : {0600U, 0640U, 0444U, 0750U, 02755U}) {
    SCOPED_TRACE(std::to_string(mode));
    writeEarlier();
    ASSERT_EQ(chmod(wav.c_str(), mode), 0);
    replace();
    ASSERT_EQ(stat(wav.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
  // Another group than the one a new file gets: one the user belongs to, or
  // any for the superuser.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(
      std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  const auto other = std::find_if(groups.begin(), groups.end(),
                                  [](gid_t group) { return group != getegid(); });
  if (other == groups.end() && geteuid() != 0) {
    GTEST_SKIP() << "the user belongs to one group only: keeping the group is not tested";
  }
  const gid_t group = other != groups.end() ? *other : getegid() + 1;
  writeEarlier();
  ASSERT_EQ(chown(wav.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(chmod(wav.c_str(), 02640U), 0);
  replace();
  ASSERT_EQ(stat(wav.c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_EQ(status.st_mode & 07777, 02640U) << "the group's set-ID bit stays";
#endif
}

// ---------------------------------------------------------------- header copy

TEST(WavCopyTest, HeaderFromInputLeavesOutTrailingChunks) {
  TempDir dir;
  const Bytes samples = pattern(100);
  const Bytes input =
      riffFile(fmtChunk(11025) + chunk("data", samples) + chunk("junk", pattern(10)));
  ASSERT_EQ(input.size(), 162U);
  const std::string out = dir.file("copy.wav");
  WAVSound device;
  device.openInputFile(dir.write("in.wav", input));
  device.openOutputFile(out);
  device.writeHeaderFromInput();
  EXPECT_EQ(device.inputFile.tell(), 44);
  ASSERT_FALSE(device.finishOutput());
  const Bytes expected = Bytes(input.begin(), input.begin() + 4) + le32(136) +
                         Bytes(input.begin() + 8, input.begin() + 44);
  EXPECT_EQ(readBytes(out), expected);

  // With its samples copied behind it the output is a valid file again.
  device.openInputFile(dir.file("in.wav"));
  device.openOutputFile(out);
  device.writeHeaderFromInput();
  while (!device.atDataEnd()) {
    device.writeSample(device.readSample());
  }
  ASSERT_FALSE(device.finishOutput());
  EXPECT_EQ(readBytes(out), expected + samples);
  device.openInputFile(out);
  EXPECT_EQ(device.totalCount, 100);
  EXPECT_EQ(device.sampleRate, 11025);
}

// Samples beginning beyond offset 32775 lie out of a 16-bit count's reach;
// the copy count is 32 bits wide, so every chunk before them is kept.
TEST(WavCopyTest, HeaderFromInputKeepsLongChunksBeforeTheSamples) {
  TempDir dir;
  const Bytes input = riffFile(fmtChunk() + chunk("LIST", pattern(40000)) + chunk("data", {0x80}));
  const std::string out = dir.file("copy.wav");
  WAVSound device;
  device.openInputFile(dir.write("in.wav", input));
  ASSERT_EQ(device.dataStart, 40052);
  device.openOutputFile(out);
  device.writeHeaderFromInput();
  ASSERT_FALSE(device.finishOutput());
  EXPECT_EQ(readBytes(out), Bytes(input.begin(), input.end() - 1));
}

TEST(WavCopyTest, CopyInputBytesMovesExactlyTheCountInBlocks) {
  TempDir dir;
  const Bytes source = pattern(3000);
  const std::string in = dir.write("in.bin", source);
  for (const std::int32_t count : {0, 1, 999, 1000, 1001, 2500}) {
    SCOPED_TRACE(count);
    const std::string out = dir.file("out.bin");
    WAVSound device;
    device.inputFile.open(in);
    device.openOutputFile(out);
    device.copyInputBytes(count);
    EXPECT_EQ(device.inputFile.tell(), count);
    ASSERT_FALSE(device.finishOutput());
    EXPECT_EQ(readBytes(out), Bytes(source.begin(), source.begin() + count));
  }
}

// The input shrinks on disk after it was opened: the copy runs out of bytes.
TEST(WavCopyTest, InputCutAfterOpeningFailsTheCopy) {
  TempDir dir;
  const Bytes input = riffFile(fmtChunk() + chunk("data", pattern(10)));
  for (const std::uintmax_t cutTo : {2U, 6U, 30U}) {
    SCOPED_TRACE(cutTo);
    const std::string in = dir.write("in.wav", input);
    WAVSound device;
    device.openInputFile(in);
    std::filesystem::resize_file(in, cutTo);
    device.openOutputFile(dir.file("out.wav"));
    EXPECT_THROW_CODE(device.writeHeaderFromInput(), SoundFileError::fileReadingError);
    EXPECT_FALSE(device.closeFiles());
  }
}

TEST(WavCopyTest, FullDeviceFailsTheCopy) {
  TempDir dir;
  const std::vector<std::string> devices = fullDevices(dir);
  if (devices.empty()) {
    GTEST_SKIP() << "no full device here";
  }
  const std::string in =
      dir.write("in.wav", riffFile(fmtChunk() + chunk("LIST", pattern(40000)) + chunk("data", {})));
  for (const std::string& full : devices) {
    SCOPED_TRACE(full);
    WAVSound device;
    device.openInputFile(in);
    device.openOutputFile(full);
    EXPECT_THROW_CODE(device.writeHeaderFromInput(), SoundFileError::fileWritingError,
                      " (" + full + ": No space left on device)");
    device.closeFiles();
  }
}

// ---------------------------------------------------------------- reader

TEST(WavReaderTest, WrittenFileReadsBackWithProgressAndRewind) {
  TempDir dir;
  const std::string path = dir.file("three.wav");
  writeWav(path, 22050, {-128, 0, 127});
  WAVSound device;
  device.openInputFile(path);
  EXPECT_EQ(device.sampleRate, 22050);
  EXPECT_EQ(device.totalCount, 3);
  EXPECT_EQ(device.dataStart, 44);
  EXPECT_EQ(device.dataEnd, 47);
  EXPECT_EQ(device.percentProcessed(), 0);
  const std::array<std::int8_t, 3> samples{-128, 0, 127};
  const std::array<std::int32_t, 3> percentages{33, 67, 100};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_FALSE(device.atDataEnd());
    EXPECT_EQ(device.readSample(), samples[i]);
    EXPECT_EQ(device.percentProcessed(), percentages[i]);
  }
  EXPECT_TRUE(device.atDataEnd());
  EXPECT_FALSE(device.endReached());
  EXPECT_EQ(device.readSample(), 0);
  EXPECT_TRUE(device.endReached());
  EXPECT_EQ(device.position, 3U);
  EXPECT_FALSE(device.atDataEnd()) << "past the end the position is lost";
  EXPECT_EQ(device.percentProcessed(), 100) << "reading has come to the end";

  device.rewind();
  EXPECT_EQ(device.readSample(), -128);
  EXPECT_EQ(device.position, 1U);
  EXPECT_FALSE(device.endReached());
  EXPECT_EQ(device.readPulse(), 0U);
  EXPECT_FALSE(device.closeFiles());
  EXPECT_EQ(device.position, 0U);
}

TEST(WavReaderTest, AcceptedLayouts) {
  struct Case {
    const char* name;
    Bytes file;
    std::int32_t sampleRate;
    std::int32_t totalCount;
    std::int32_t dataStart;
    std::int32_t dataEnd;
  };
  const Bytes data = chunk("data", {0x00, 0x80, 0xFF});
  const std::array cases{
      Case{"other chunk between fmt and data",
           riffFile(fmtChunk(8000) + chunk("LIST", {1, 2, 3, 4}) + data), 8000, 3, 56, 59},
      Case{"data before fmt", riffFile(data + fmtChunk(8000)), 8000, 3, 20, 23},
      Case{"chunks after data", riffFile(fmtChunk() + data + chunk("cue ", {9})), 22050, 3, 44, 47},
      // Bodies of odd length have no pad byte after them.
      Case{"odd-length chunk, no pad", riffFile(fmtChunk() + chunk("junk", {7}) + data), 22050, 3,
           53, 56},
      Case{"fmt of 18 bytes", riffFile(chunk("fmt ", fmtBody() + Bytes{0xAA, 0xBB}) + data), 22050,
           3, 46, 49},
      Case{"largest sample rate", riffFile(fmtChunk(2147483647) + data), 2147483647, 3, 44, 47},
      // The walk seeks past the end of the file and ends there.
      Case{"largest chunk length after data",
           riffFile(fmtChunk() + data + claimingChunk("junk", 2147483646)), 22050, 3, 44, 47},
      // Its end lies beyond any offset: dataEnd stops at the largest one.
      Case{"largest data length", riffFile(fmtChunk() + claimingChunk("data", 2147483646, {0x80})),
           22050, 2147483646, 44, 2147483647},
      Case{"empty data chunk", riffFile(fmtChunk() + chunk("data", {})), 22050, 0, 44, 44},
      // A "fmt " chunk shorter than its fields: they are read from the bytes
      // after it, and the walk goes on from just past its length field.
      Case{"fmt of length 0 at the end",
           riffFile(data + claimingChunk("fmt ", 0, fmtBody(1, 1, 8000))), 8000, 3, 20, 23},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WAVSound device;
    ASSERT_NO_THROW(device.openInputFile(dir.write("in.wav", c.file)));
    EXPECT_EQ(device.sampleRate, c.sampleRate);
    EXPECT_EQ(device.totalCount, c.totalCount);
    EXPECT_EQ(device.dataStart, c.dataStart);
    EXPECT_EQ(device.dataEnd, c.dataEnd);
    EXPECT_EQ(device.inputFile.tell(), c.dataStart);
    if (c.totalCount != 0) {
      EXPECT_EQ(device.readSample(), c.file[static_cast<std::size_t>(c.dataStart)] - 128);
    }
    EXPECT_FALSE(device.closeFiles());
  }
}

// Every refusal of openInputFile, each with the smallest file that shows it.
TEST(WavReaderTest, EveryRefusalHasItsText) {
  struct Case {
    const char* name;
    Bytes file;
    test_support::ErrorCode code;
  };
  const Bytes data = chunk("data", {0x80});
  const std::array cases{
      Case{"empty file", {}, SoundFileError::fileReadingError},
      Case{"RIFF length cut short", bytesOf("RIFF") + Bytes{4, 0},
           SoundFileError::fileReadingError},
      // The chunk claims 16 bytes, the file ends after 4 of them.
      Case{"fmt fields cut by the end", riffFile(claimingChunk("fmt ", 16, Bytes{1, 0, 1, 0})),
           SoundFileError::fileReadingError},
      Case{"not RIFF", bytesOf("RIFX"), WavError::notAWaveFile},
      Case{"not WAVE", bytesOf("RIFF") + le32(4) + bytesOf("AVI "), WavError::notAWaveFile},
      Case{"file one byte longer than the RIFF length", riffFile(fmtChunk() + data) + Bytes{0},
           WavError::headerLength},
      Case{"file shorter than the RIFF length", bytesOf("RIFF") + le32(5) + bytesOf("WAVE"),
           WavError::headerLength},
      Case{"RIFF length beyond the largest file", bytesOf("RIFF") + le32(2147483640),
           WavError::headerLength},
      // In 32 bits this length plus 8 would wrap around to 0.
      Case{"RIFF length that wraps", bytesOf("RIFF") + le32(0xFFFFFFF8), WavError::headerLength},
      Case{"chunk length 2147483647", riffFile(claimingChunk("junk", 2147483647)),
           WavError::chunkLength},
      Case{"fmt tag 3, nothing after it", riffFile(claimingChunk("fmt ", 16, le16(3))),
           WavError::unsupportedFormat},
      // A "fmt " chunk of length 0 reads the data chunk's header as fields.
      Case{"fmt of length 0 before data", riffFile(claimingChunk("fmt ", 0) + data),
           WavError::unsupportedFormat},
      Case{"three channels", riffFile(chunk("fmt ", fmtBody(1, 3))), WavError::channels},
      Case{"sample rate 2147483648", riffFile(fmtChunk(2147483648U)), WavError::sampleRateTooHigh},
      Case{"24 bits", riffFile(chunk("fmt ", fmtBody(1, 1, 8000, 24))), WavError::sampleBits},
      Case{"two data chunks", riffFile(fmtChunk() + data + data), WavError::secondDataChunk},
      // An empty first data chunk must not let a second one replace it.
      Case{"empty data chunk, then another", riffFile(fmtChunk() + chunk("data", {}) + data),
           WavError::secondDataChunk},
      // The format is judged before the data chunk is missed.
      Case{"stereo, no data chunk", riffFile(fmtChunk(8000, 2)), WavError::stereo},
      Case{"16 bit", riffFile(fmtChunk(8000, 1, 16) + data), WavError::sixteenBit},
      Case{"stereo 16 bit", riffFile(fmtChunk(8000, 2, 16) + data), WavError::stereoSixteenBit},
      // The last "fmt " chunk read decides.
      Case{"stereo fmt after a mono one", riffFile(fmtChunk() + data + fmtChunk(8000, 2)),
           WavError::stereo},
      Case{"no data chunk", riffFile(fmtChunk()), WavError::noDataChunk},
      // A pad byte after an odd body is taken as the next tag's first byte.
      Case{"pad byte after an odd chunk",
           riffFile(fmtChunk() + chunk("junk", {7}) + Bytes{0} + data), WavError::noDataChunk},
      Case{"no fmt chunk", riffFile(data), WavError::noFormatChunk},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WAVSound device;
    EXPECT_THROW_CODE(device.openInputFile(dir.write("bad.wav", c.file)), c.code);
    EXPECT_TRUE(device.inputFile.isOpen()) << "the caller closes a refused file";
    EXPECT_FALSE(device.closeFiles());
  }
}

TEST(WavReaderTest, OpenAndReadRefusalsOfTheDeviceState) {
  TempDir dir;
  const std::string good = dir.write("good.wav", riffFile(fmtChunk() + chunk("data", {0x80})));
  const std::string missing = dir.file("missing.wav");
  WAVSound device;
  EXPECT_THROW_CODE(device.openInputFile(missing), SoundFileError::couldNotOpen,
                    missing + " (No such file or directory)");
  // Until closeFiles clears the failed open, a retry reads nothing.
  EXPECT_THROW_CODE(device.openInputFile(good), SoundFileError::fileReadingError);
  EXPECT_THROW_CODE(device.openInputFile(good), WavError::inputAlreadyOpen);
  EXPECT_FALSE(device.closeFiles());
  device.openInputFile(good);
  // A stream that broke down while reading.
  device.inputFile.fileStream.setstate(std::ios::badbit);
  EXPECT_THROW_CODE(device.readSample(), WavError::sampleReadingError);
  EXPECT_FALSE(device.closeFiles());
}

TEST(WavReaderTest, ReadSampleWithNoInputEndsAtOnce) {
  TempDir dir;
  const std::string missing = dir.file("missing.wav");
  struct Case {
    const char* name;
    bool failOpenFirst;
  };
  for (const Case& c : {Case{"never opened", false}, Case{"after a failed open", true}}) {
    SCOPED_TRACE(c.name);
    WAVSound device;
    if (c.failOpenFirst) {
      EXPECT_THROW(device.openInputFile(missing), SoundError);
    }
    EXPECT_EQ(device.readSample(), 0);
    EXPECT_TRUE(device.endReached());
    EXPECT_EQ(device.position, 0U);
    EXPECT_FALSE(device.atDataEnd());
    EXPECT_EQ(device.percentProcessed(), 100);
  }
}

TEST(WavReaderTest, DataChunkRunningPastTheEndReadsWhatIsThere) {
  TempDir dir;
  WAVSound device;
  device.openInputFile(
      dir.write("cut.wav", riffFile(fmtChunk() + claimingChunk("data", 10, {0xFF, 0x01}))));
  EXPECT_EQ(device.totalCount, 10);
  EXPECT_EQ(device.dataEnd, 54);
  EXPECT_EQ(device.readSample(), 127);
  EXPECT_EQ(device.percentProcessed(), 10);
  EXPECT_EQ(device.readSample(), -127);
  EXPECT_FALSE(device.atDataEnd());
  EXPECT_EQ(device.readSample(), 0);
  EXPECT_TRUE(device.endReached());
  EXPECT_FALSE(device.atDataEnd());
  EXPECT_EQ(device.position, 2U);
}

TEST(WavReaderTest, EmptyDataChunkCountsAsFullyProcessed) {
  TempDir dir;
  WAVSound device;
  device.openInputFile(dir.write("empty.wav", riffFile(fmtChunk() + chunk("data", {}))));
  EXPECT_EQ(device.totalCount, 0);
  EXPECT_TRUE(device.atDataEnd());
  EXPECT_EQ(device.percentProcessed(), 100);
}

// ---------------------------------------------------------------- interoperability

// Runs a shell command; its standard output, without the final line end.
std::string outputOf(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return text;
  }
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
    text += buffer.data();
  }
  pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

TEST(WavInteropTest, SoxReadsTheWrittenFileAsEightBitMono) {
  if (std::system("command -v soxi >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "sox is not installed";
  }
  TempDir dir;
  const std::string path = dir.file("odd.wav");
  std::vector<std::int8_t> samples;
  for (int i = 0; i < 1001; ++i) {
    samples.push_back(static_cast<std::int8_t>(i % 256 - 128));
  }
  writeWav(path, 31250, samples);
  EXPECT_EQ(outputOf("soxi -r '" + path + "'"), "31250");
  EXPECT_EQ(outputOf("soxi -c '" + path + "'"), "1");
  EXPECT_EQ(outputOf("soxi -b '" + path + "'"), "8");
  EXPECT_EQ(outputOf("soxi -s '" + path + "'"), "1001");
  EXPECT_EQ(outputOf("soxi -e '" + path + "'"), "Unsigned Integer PCM");
  const std::string raw = dir.file("samples.raw");
  ASSERT_EQ(std::system(("sox '" + path + "' -t u8 '" + raw + "'").c_str()), 0);
  const Bytes file = readBytes(path);
  EXPECT_EQ(readBytes(raw), Bytes(file.begin() + 44, file.end()));
}

} // namespace
