// The CSW device: header validation, RLE and Z-RLE pulse decoding, the pulse
// total, rewind and the open / close sequences. Every file is built here.

#include <array>
#include <cstdint>
#include <ios>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "csw/Csw_file_handler.h"
#include "csw/Csw_reader.h"
#include "sound/Sound_error.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Csw_decoder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Test_support.h"

namespace {

using test_support::buildCsw;
using test_support::buildCswWithData;
using test_support::Bytes;
using test_support::CswHeader;
using test_support::cswZrle;
using test_support::encodeRle;
using test_support::TempDir;
using test_support::truncated;
using test_support::zlibCompress;
using test_support::operator+;
using Pulses = std::vector<std::uint32_t>;

// The pulses 5, 10000 and 255: RLE bytes 05 00 10 27 00 00 FF.
const Pulses threePulses{5, 10000, 255};
// More calls of readPulse than any file here holds pulses: a reader that
// still returns pulses after this many never ends.
constexpr std::size_t readPulseLimit = 20'000'000;
// zlib level that writes stored (uncompressed) blocks.
constexpr int storedLevel = 0;

// A version 2 header with the given minor version, flags and extension.
CswHeader versionHeader(std::uint8_t minor, std::uint8_t flags, Bytes extension = {}) {
  return CswHeader().withVersion(2, minor).withFlags(flags).withExtension(std::move(extension));
}

// A file of the header alone, the pulse data missing, declaring count pulses.
Bytes headerOnly(CswHeader header, std::uint32_t count = 0) {
  header.totalPulses = count;
  return buildCswWithData(header, {});
}

// Pulses 1..251 in turn: no long pulse, every byte different from its neighbour.
Pulses shortPulses(std::size_t count) {
  constexpr std::uint32_t kCycle = 251;
  Pulses pulses(count);
  for (std::size_t index = 0; index < count; ++index) {
    pulses[index] = static_cast<std::uint32_t>(index % kCycle) + 1;
  }
  return pulses;
}

// Many pseudo-random pulses, one in about 40 long, a few of them 256 and
// 65536 and the largest length.
Pulses mixedPulses(std::size_t count) {
  constexpr std::uint32_t kMultiplier = 1103515245U;
  constexpr std::uint32_t kIncrement = 12345U;
  constexpr unsigned kShift = 8;
  constexpr std::uint32_t kShortRange = 255;
  constexpr std::uint32_t kLongEvery = 40;
  std::uint32_t state = 1;
  Pulses pulses(count);
  for (std::size_t index = 0; index < count; ++index) {
    state = state * kMultiplier + kIncrement;
    const std::uint32_t value = state >> kShift;
    pulses[index] = value % kLongEvery == 0 ? value : value % kShortRange + 1;
  }
  pulses.push_back(256);
  pulses.push_back(65536);
  pulses.push_back(0xFFFFFFFFU);
  pulses.push_back(1);
  return pulses;
}

// Short pulses whose stored zlib stream is exactly size bytes long.
Pulses pulsesForStoredStream(std::size_t size) {
  for (std::size_t count = size; count > 0; --count) {
    const Pulses pulses = shortPulses(count);
    if (zlibCompress(encodeRle(pulses), storedLevel).size() == size) {
      return pulses;
    }
  }
  ADD_FAILURE() << "no stored stream of " << size << " bytes";
  return {};
}

// Sum of pulse lengths, modulo 2^32.
std::uint32_t sumOf(const Pulses& pulses) {
  return std::accumulate(pulses.begin(), pulses.end(), std::uint32_t{0});
}

class CswTest : public ::testing::Test {
protected:
  // Writes bytes to a new file and returns its path.
  std::string write(const Bytes& bytes) {
    return dir.write("tape" + std::to_string(++files) + ".csw", bytes);
  }
  // Opens a new file holding bytes.
  void open(const Bytes& bytes) { csw.openInputFile(write(bytes)); }

  // Calls readPulse until it returns 0 and returns the pulses before it.
  Pulses readAll() {
    Pulses pulses;
    for (std::size_t call = 0; call < readPulseLimit; ++call) {
      const std::uint32_t pulse = csw.readPulse();
      if (pulse == 0) {
        return pulses;
      }
      pulses.push_back(pulse);
    }
    ADD_FAILURE() << "readPulse does not end";
    return pulses;
  }

  // Opens bytes and expects exactly pulses, then the end of the data; the
  // independent decoding of the data must find the same pulses.
  void expectPulses(const Bytes& bytes, const Pulses& pulses) {
    EXPECT_EQ(test_support::decodeCswPulses(bytes.data(), bytes.size()).pulses, pulses);
    ASSERT_NO_THROW(open(bytes));
    EXPECT_EQ(csw.pulsesScanned, pulses.size());
    EXPECT_EQ(static_cast<std::uint32_t>(csw.totalCount), sumOf(pulses));
    EXPECT_EQ(csw.position, 0U);
    EXPECT_EQ(csw.pulsesRead, 0U);
    EXPECT_FALSE(csw.endReached());
    EXPECT_EQ(readAll(), pulses);
    EXPECT_TRUE(csw.endReached());
    EXPECT_EQ(csw.position, sumOf(pulses));
    EXPECT_EQ(csw.readPulse(), 0U);
    EXPECT_FALSE(csw.closeFiles());
  }

  TempDir dir;
  CSWSound csw;
  int files = 0;
};

// ---------------------------------------------------------------- builder

TEST(CswBuilderTest, WritesTheLayoutByteForByte) {
  EXPECT_EQ(encodeRle(threePulses), (Bytes{0x05, 0x00, 0x10, 0x27, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(encodeRle({0, 256}), (Bytes{0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0}));

  CswHeader header;
  header.extension = {0x01, 0x00, 0x00};
  const Bytes file = buildCsw(header, threePulses);
  ASSERT_EQ(file.size(), 52U + 3U + 7U);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 22),
            test_support::bytesOf("Compressed Square Wave"));
  const Bytes rest(file.begin() + 22, file.begin() + 36);
  EXPECT_EQ(rest, (Bytes{0x1A, 2, 0, 0x44, 0xAC, 0, 0, 3, 0, 0, 0, 1, 0, 3}));
  EXPECT_EQ(file[36], 'S');
  EXPECT_EQ(file[51], 0);
  EXPECT_EQ(truncated(file, 7).size(), 55U);

  const Bytes compressed = zlibCompress(encodeRle(threePulses));
  Bytes back(16);
  auto size = static_cast<uLongf>(back.size());
  ASSERT_EQ(
      uncompress(back.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())),
      Z_OK);
  back.resize(size);
  EXPECT_EQ(back, encodeRle(threePulses));
}

// ---------------------------------------------------------------- object

TEST_F(CswTest, NewObjectStartsEmptyAndClosed) {
  EXPECT_FALSE(csw.inputFile.isOpen());
  EXPECT_EQ(csw.sampleRate, 0);
  EXPECT_EQ(csw.totalCount, 0);
  EXPECT_EQ(csw.totalPulses, 0U);
  EXPECT_EQ(csw.pulsesRead, 0U);
  EXPECT_EQ(csw.pulsesScanned, 0U);
  EXPECT_EQ(csw.initialPolarity, 0);
  EXPECT_EQ(csw.encodingApplication, Bytes{0});
  EXPECT_EQ(csw.extensionEntryData, Bytes{0});
  EXPECT_FALSE(csw.endReached());
  EXPECT_FALSE(csw.closeFiles());
}

TEST_F(CswTest, OpenReadsTheHeaderAndScansThePulses) {
  open(buildCsw(CswHeader{}, threePulses));
  EXPECT_EQ(csw.sampleRate, 44100);
  EXPECT_EQ(csw.totalPulses, 3U);
  EXPECT_EQ(csw.totalCount, 10260);
  EXPECT_EQ(csw.pulsesScanned, 3U);
  EXPECT_EQ(csw.position, 0U);
  EXPECT_EQ(csw.pulsesRead, 0U);
  EXPECT_FALSE(csw.endReached());
  EXPECT_EQ(csw.versionMajor, 2);
  EXPECT_EQ(csw.versionMinor, 0);
  EXPECT_EQ(csw.compressionType, 1);
  EXPECT_EQ(csw.initialPolarity, 1);
  EXPECT_EQ(csw.dataStart, 52);
  Bytes application = test_support::bytesOf("Sinuvane tests");
  application.resize(17, 0);
  EXPECT_EQ(csw.encodingApplication, application);

  EXPECT_EQ(csw.readPulse(), 5U);
  EXPECT_EQ(csw.readPulse(), 10000U);
  EXPECT_EQ(csw.readPulse(), 255U);
  EXPECT_EQ(csw.readPulse(), 0U);
  EXPECT_TRUE(csw.endReached());
  EXPECT_EQ(csw.pulsesRead, 3U);
  EXPECT_EQ(csw.position, 10260U);
}

TEST_F(CswTest, AcceptedHeaderVariants) {
  struct Case {
    const char* name;
    CswHeader header;
    std::uint8_t polarity;
    bool flagBit2;
    bool sawEntry1;
    Bytes entryData;
    std::int32_t dataStart;
    Pulses pulses = threePulses;
  };
  Pulses wrapPulses = shortPulses(256);
  wrapPulses[1] = 5;
  wrapPulses[2] = 253;
  const std::array cases{
      Case{"2.00 flags 01", versionHeader(0, 0x01), 2, false, false, {0}, 52},
      Case{"2.01 flags 04", versionHeader(1, 0x04), 1, true, false, {0}, 52},
      Case{"2.01 flags FB", versionHeader(1, 0xFB), 2, false, false, {0}, 52},
      Case{"minor version 255", versionHeader(255, 0x00), 1, false, false, {0}, 52},
      Case{"one entry of type 0, length 0",
           versionHeader(0, 0, {1, 0, 0}),
           1,
           false,
           false,
           {0},
           0x37},
      Case{"entry of type 1", versionHeader(0, 0, {1, 1, 2, 9, 9}), 1, false, true, {0}, 57},
      Case{"entry of type 2 with bit 2",
           versionHeader(1, 0x04, {2, 2, 2, 'a', 'b', 7, 1, 0}),
           1,
           true,
           false,
           {'a', 'b', 0},
           60},
      // The 8-bit counter wraps: HDR 5 holds count 02, an entry of type 0
      // whose 3 data bytes run one byte into the pulse data, and the second
      // entry header (type 5, length 253) is read from the pulse data; the
      // counter then reaches 0 and the pulses are read from 52 + 5.
      Case{"counter wraps",
           versionHeader(0, 0, {2, 0, 3, 0xAA, 0xBB}),
           1,
           false,
           false,
           {0},
           57,
           wrapPulses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_THROW(open(buildCsw(c.header, c.pulses)));
    EXPECT_EQ(csw.initialPolarity, c.polarity);
    EXPECT_EQ(csw.flagBit2, c.flagBit2);
    EXPECT_EQ(csw.sawExtensionEntry1, c.sawEntry1);
    EXPECT_EQ(csw.extensionEntryData, c.entryData);
    EXPECT_EQ(csw.dataStart, c.dataStart);
    EXPECT_EQ(readAll(), c.pulses);
    EXPECT_FALSE(csw.closeFiles());
  }
}

// Every refusal of a file, each with the smallest file that shows it.
TEST_F(CswTest, RefusedFilesGiveTheirError) {
  struct Case {
    const char* name;
    Bytes file;
    test_support::ErrorCode code;
    std::string detail = {}; // what follows the code's text
  };
  const CswError notCsw = CswError::notCsw;
  const SoundFileError reading = SoundFileError::fileReadingError;
  const CswError version = CswError::unsupportedVersion;
  const CswError compression = CswError::unsupportedCompression;
  const CswError flags = CswError::reservedFlags;
  const CswError extension = CswError::badExtension;
  const CswError decompressing = CswError::decompressingError;
  const CswError unexpectedEnd = CswError::unexpectedEnd;
  const CswError total = CswError::wrongPulseTotal;

  const Bytes valid = buildCsw(CswHeader{}, threePulses);
  CswHeader lowerCase;
  lowerCase.signature = "compressed Square Wave";
  CswHeader badTerminator;
  badTerminator.terminator = 0x1B;
  // HDR 4 holding count 01, type 00, length 01; the file ends before the
  // entry's data byte.
  const CswHeader skipPastEnd = CswHeader().withExtension({1, 0, 1}).withExtensionLength(4);
  const Bytes threeRle = encodeRle(threePulses);
  Bytes badChecksum = zlibCompress(threeRle);
  badChecksum.back() ^= 1;
  const auto fileEndsInside = [](const Bytes& file, const std::string& part) {
    return " (the file ends at byte " + std::to_string(file.size()) + ", inside " + part + ")";
  };
  const Bytes rleCutAfter0010 = buildCswWithData(CswHeader{}, {0x00, 0x10}, 1);
  const Bytes rleCutAfter3Bytes = buildCswWithData(CswHeader{}, {0x05, 0x00, 0x10, 0x27, 0x00}, 2);

  // The reason of a file that ends after size bytes inside part of its header.
  const auto endsInside = [](std::size_t size, const std::string& part) {
    return " (the file ends at byte " + std::to_string(size) + ", inside the header" + part + ")";
  };
  const std::vector<Case> cases{
      {"signature in another case", buildCsw(lowerCase, threePulses), notCsw},
      {"file shorter than the signature", truncated(valid, valid.size() - 10), reading,
       endsInside(10, "'s signature")},
      {"empty file", {}, reading, " (the file is empty)"},
      {"terminator 1B", buildCsw(badTerminator, threePulses), notCsw},
      {"file ends after the signature", truncated(valid, valid.size() - 22), reading,
       endsInside(22, "'s signature")},
      // Both version bytes read past the end of the file and become 255.
      {"file ends after the terminator", truncated(valid, valid.size() - 23), version,
       endsInside(23, "'s version")},
      {"version 1.01", buildCsw(CswHeader().withVersion(1, 1), threePulses), version},
      {"version 3.00", buildCsw(CswHeader().withVersion(3, 0), threePulses), version},
      {"file ends inside the sample rate", truncated(valid, valid.size() - 27), reading,
       endsInside(27, "'s sample rate")},
      {"file ends inside the pulse total", truncated(valid, valid.size() - 31), reading,
       endsInside(31, "'s pulse total")},
      // The sample rate is tested before the compression type.
      {"sample rate 0, compression 7",
       buildCsw(CswHeader().withRate(0).withCompression(7), threePulses), CswError::sampleRateZero},
      {"compression type 0", buildCsw(CswHeader().withCompression(0), threePulses), compression},
      {"compression type 3", buildCsw(CswHeader().withCompression(3), threePulses), compression},
      {"2.00 with flags 04", buildCsw(versionHeader(0, 0x04), threePulses), flags},
      {"2.00 with flags 80", buildCsw(versionHeader(0, 0x80), threePulses), flags},
      {"file ends inside the application field", truncated(valid, valid.size() - 40), reading,
       endsInside(40, "'s encoding application")},
      {"HDR 1", buildCsw(CswHeader().withExtensionLength(1), threePulses), extension},
      {"HDR 2", buildCsw(CswHeader().withExtensionLength(2), threePulses), extension},
      // The counter reaches 0 after one entry; the count says two.
      {"entry count 2, one entry", buildCsw(versionHeader(0, 0, {2, 0, 0}), {}), extension},
      {"type 2 entry in 2.00", buildCsw(versionHeader(0, 0, {1, 2, 0}), {}), extension},
      {"type 2 entry in 2.01 without bit 2", buildCsw(versionHeader(1, 0, {1, 2, 0}), {}),
       extension},
      {"second type 2 entry", buildCsw(versionHeader(1, 4, {2, 2, 1, 9, 2, 1, 9}), {}), extension},
      // An empty first type 2 entry leaves the kept data a single zero byte;
      // the second entry is refused all the same.
      {"second type 2 entry after an empty one", buildCsw(versionHeader(1, 4, {2, 2, 0, 2, 0}), {}),
       extension},
      // HDR 5 with one entry of length 3: the counter wraps to 255 and the
      // walk reads entry headers past the end of the file.
      {"counter wraps past the end of the file",
       buildCswWithData(versionHeader(0, 0, {1, 0, 3, 0, 0}), {}), reading,
       endsInside(57, " extension")},
      // The skip of the last entry runs past the end of the file; the walk
      // ends normally and the seek to the pulse data fails, so that no read
      // starts from a lost position.
      {"entry skip past the end of the file", buildCswWithData(skipPastEnd, {}), reading,
       endsInside(55, " extension")},
      {"RLE long pulse cut after 00 10", rleCutAfter0010, reading,
       fileEndsInside(rleCutAfter0010, "a long pulse")},
      {"RLE long pulse cut after 3 length bytes", rleCutAfter3Bytes, reading,
       fileEndsInside(rleCutAfter3Bytes, "a long pulse")},
      {"Z-RLE long pulse cut after 00 10",
       buildCswWithData(CswHeader().zrle().declaring(1), zlibCompress({0x05, 0x00, 0x10})),
       unexpectedEnd},
      // The total check of the exhaustion runs before the cut is noticed.
      {"Z-RLE long pulse cut, 2 declared",
       buildCswWithData(CswHeader().zrle().declaring(2), zlibCompress({0x05, 0x00, 0x10})), total,
       "1"},
      {"Z-RLE long pulse cut after its marker",
       buildCswWithData(CswHeader().zrle().declaring(1), zlibCompress({0x05, 0x00})),
       unexpectedEnd},
      {"RLE one pulse fewer than declared", buildCsw(CswHeader().declaring(4), threePulses), total,
       "1"},
      {"RLE one pulse more than declared", buildCsw(CswHeader().declaring(2), threePulses), total,
       "-1"},
      {"Z-RLE one pulse fewer than declared",
       buildCsw(CswHeader().zrle().declaring(4), threePulses), total, "1"},
      {"RLE 3 pulses, 0 declared", buildCsw(CswHeader().declaring(0), threePulses), total, "-3"},
      // The difference is the true one, whatever the totals: no 32-bit wrap.
      {"Z-RLE no pulses, FFFFFFFF declared", headerOnly(CswHeader().zrle(), 0xFFFFFFFFU), total,
       "4294967295"},
      {"RLE no pulses, 80000000 declared", headerOnly(CswHeader{}, 0x80000000U), total,
       "2147483648"},
      {"RLE 3 pulses, FFFFFFFF declared", buildCsw(CswHeader().declaring(0xFFFFFFFFU), threePulses),
       total, "4294967292"},
      // A long pulse of length 0 that ends the Z-RLE data: its last consume
      // finds the end of the data, so the total check runs and counts it.
      {"Z-RLE ending in a pulse of length 0, 0 declared",
       buildCswWithData(CswHeader().zrle().declaring(0), zlibCompress({0x05, 0, 0, 0, 0, 0})),
       total, "-2"},
      {"RLE bytes marked as Z-RLE", buildCswWithData(CswHeader().zrle(), threeRle, 3),
       decompressing},
      {"zlib stream with a wrong Adler-32", buildCswWithData(CswHeader().zrle(), badChecksum, 3),
       decompressing},
      // FDICT set: inflate asks for a preset dictionary.
      {"zlib stream needing a dictionary",
       buildCswWithData(CswHeader().zrle(), {0x78, 0xBB, 0, 0, 0, 1, 0x63, 0x05, 0x00}, 1),
       decompressing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW_CODE(open(c.file), c.code, c.detail);
    EXPECT_FALSE(csw.closeFiles());
  }
  // After all those failures the object still opens a good file.
  expectPulses(valid, threePulses);
}

// ---------------------------------------------------------------- decoding

TEST_F(CswTest, RleAndZrleGiveTheSamePulses) {
  struct Case {
    const char* name;
    Pulses pulses;
  };
  const std::array cases{
      Case{"three pulses", threePulses},
      Case{"one pulse", {1}},
      Case{"short and long form side by side", {255, 256, 1, 254}},
      Case{"largest lengths", {0xFFFFFFFFU, 65536, 65535, 0x01000000U, 7}},
      Case{"many chunks of data", mixedPulses(300'000)},
  };
  for (const Case& c : cases) {
    for (const std::uint8_t type : {test_support::cswRle, cswZrle}) {
      SCOPED_TRACE(std::string(c.name) + (type == cswZrle ? ", Z-RLE" : ", RLE"));
      expectPulses(buildCsw(CswHeader().withCompression(type), c.pulses), c.pulses);
    }
  }
}

TEST_F(CswTest, LongPulseStraddlingAnInflatedBlockBoundary) {
  constexpr std::uint32_t kLongPulse = 70000;
  constexpr std::size_t kBlock = cswBufferSize;
  // The five bytes of the long pulse start 0..5 bytes before the boundary.
  for (std::size_t before = 0; before <= 5; ++before) {
    SCOPED_TRACE(std::to_string(before) + " bytes before the boundary");
    Pulses pulses(kBlock - before, 3);
    pulses.push_back(kLongPulse);
    pulses.push_back(9);
    pulses.push_back(8);
    open(buildCsw(CswHeader().zrle(), pulses));
    for (std::size_t index = 0; index < kBlock - before; ++index) {
      ASSERT_EQ(csw.readPulse(), 3U);
    }
    // The first inflate filled the whole buffer, so the boundary sits at
    // 2048 inflated bytes.
    EXPECT_EQ(csw.pulseData.expandedNext, (kBlock - before) % kBlock);
    EXPECT_EQ(csw.readPulse(), kLongPulse);
    EXPECT_EQ(csw.readPulse(), 9U);
    EXPECT_EQ(csw.readPulse(), 8U);
    EXPECT_EQ(csw.readPulse(), 0U);
    EXPECT_FALSE(csw.closeFiles());
  }
}

// zlib streams whose end falls oddly against the 2048-byte reads of the file,
// and bytes after the end of the stream: an inflate call that writes nothing
// hands out nothing, and the data ends at the end of the file.
TEST_F(CswTest, ZrleDataEndsAtTheEndOfTheFile) {
  struct Case {
    const char* name;
    Pulses pulses;
    Bytes data;
  };
  const Bytes junk1{0x00};
  const Bytes junk3000(3000, 0x5A);
  // Appends tail to stream.
  const auto with = [](Bytes stream, const Bytes& tail) {
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
  };
  // Short pulses and their stored zlib stream of exactly size bytes.
  const auto stored = [](std::size_t size) {
    const Pulses pulses = pulsesForStoredStream(size);
    return std::pair{pulses, zlibCompress(encodeRle(pulses), storedLevel)};
  };
  const auto [pulses2048, stream2048] = stored(2048);
  const auto [pulses2049, stream2049] = stored(2049);
  const auto [pulses2050, stream2050] = stored(2050);
  const auto [pulses2051, stream2051] = stored(2051);
  const auto [pulses2052, stream2052] = stored(2052);
  ASSERT_EQ(stream2048.size(), 2048U);
  ASSERT_EQ(stream2050.size(), 2050U);
  const Pulses many = mixedPulses(5000);

  const std::vector<Case> cases{
      // Only the first byte of a zlib header: inflate takes it, writes nothing.
      {"a lone zlib header byte", {}, {0x78}},
      {"an empty zlib stream", {}, zlibCompress({})},
      {"an empty zlib stream and one byte after it", {}, with(zlibCompress({}), junk1)},
      {"one pulse and one byte after the stream", {5}, with(zlibCompress({5}), junk1)},
      {"bytes after the stream over two reads", many,
       with(zlibCompress(encodeRle(many)), junk3000)},
      {"stream ends exactly on a 2048-byte read", pulses2048, stream2048},
      {"stream ends on a 2048-byte read, one byte after", pulses2048, with(stream2048, junk1)},
      {"last read holds 1 trailer byte", pulses2049, stream2049},
      {"last read holds 2 trailer bytes", pulses2050, stream2050},
      {"last read holds 3 trailer bytes", pulses2051, stream2051},
      {"last read holds the whole trailer", pulses2052, stream2052},
      {"file ends inside the trailer, 1 byte in the last read", pulses2050,
       truncated(stream2050, 1)},
      {"file ends inside the trailer of a small stream", threePulses,
       truncated(zlibCompress(encodeRle(threePulses)), 2)},
      {"file ends after the deflate data", threePulses,
       truncated(zlibCompress(encodeRle(threePulses)), 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CswHeader header = CswHeader().zrle();
    header.totalPulses = static_cast<std::uint32_t>(c.pulses.size());
    expectPulses(buildCswWithData(header, c.data), c.pulses);
  }
}

// A zlib stream cut short (a damaged or partly copied file): every byte zlib
// inflates from it is a pulse, also when the last input inflates to more than
// one 2048-byte buffer, which inflate holds back after taking all the input
// (3000 pulses of 1 deflated to 26 bytes and cut by 6 hold 2324 pulses, of
// which only the first 2048 fit the buffer when the file has no further
// chunk).
TEST_F(CswTest, CutZrleStreamGivesEveryByteZlibInflates) {
  for (const std::size_t count : {std::size_t{3000}, std::size_t{5000}, std::size_t{10000}}) {
    const Bytes stream = zlibCompress(encodeRle(Pulses(count, 1)));
    for (std::size_t cut = 4; cut <= 9; ++cut) {
      SCOPED_TRACE(std::to_string(count) + " pulses, " + std::to_string(cut) + " bytes cut");
      const Bytes data = truncated(stream, cut);
      // uncompress refuses the cut stream but tells how much it inflated.
      Bytes inflated(count);
      auto size = static_cast<uLongf>(inflated.size());
      uncompress(inflated.data(), &size, data.data(), static_cast<uLong>(data.size()));
      CswHeader header = CswHeader().zrle();
      header.totalPulses = static_cast<std::uint32_t>(size);
      expectPulses(buildCswWithData(header, data), Pulses(size, 1));
    }
  }
}

// The readers of CSW data, the CSW file on the readers' face among them,
// refuse a zlib stream that began and did not end, whatever the total
// says: the file is cut, and the refusal says where it ends. The device on
// its own reads what inflates (above).
TEST(CswReaderTest, ACutZlibStreamIsRefusedWhateverTheTotal) {
  // Counts the pulses played.
  struct Sink : Tape_ns::TapeEventSink {
    void event(const Tape_ns::TapeEvent&) override { ++events; }
    std::size_t events = 0;
  };
  const Pulses pulses = mixedPulses(20'000);
  const Bytes stream = zlibCompress(encodeRle(pulses));
  struct Case {
    const char* name;
    Bytes data;
  };
  const std::vector<Case> cases{
      {"cut in the middle", truncated(stream, stream.size() / 2)},
      {"a lone zlib header byte", Bytes{0x78}},
      {"cut after the deflate data", truncated(stream, 4)},
      {"cut in the Adler-32 trailer", truncated(stream, 1)},
  };
  for (const Case& c : cases) {
    for (const std::uint32_t declared : {static_cast<std::uint32_t>(pulses.size()), 0U}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(declared) + " declared");
      const Bytes file = buildCswWithData(CswHeader().zrle(), c.data, declared);
      Sink sink;
      EXPECT_THROW_CODE(Csw_ns::readCsw(file, sink), CswError::zlibStreamCut,
                        " (the file ends at byte " + std::to_string(file.size()) +
                            ", inside the zlib stream)");
    }
  }
  Sink whole;
  Csw_ns::readCsw(buildCswWithData(CswHeader().zrle(), stream,
                                   static_cast<std::uint32_t>(pulses.size())),
                  whole);
  EXPECT_EQ(whole.events, pulses.size());
}

// The reader hands its pulses over a run at a time: whatever number of
// pulses a file holds, each reaches the sink once, in order, at its level,
// and only the last ends the block; and when the data end inside a long
// pulse, every pulse before it has reached the sink, none ending it.
TEST(CswReaderTest, EveryPulseReachesTheSinkOnceWhereverTheRunsEnd) {
  // The RLE bytes of a long pulse whose four length bytes are cut after one.
  const Bytes cutLongPulse{0x00, 0x10};
  // The pulses mixedPulses adds after those asked for.
  constexpr std::size_t addedAtTheEnd = 4;
  // Files of one run but a pulse, one run, one run and a pulse, two runs
  // (of 256 pulses), and many.
  for (const std::size_t count :
       {std::size_t{4}, std::size_t{255}, std::size_t{256}, std::size_t{257}, std::size_t{511},
        std::size_t{512}, std::size_t{513}, std::size_t{5000}}) {
    SCOPED_TRACE(std::to_string(count) + " pulses");
    const Pulses pulses = mixedPulses(count - addedAtTheEnd);
    ASSERT_EQ(pulses.size(), count);
    std::vector<Tape_ns::TapeEvent> expected;
    for (std::size_t i = 0; i < pulses.size(); ++i) {
      expected.push_back({pulses[i], i % 2 == 0 ? Tape_ns::Level::low : Tape_ns::Level::high});
    }
    Bytes cut = encodeRle(pulses);
    cut.insert(cut.end(), cutLongPulse.begin(), cutLongPulse.end());
    const Bytes cutFile =
        buildCswWithData(CswHeader{}, cut, static_cast<std::uint32_t>(pulses.size() + 1));
    test_support::TapeRecorder cutShort;
    EXPECT_THROW_CODE(Csw_ns::readCsw(cutFile, cutShort), SoundFileError::fileReadingError,
                      " (the file ends at byte " + std::to_string(cutFile.size()) +
                          ", inside a long pulse)");
    EXPECT_EQ(test_support::eventsText(cutShort.events()), test_support::eventsText(expected));

    expected.back().blockEnd = true;
    test_support::TapeRecorder whole;
    Csw_ns::readCsw(buildCsw(CswHeader{}, pulses), whole);
    EXPECT_EQ(test_support::eventsText(whole.events()), test_support::eventsText(expected));
  }
}

TEST_F(CswTest, PulseOfLengthZeroEndsTheData) {
  // RLE: 5, a long pulse of length 0, 7; the total check never runs.
  open(buildCswWithData(CswHeader{}, {0x05, 0, 0, 0, 0, 0, 0x07}, 99));
  EXPECT_EQ(csw.pulsesScanned, 1U);
  EXPECT_EQ(csw.totalCount, 5);
  EXPECT_EQ(readAll(), Pulses{5});
  EXPECT_EQ(csw.pulsesRead, 2U);
  EXPECT_FALSE(csw.closeFiles());

  // Z-RLE declaring 0 pulses: the pulse before the length 0 is not dropped
  // (an empty result would be reported as a success).
  CswHeader header = CswHeader().zrle();
  header.totalPulses = 0;
  open(buildCswWithData(header, zlibCompress({0x05, 0, 0, 0, 0, 0, 0x01})));
  EXPECT_EQ(csw.pulsesScanned, 1U);
  EXPECT_EQ(readAll(), Pulses{5});
  EXPECT_FALSE(csw.closeFiles());

  // With no pulse before it the data ends at once.
  open(buildCswWithData(header, zlibCompress({0, 0, 0, 0, 0, 0x01})));
  EXPECT_EQ(csw.pulsesScanned, 0U);
  EXPECT_TRUE(csw.pulseData.compressedDataEnded);
  EXPECT_EQ(csw.readPulse(), 0U);
  EXPECT_TRUE(csw.endReached());
}

TEST_F(CswTest, ZrleFileWithoutPulses) {
  for (const Bytes& data : {Bytes{}, zlibCompress({})}) {
    SCOPED_TRACE(data.empty() ? "no data bytes" : "empty zlib stream");
    CswHeader header = CswHeader().zrle();
    header.totalPulses = 0;
    open(buildCswWithData(header, data));
    EXPECT_EQ(csw.totalCount, 0);
    EXPECT_EQ(csw.readPulse(), 0U);
    EXPECT_TRUE(csw.endReached());
    EXPECT_FALSE(csw.closeFiles());
  }
}

// A stream in error is never read as pulse data.
TEST_F(CswTest, StreamErrorsWhileReadingPulses) {
  struct Case {
    const char* name;
    std::uint8_t compression;
    std::ios::iostate state;
    CswError code;
  };
  const std::array cases{
      Case{"RLE, hard error", test_support::cswRle, std::ios::badbit, CswError::cswReadingError},
      // A failed read that did not meet the end of the file: taken as a pulse
      // byte it would give 4294967295 for ever.
      Case{"RLE, failed", test_support::cswRle, std::ios::failbit, CswError::cswReadingError},
      Case{"Z-RLE, hard error", cswZrle, std::ios::badbit, CswError::majorReadingError},
      Case{"Z-RLE, failed", cswZrle, std::ios::failbit, CswError::majorReadingError},
  };
  const Pulses pulses = mixedPulses(20'000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(buildCsw(CswHeader().withCompression(c.compression), pulses));
    csw.inputFile.fileStream.setstate(c.state);
    EXPECT_THROW_CODE(readAll(), c.code);
    EXPECT_FALSE(csw.closeFiles());
  }
  // A data start the stream cannot seek to.
  open(buildCsw(CswHeader{}, pulses));
  csw.dataStart = -1;
  csw.rewind();
  EXPECT_THROW_CODE(csw.readPulse(), CswError::cswReadingError);
}

// ---------------------------------------------------------------- rewind

TEST_F(CswTest, RewindRestartsFromTheFirstPulse) {
  const Pulses pulses = mixedPulses(20'000);
  for (const std::uint8_t type : {test_support::cswRle, cswZrle}) {
    SCOPED_TRACE(type == cswZrle ? "Z-RLE" : "RLE");
    open(buildCsw(CswHeader().withCompression(type), pulses));
    for (std::size_t index = 0; index < 9000; ++index) {
      ASSERT_EQ(csw.readPulse(), pulses[index]);
    }
    csw.rewind();
    EXPECT_EQ(csw.position, 0U);
    EXPECT_EQ(csw.pulsesRead, 0U);
    EXPECT_EQ(readAll(), pulses);
    // Also from the end of the data.
    csw.rewind();
    EXPECT_FALSE(csw.endReached());
    EXPECT_EQ(readAll(), pulses);
    EXPECT_EQ(csw.pulsesRead, pulses.size());
    EXPECT_FALSE(csw.closeFiles());
  }
}

TEST_F(CswTest, ResetReadStateKeepsTheFilePosition) {
  open(buildCsw(CswHeader().declaring(4), {5, 10000, 255, 7}));
  EXPECT_EQ(csw.readPulse(), 5U);
  EXPECT_EQ(csw.readPulse(), 10000U);
  csw.endFlag = true;
  csw.resetReadState();
  EXPECT_EQ(csw.position, 0U);
  EXPECT_EQ(csw.pulsesRead, 0U);
  EXPECT_FALSE(csw.endReached());
  EXPECT_EQ(csw.readPulse(), 255U);
  EXPECT_EQ(csw.position, 255U);
  EXPECT_EQ(csw.pulsesRead, 1U);
}

// ---------------------------------------------------------------- open and close

TEST_F(CswTest, SecondOpenIsRefusedAndTheFirstFileStaysUsable) {
  const std::string first = write(buildCsw(CswHeader().zrle(), threePulses));
  csw.openInputFile(first);
  EXPECT_THROW_CODE(csw.openInputFile(write(buildCsw(CswHeader{}, {1, 2}))), CswError::alreadyOpen);
  EXPECT_EQ(csw.pulsesScanned, 3U);
  EXPECT_EQ(readAll(), threePulses);
  EXPECT_FALSE(csw.closeFiles());
  EXPECT_FALSE(csw.inputFile.isOpen());
  EXPECT_FALSE(csw.closeFiles());
}

TEST_F(CswTest, FailedOpensThenAGoodOne) {
  const std::string missing = dir.file("missing.csw");
  EXPECT_THROW_CODE(csw.openInputFile(missing), SoundFileError::couldNotOpen,
                    missing + " (No such file or directory)");
  EXPECT_FALSE(csw.closeFiles());
  EXPECT_THROW_CODE(open(buildCsw(versionHeader(0, 0x04), threePulses)), CswError::reservedFlags);
  EXPECT_FALSE(csw.closeFiles());
  expectPulses(buildCsw(CswHeader{}, threePulses), threePulses);
}

TEST_F(CswTest, CloseKeepsTheHeaderAndTheNextOpenClearsIt) {
  CswHeader first = versionHeader(1, 0x05, {1, 2, 1, 'x'});
  first.compression = cswZrle;
  first.sampleRate = 22050;
  open(buildCsw(first, threePulses));
  EXPECT_FALSE(csw.closeFiles());
  EXPECT_EQ(csw.sampleRate, 22050);
  EXPECT_EQ(csw.totalPulses, 3U);
  EXPECT_EQ(csw.extensionEntryData, (Bytes{'x', 0}));

  open(buildCsw(CswHeader{}, {1, 2}));
  EXPECT_EQ(csw.sampleRate, 44100);
  EXPECT_EQ(csw.totalPulses, 2U);
  EXPECT_EQ(csw.pulsesScanned, 2U);
  EXPECT_EQ(csw.initialPolarity, 1);
  EXPECT_FALSE(csw.flagBit2);
  EXPECT_EQ(csw.compressionType, 1);
  EXPECT_EQ(csw.extensionEntryData, Bytes{0});
  EXPECT_EQ(csw.encodingApplication.size(), 17U);
  EXPECT_EQ(readAll(), (Pulses{1, 2}));
}

TEST_F(CswTest, DestroyingAnOpenZrleDeviceReleasesEverything) {
  // The sanitize build reports a leaked inflation state.
  const std::string path = write(buildCsw(CswHeader().zrle(), mixedPulses(5000)));
  CSWSound device;
  device.openInputFile(path);
  EXPECT_NE(device.readPulse(), 0U);
}

// ---------------------------------------------------------------- version 1

// Version 1 files, read only when asked for: RLE data after a 32-byte
// header, and the pulses found as the total.
TEST_F(CswTest, VersionOneFilesAreReadWhenAccepted) {
  using test_support::buildCswVersionOne;
  using test_support::CswVersionOneHeader;
  // A short pulse, a long one in the long form, the longest short one, a
  // long form holding a short length.
  const Pulses pulses{5, 70000, 255, 1};
  const Bytes data = encodeRle(pulses) + Bytes{0x00, 0x07, 0x00, 0x00, 0x00};
  Pulses withLast = pulses;
  withLast.push_back(7);
  struct Case {
    const char* name;
    CswVersionOneHeader header;
    std::uint8_t polarity; // initialPolarity
  };
  const std::array cases{
      Case{"1.01, starts low", {1, 22050, test_support::cswRle, 0x00}, 1},
      Case{"1.01, starts high", {1, 22050, test_support::cswRle, 0x01}, 2},
      Case{"1.00, the largest rate", {0, 65535, test_support::cswRle, 0x00}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = buildCswVersionOne(c.header, data);
    csw.acceptVersion1 = false;
    EXPECT_THROW_CODE(open(file), CswError::unsupportedVersion);
    EXPECT_FALSE(csw.closeFiles());
    csw.acceptVersion1 = true;
    ASSERT_NO_THROW(open(file));
    EXPECT_EQ(csw.sampleRate, c.header.sampleRate);
    EXPECT_EQ(csw.initialPolarity, c.polarity);
    EXPECT_EQ(csw.dataStart, 32);
    EXPECT_EQ(readAll(), withLast);
    const CswHeaderSummary summary = csw.headerSummary();
    EXPECT_TRUE(summary.versionOne);
    EXPECT_EQ(summary.pulseTotal, withLast.size()) << "the total is the pulses found";
    EXPECT_EQ(summary.declaredPulseTotal, summary.pulseTotal);
    csw.rewind();
    EXPECT_EQ(readAll(), withLast) << "after a rewind";
    EXPECT_FALSE(csw.closeFiles());
  }
  // The setting does not touch version 2 files.
  expectPulses(buildCsw(CswHeader{}, pulses), pulses);
}

TEST_F(CswTest, VersionOneFilesAreRefusedForWhatVersionTwoIsRefusedFor) {
  using test_support::buildCswVersionOne;
  using test_support::CswVersionOneHeader;
  csw.acceptVersion1 = true;
  const Bytes pulse{0x05};
  const auto with = [](auto change) {
    CswVersionOneHeader header;
    change(header);
    return header;
  };
  struct Case {
    const char* name;
    Bytes file;
    test_support::ErrorCode code;
    std::string detail = {}; // what follows the code's text
  };
  const std::vector<Case> cases{
      {"minor version 2", buildCswVersionOne(with([](auto& h) { h.minor = 2; }), pulse),
       CswError::unsupportedVersion},
      {"Z-RLE, which version 1 does not have",
       buildCswVersionOne(with([](auto& h) { h.compression = test_support::cswZrle; }), pulse),
       CswError::unsupportedCompression},
      {"compression type 0", buildCswVersionOne(with([](auto& h) { h.compression = 0; }), pulse),
       CswError::unsupportedCompression},
      {"flags bit 1", buildCswVersionOne(with([](auto& h) { h.flags = 0x02; }), pulse),
       CswError::reservedFlags},
      {"flags bit 7 with bit 0", buildCswVersionOne(with([](auto& h) { h.flags = 0x81; }), pulse),
       CswError::reservedFlags},
      {"sample rate 0", buildCswVersionOne(with([](auto& h) { h.sampleRate = 0; }), pulse),
       CswError::sampleRateZero},
      // A long pulse cut after two of its four length bytes.
      {"long pulse cut short", buildCswVersionOne({}, {0x05, 0x00, 0x10, 0x27}),
       SoundFileError::fileReadingError, " (the file ends at byte 36, inside a long pulse)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW_CODE(open(c.file), c.code, c.detail);
    EXPECT_FALSE(csw.closeFiles());
  }

  // A file cut at every byte of its header, which says where it ends.
  const Bytes file = buildCswVersionOne({}, pulse);
  // The part of a version 1 header that the byte at an offset lies in.
  const auto partAt = [](std::size_t offset) -> std::string {
    constexpr std::size_t rateStart = 25;
    constexpr std::size_t compressionStart = 27;
    constexpr std::size_t flagsStart = 28;
    constexpr std::size_t reservedStart = 29;
    return offset < rateStart          ? "version"
           : offset < compressionStart ? "sample rate"
           : offset < flagsStart       ? "compression type"
           : offset < reservedStart    ? "flags"
                                       : "reserved bytes";
  };
  for (std::size_t size = 23; size < test_support::cswVersionOneHeaderSize; ++size) {
    SCOPED_TRACE("cut after " + std::to_string(size) + " bytes");
    // The version bytes read at the end of the file are 255: no version 1.
    const test_support::ErrorCode code =
        size <= 24 ? test_support::ErrorCode{CswError::unsupportedVersion}
                   : test_support::ErrorCode{SoundFileError::fileReadingError};
    EXPECT_THROW_CODE(open(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size))),
                      code,
                      " (the file ends at byte " + std::to_string(size) + ", inside the header's " +
                          partAt(size) + ")");
    EXPECT_FALSE(csw.closeFiles());
  }
  ASSERT_NO_THROW(open(truncated(file, pulse.size())));
  EXPECT_EQ(readAll(), Pulses{});
  EXPECT_FALSE(csw.closeFiles());
}

} // namespace
