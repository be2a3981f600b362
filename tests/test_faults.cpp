// Faults that users' files and disks bring: damaged, cut, mislabelled or
// misplaced files and a full disk. Each gives its own message, leaves the
// input byte for byte as it was and leaves no new file: a WAV file of the
// output's name from before stays as it was. Also every error text of the devices
// and the driver, each raised by its smallest input, and a zip bomb that must
// not take memory in proportion to what it inflates to.

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_formats.h"
#include "conversion/Tape_report.h"
#include "csw/Csw_file_handler.h"
#include "sound/Sound_error.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Test_support.h"
#include "tests/support/Wav_builder.h"
#include "wav/Wave_file_handler.h"

namespace {

namespace fs = std::filesystem;
namespace driver = MainProgram_ns;
using test_support::Bytes;
using test_support::bytesOf;
using test_support::chunk;
using test_support::claimingChunk;
using test_support::CswHeader;
using test_support::cswZrle;
using test_support::fmtBody;
using test_support::fmtChunk;
using test_support::le16;
using test_support::le32;
using test_support::readBytes;
using test_support::riffFile;
using test_support::TempDir;
using test_support::operator+;
using Pulses = std::vector<std::uint32_t>;
using test_support::Listing;

// Bytes the output stream holds before it writes them to the file: the
// buffer of the standard library's file streams.
constexpr std::size_t streamBufferSize = BUFSIZ;
// Size of the WAV header the writer produces.
constexpr std::size_t wavHeaderSize = 44;
// Sample rate of every tape here.
constexpr std::int32_t tapeRate = 44100;

const std::string readingError = "File reading error";
const std::string writingError = "File writing error";
const std::string couldNotOpen = "Could not open ";
const std::string outputNotOpened = "Could not open output WAV file";
const std::string wavNotClosed = "Could not close WAV file";
const std::string wrongTotal = "Incorrect number of pulses by ";

// The first count bytes of bytes (all of them when there are fewer).
Bytes prefix(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// The tests of a full disk need a limit on the size of the files a process
// writes; Windows has none, so they run on Linux only.
#define SKIP_WITHOUT_FILE_SIZE_LIMIT() SKIP_WITHOUT_POSIX("a file size limit (RLIMIT_FSIZE)")

#ifndef _WIN32
// While it lives, every write of this process past the first `bytes` bytes
// of a file fails with EFBIG, as on a full disk: a write that crosses the
// limit writes up to it, the next one writes nothing. The signal the limit
// raises is ignored meanwhile, so the write just fails.
class FileSizeLimit {
public:
  explicit FileSizeLimit(std::size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0) << "the file size limit is not set";
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Restores the limit and the signal's handler; never throws.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
  }

private:
  rlimit saved{};                 // the limit before
  void (*savedHandler)(int) = {}; // the signal's handler before
};
#else
// Stands in for the limit in the sources that Windows builds; no test that
// runs there makes one.
class FileSizeLimit {
public:
  explicit FileSizeLimit(std::size_t /*bytes*/) {
    ADD_FAILURE() << "Windows has no file size limit";
  }
};
#endif

// While it lives, the driver sees `bytes` of memory available, as on a
// small machine.
class AvailableMemory {
public:
  explicit AvailableMemory(std::uint64_t bytes) {
    driver::setAvailableMemoryProbe([bytes] { return std::optional<std::uint64_t>(bytes); });
  }
  AvailableMemory(const AvailableMemory&) = delete;
  AvailableMemory& operator=(const AvailableMemory&) = delete;
  // The system's figure again; never throws.
  ~AvailableMemory() { driver::setAvailableMemoryProbe({}); }
};

// What a conversion through the driver's four steps came to.
struct Outcome {
  std::string failedStep; // the step that threw; empty when every step succeeded
  std::string message;    // what it threw
  bool operator==(const Outcome&) const = default;
};

// Prints an outcome in a failure message.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << (outcome.failedStep.empty() ? "success" : outcome.failedStep) << " \""
             << outcome.message << '"';
}

// Runs the driver's steps in the window's order and stops at the first that
// throws, as the window does. Any exception of the error family counts, so
// that a foreign message shows as a wrong message, not as a crash of the test.
Outcome convert(const std::string& input) {
  const std::array<std::pair<const char*, std::function<void()>>, 4> steps{{
      {"loadPulses", [&] { driver::loadPulses(input); }},
      {"createOutput", [&] { driver::createOutput(input); }},
      {"synthesiseSineWaves", [] { driver::synthesiseSineWaves(false); }},
      {"closeOutput", [] { driver::closeOutput(); }},
  }};
  for (const auto& [name, step] : steps) {
    try {
      step();
    } catch (const ErrorFamily& error) {
      return {name, error.what()};
    }
  }
  return {};
}

// Every case of a driver test starts from the program's first state: a
// failed close leaves its stream flagged, and closing with nothing open
// clears it.
class DriverFaultTest : public ::testing::Test {
protected:
  void SetUp() override {
    driver::registerProgressCallback({});
    resetDriver();
  }
  static void resetDriver() { ASSERT_NO_THROW(driver::closeOutput()); }
};

// A tape of count pulses of 100 samples: 100 output samples each.
Bytes tapeOf(std::size_t count) {
  constexpr std::uint32_t pulseLength = 100;
  return test_support::buildCsw(CswHeader{}, Pulses(count, pulseLength));
}

// The output of a conversion of tape without any fault.
Bytes referenceOutput(const Bytes& tape) {
  TempDir folder;
  const std::string input = folder.write("tape.csw", tape);
  EXPECT_EQ(convert(input), Outcome{});
  return readBytes(folder.file("tape.wav"));
}

// ---------------------------------------------------------------- full disk

// The reason a full disk gives in the tests: the file size limit's.
const std::string diskFullReason = "File too large";

// The disk fills at every stage of the output. The stream holds the output in
// a buffer of BUFSIZ bytes and writes it out whenever it is full, and the rest
// at the close; a full disk surfaces only then. So the header, which sits in
// the buffer, never fails at writeHeader: a small output fails at the close,
// a larger one at the sample that fills the buffer. Whatever fails, the WAV
// file from before is left byte for byte as it was, and nothing else is left
// behind: the output goes to a temporary file that only a complete
// conversion puts in its place.
TEST_F(DriverFaultTest, AFullDiskAtEveryStageOfTheOutput) {
  SKIP_WITHOUT_FILE_SIZE_LIMIT();
  // 1000 samples: the whole output fits the buffer and goes out at the close.
  const Bytes smallTape = tapeOf(10);
  // 30000 samples: three full buffers go out during the samples, the rest
  // at the close.
  const Bytes largeTape = tapeOf(300);
  const Bytes smallOutput = referenceOutput(smallTape);
  const Bytes largeOutput = referenceOutput(largeTape);
  ASSERT_LT(smallOutput.size(), streamBufferSize);
  const std::size_t lastFlush = largeOutput.size() / streamBufferSize * streamBufferSize;
  ASSERT_GE(lastFlush, 3 * streamBufferSize);
  ASSERT_LT(lastFlush, largeOutput.size());
  // The WAV file an earlier conversion left, which a failure must not touch.
  const Bytes earlierWav = test_support::writtenHeader(tapeRate, 3) + Bytes{0x80, 0xFF, 0x80};

  // Offset of the sample rate in the header.
  constexpr std::size_t sampleRateOffset = 24;
  const Outcome atSample{"synthesiseSineWaves", writingError};
  const Outcome atClose{"closeOutput", wavNotClosed};
  struct Case {
    const char* name;
    const Bytes& tape;
    const Bytes& output;
    std::size_t limit; // bytes of the output that fit on the disk
    Outcome outcome;   // without the reason
  };
  const std::vector<Case> cases{
      {"header: no byte fits, small output", smallTape, smallOutput, 0, atClose},
      {"header: cut in the sample rate, small output", smallTape, smallOutput, sampleRateOffset + 2,
       atClose},
      {"header: no byte fits, large output", largeTape, largeOutput, 0, atSample},
      {"header: cut in the data length, large output", largeTape, largeOutput, wavHeaderSize - 1,
       atSample},
      {"samples: the first buffer does not fit", largeTape, largeOutput, wavHeaderSize, atSample},
      {"samples: one byte of the first buffer missing", largeTape, largeOutput,
       streamBufferSize - 1, atSample},
      {"samples: the first buffer fits, the second does not", largeTape, largeOutput,
       streamBufferSize, atSample},
      {"samples: cut inside the third buffer", largeTape, largeOutput,
       2 * streamBufferSize + streamBufferSize / 2, atSample},
      {"close: every full buffer fits, the last bytes do not", largeTape, largeOutput, lastFlush,
       atClose},
      {"close: the last byte does not fit", largeTape, largeOutput, largeOutput.size() - 1,
       atClose},
      {"close: the last byte does not fit, small output", smallTape, smallOutput,
       smallOutput.size() - 1, atClose},
      {"no fault: the large output fits exactly", largeTape, largeOutput, largeOutput.size(), {}},
      {"no fault: the small output fits exactly", smallTape, smallOutput, smallOutput.size(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string input = folder.write("tape.csw", c.tape);
    folder.write("tape.wav", earlierWav);
    Outcome outcome;
    {
      const FileSizeLimit diskSpace(c.limit);
      outcome = convert(input);
    }
    const bool failed = !c.outcome.failedStep.empty();
    Outcome expected = c.outcome;
    if (failed) {
      expected.message += " (" + folder.file("tape.wav") + ": " + diskFullReason + ")";
    }
    EXPECT_EQ(outcome, expected);
    EXPECT_EQ(driver::fileCloseFailed(), failed)
        << "a failed close must be told so that the program ends";
    EXPECT_EQ(readBytes(folder.file("tape.wav")), failed ? earlierWav : c.output);
    EXPECT_EQ(folder.listing(), (Listing{"tape.csw", "tape.wav"})) << "a temporary file is left";
    EXPECT_EQ(readBytes(input), c.tape);
    resetDriver();
  }
}

// Without a buffer every byte goes to the file at once, so a full disk stops
// the header in the group it strikes. With the buffer the same disk lets
// writeHeader pass and fails the close, and the samples fail at the one that
// fills the buffer. Whichever, the output is never put in the named file's
// place, which keeps what it held, and nothing else is left.
TEST(WavDeviceFaultTest, AFullDiskWhileTheHeaderOrTheSamplesAreWritten) {
  SKIP_WITHOUT_FILE_SIZE_LIMIT();
  constexpr std::int32_t sampleCount = 3;
  TempDir folder;
  const std::string path = folder.file("out.wav");
  const Bytes earlier{'o', 'l', 'd'};
  const std::string full = writingError + " (" + path + ": " + diskFullReason + ")";
  const auto leftAsItWas = [&] {
    EXPECT_EQ(readBytes(path), earlier);
    EXPECT_EQ(folder.listing(), Listing{"out.wav"}) << "a temporary file is left";
  };
  folder.write("out.wav", earlier);
  for (std::size_t limit = 0; limit < wavHeaderSize; ++limit) {
    SCOPED_TRACE("unbuffered, " + std::to_string(limit) + " bytes fit");
    WAVSound device;
    device.outputFile.fileStream.rdbuf()->pubsetbuf(nullptr, 0);
    {
      const FileSizeLimit diskSpace(limit);
      device.openOutputFile(path);
      EXPECT_THROW_MSG(device.writeHeader(tapeRate, sampleCount), SoundError, full);
      EXPECT_TRUE(device.finishOutput()) << "an output that met a failure is not kept";
    }
    leftAsItWas();
  }

  const std::size_t headerLimit = wavHeaderSize / 2;
  const auto manySamples = static_cast<std::int32_t>(2 * streamBufferSize);
  {
    SCOPED_TRACE("buffered header");
    WAVSound device;
    const FileSizeLimit diskSpace(headerLimit);
    device.openOutputFile(path);
    EXPECT_NO_THROW(device.writeHeader(tapeRate, sampleCount));
    EXPECT_TRUE(device.finishOutput());
    EXPECT_EQ(device.outputFailureReason(), path + ": " + diskFullReason);
  }
  leftAsItWas();

  {
    SCOPED_TRACE("buffered samples");
    WAVSound device;
    const FileSizeLimit diskSpace(headerLimit);
    device.openOutputFile(path);
    device.writeHeader(tapeRate, manySamples);
    std::int32_t written = 0;
    const auto writeAll = [&] {
      for (; written < manySamples; ++written) {
        device.writeSample(0);
      }
    };
    EXPECT_THROW_MSG(writeAll(), SoundError, full);
    EXPECT_EQ(static_cast<std::size_t>(written), streamBufferSize - wavHeaderSize - 1)
        << "the sample that fills the buffer is the one that fails";
    EXPECT_TRUE(device.closeFiles());
  }
  leftAsItWas();
}

// ---------------------------------------------------------------- misplaced files

// Inputs and outputs that are not what they should be, found before any
// output is written: the message says which, the input stays as it was, and
// the folder holds nothing new.
TEST_F(DriverFaultTest, FailuresBeforeTheOutputLeaveNoOutput) {
  // A stored zlib stream inflates byte by byte as it is read: cut after its
  // 2-byte header, a 5-byte block header and 100 of its 300 pulse bytes, the
  // file holds exactly 100 pulses, and a zlib stream cut short: the file is
  // refused as cut, not for its total.
  constexpr std::size_t zlibHeaderSize = 2;
  constexpr std::size_t storedBlockHeaderSize = 5;
  constexpr std::uint32_t pulsesWritten = 300;
  constexpr std::uint32_t pulsesKept = 100;
  constexpr std::uint8_t pulseByte = 100;
  const CswHeader stored = CswHeader().zrle().declaring(pulsesWritten);
  const Bytes halfDownloaded =
      prefix(test_support::buildCswWithData(
                 stored, test_support::zlibCompress(Bytes(pulsesWritten, pulseByte),
                                                    test_support::zlibStoredLevel)),
             test_support::cswHeaderSize + zlibHeaderSize + storedBlockHeaderSize + pulsesKept);

  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare; // makes the folder's content
    Outcome outcome;                             // its message without the input's path
    bool namesInput = false;                     // the input's path follows the message
    std::string reason;                          // the reason, "%" standing for the output
    Listing after;
  };
  const std::vector<Case> cases{
      {"input missing",
       [](const TempDir&) {},
       {"loadPulses", couldNotOpen},
       true,
       "No such file or directory",
       {}},
      {"input is a folder",
       [](const TempDir& folder) { fs::create_directory(folder.file("tape.csw")); },
       {"loadPulses", couldNotOpen},
       true,
       "Is a directory",
       {"tape.csw/"}},
      {"input is empty",
       [](const TempDir& folder) { folder.write("tape.csw", {}); },
       {"loadPulses", readingError},
       false,
       "the file is empty",
       {"tape.csw"}},
      {"input is a WAV file under a CSW name",
       [](const TempDir& folder) {
         folder.write("tape.csw", test_support::writtenHeader(tapeRate, 0));
       },
       {"loadPulses", "Doesn't appear to be a valid CSW file"},
       false,
       driver::unrecognisedReason(),
       {"tape.csw"}},
      {"input is a half-downloaded Z-RLE file",
       [&](const TempDir& folder) { folder.write("tape.csw", halfDownloaded); },
       {"loadPulses", "Unexpected end of file (the file ends at byte " +
                          std::to_string(halfDownloaded.size()) + ", inside the zlib stream)"},
       false,
       "",
       {"tape.csw"}},
      {"output name taken by a folder",
       [](const TempDir& folder) {
         folder.write("tape.csw", tapeOf(3));
         fs::create_directory(folder.file("tape.wav"));
         folder.write("tape.wav/keep", {1, 2, 3});
       },
       {"createOutput", outputNotOpened},
       false,
       "%: Is a directory",
       {"tape.csw", "tape.wav/", "tape.wav/keep"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string input = folder.file("tape.csw");
    c.prepare(folder);
    std::vector<std::pair<std::string, Bytes>> before;
    for (const std::string& name : c.after) {
      if (name.back() != '/') {
        before.emplace_back(name, readBytes(folder.file(name)));
      }
    }
    Outcome expected = c.outcome;
    if (c.namesInput) {
      expected.message += input;
    }
    if (!c.reason.empty()) {
      std::string reason = c.reason;
      if (reason[0] == '%') {
        reason.replace(0, 1, folder.file("tape.wav"));
      }
      expected.message += " (" + reason + ")";
    }
    EXPECT_EQ(convert(input), expected);
    EXPECT_FALSE(driver::fileCloseFailed());
    EXPECT_EQ(folder.listing(), c.after);
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(readBytes(folder.file(name)), bytes) << name << " changed";
    }
    resetDriver();
  }
}

// Both devices read through the same file holder: a folder, an empty file and
// a file whose bytes cannot be read are refused with the holder's texts, and
// the device opens a good file afterwards.
TEST(DeviceFaultTest, UnusableInputsAreRefusedAndTheDeviceStaysUsable) {
  TempDir folder;
  const std::string missing = folder.file("missing");
  const std::string directory = folder.file("folder.csw");
  fs::create_directory(directory);
  const std::string empty = folder.write("empty", {});
  // Reading this process's memory from address 0, which is never mapped,
  // fails with an input/output error: a file on a failing disk.
  const std::string unreadable = "/proc/self/mem";
  const std::string goodCsw = folder.write("good.csw", tapeOf(3));
  const std::string goodWav =
      folder.write("good.wav", riffFile(fmtChunk(tapeRate) + chunk("data", {0x80})));

  struct Input {
    const char* name;
    std::string path;
    std::string message;
    std::string cswReason = {}; // what the CSW device adds to the message
  };
  const std::array inputs{
      Input{"missing", missing, couldNotOpen + missing + " (No such file or directory)"},
      Input{"a folder", directory, couldNotOpen + directory + " (Is a directory)"},
      Input{"empty", empty, readingError, " (the file is empty)"},
      Input{"unreadable", unreadable, readingError},
  };
  struct Device {
    const char* name;
    std::function<std::unique_ptr<SoundBase>()> make;
    std::string goodFile;
    bool csw;
  };
  const std::array devices{
      Device{"CSW", [] { return std::make_unique<CSWSound>(); }, goodCsw, true},
      Device{"WAV", [] { return std::make_unique<WAVSound>(); }, goodWav, false},
  };
  for (const Device& d : devices) {
    const std::unique_ptr<SoundBase> device = d.make();
    for (const Input& input : inputs) {
      SCOPED_TRACE(std::string(d.name) + " device, input " + input.name);
      EXPECT_THROW_MSG(device->openInputFile(input.path), SoundError,
                       input.message + (d.csw ? input.cswReason : ""));
      EXPECT_FALSE(device->closeFiles());
      EXPECT_NO_THROW(device->openInputFile(d.goodFile));
      EXPECT_FALSE(device->closeFiles());
    }
  }
  EXPECT_EQ(folder.listing(), (Listing{"empty", "folder.csw/", "good.csw", "good.wav"}));
}

TEST(WavDeviceFaultTest, AnOutputInAMissingFolderIsNotCreated) {
  TempDir folder;
  WAVSound device;
  EXPECT_THROW_MSG(device.openOutputFile(folder.file("missing/out.wav")), SoundError,
                   outputNotOpened + " (" + folder.file("missing/out.wav") +
                       ": No such file or directory)");
  EXPECT_FALSE(device.closeFiles());
  EXPECT_TRUE(folder.listing().empty());
}

// ---------------------------------------------------------------- cut files

// A CSW file that ends at every byte of a valid header, extension included.
// Through the driver, so that the input is seen to stay as it was and no
// output to appear.
TEST_F(DriverFaultTest, ACswFileCutAtEveryByteOfItsHeader) {
  // Version 2.01 with flags bit 2, so that an extension entry of type 2 is
  // admitted: count 2, an entry of type 2 holding 'x', an entry of type 1
  // holding two bytes that are skipped.
  const CswHeader header =
      CswHeader().withVersion(2, 1).withFlags(0x05).withExtension({2, 2, 1, 'x', 1, 2, 9, 9});
  const std::size_t headerSize = test_support::cswHeaderSize + header.extension.size();
  const std::string version = "Not a supported version of CSW file format";

  struct Cut {
    std::size_t first; // the shortest file of the row, in bytes
    std::size_t last;  // the longest
    const char* what;  // the field the file ends in
    std::string message;
    std::string part = {}; // the part of the header the refusal says the file ends in
  };
  // A file shorter than the signature and its 1A is no CSW file, nor any
  // tape image: the refusal says so, in the words of the table of formats
  // (test_tape_images.cpp holds them word for word).
  const std::string noTapeImage = " (" + driver::unrecognisedReason() + ")";
  const std::vector<Cut> cuts{
      {0, 0, "nothing", readingError + " (the file is empty)"},
      {1, 21, "the signature", readingError + noTapeImage},
      {22, 22, "the terminator", readingError + noTapeImage},
      // Both version bytes are read at the end of the file and become 255.
      {23, 23, "the major version", version, "the header's version"},
      // The minor version is read as 255, unchecked; the sample rate fails.
      {24, 24, "the minor version", readingError, "the header's version"},
      {25, 28, "the sample rate", readingError, "the header's sample rate"},
      {29, 32, "the pulse total", readingError, "the header's pulse total"},
      {33, 33, "the compression type", readingError, "the header's compression type"},
      {34, 34, "the flags", readingError, "the header's flags"},
      // The extension length is read as 255, unchecked; the application fails.
      {35, 35, "the extension length", readingError, "the header's extension length"},
      {36, 51, "the encoding application", readingError, "the header's encoding application"},
      {52, 52, "the extension's entry count", readingError, "the header extension"},
      {53, 54, "the first entry's type and length", readingError, "the header extension"},
      {55, 55, "the first entry's data", readingError, "the header extension"},
      {56, 57, "the second entry's type and length", readingError, "the header extension"},
      // The skip stops at the end of the file; the seek to the data fails.
      {58, 59, "the second entry's skipped data", readingError, "the header extension"},
      {60, 60, "the pulse data", wrongTotal + "3"},
  };
  ASSERT_EQ(cuts.back().last, headerSize);
  for (std::size_t row = 1; row < cuts.size(); ++row) {
    ASSERT_EQ(cuts[row].first, cuts[row - 1].last + 1) << "the rows leave out a cut";
  }
  for (const std::uint8_t compression : {test_support::cswRle, cswZrle}) {
    const Bytes file = test_support::buildCsw(header.withCompression(compression), {5, 10000, 255});
    for (const Cut& cut : cuts) {
      for (std::size_t size = cut.first; size <= cut.last; ++size) {
        SCOPED_TRACE(std::string(compression == cswZrle ? "Z-RLE" : "RLE") + ", ends in " +
                     cut.what + " after " + std::to_string(size) + " bytes");
        TempDir folder;
        const Bytes bytes = prefix(file, size);
        const std::string input = folder.write("tape.csw", bytes);
        const std::string reason =
            cut.part.empty()
                ? ""
                : " (the file ends at byte " + std::to_string(size) + ", inside " + cut.part + ")";
        EXPECT_EQ(convert(input), (Outcome{"loadPulses", cut.message + reason}));
        EXPECT_FALSE(driver::fileCloseFailed());
        EXPECT_EQ(folder.listing(), Listing{"tape.csw"});
        EXPECT_EQ(readBytes(input), bytes);
      }
    }
  }
}

// A WAV file that ends at every byte of a valid header: as cut, the RIFF
// length no longer fits; with the RIFF length mended to the cut (as some
// tools do), the walk meets the cut.
TEST(WavDeviceFaultTest, AWavFileCutAtEveryByteOfItsHeader) {
  const Bytes file = test_support::writtenHeader(tapeRate, 3) + Bytes{0x00, 0x80, 0xFF};
  const std::string headerLength = "WAV file has incorrect length in header";
  const std::string noData = "WAV file hasn't a data chunk";
  constexpr std::size_t riffPreamble = 8;
  constexpr std::size_t riffLengthOffset = 4;

  struct Cut {
    bool mended;         // the RIFF length says the cut file's length
    std::size_t first;   // the shortest file of the row, in bytes
    std::size_t last;    // the longest
    const char* what;    // the field the file ends in
    std::string message; // empty: the file opens
  };
  const std::vector<Cut> cuts{
      {false, 0, 3, "the RIFF tag", readingError},
      {false, 4, 7, "the RIFF length", readingError},
      {false, 8, file.size() - 1, "anywhere after the RIFF length", headerLength},
      {true, 8, 11, "the form type", readingError},
      // Fewer than 8 bytes after "WAVE": no chunk at all.
      {true, 12, 19, "the fmt chunk's tag and length", noData},
      {true, 20, 35, "the fmt chunk's fields", readingError},
      {true, 36, 43, "the data chunk's tag and length", noData},
      // A data chunk running past the end of the file is accepted.
      {true, 44, file.size() - 1, "the samples", ""},
  };
  TempDir folder;
  for (const Cut& cut : cuts) {
    for (std::size_t size = cut.first; size <= cut.last; ++size) {
      SCOPED_TRACE(std::string(cut.mended ? "RIFF length mended, " : "") + "ends in " + cut.what +
                   " after " + std::to_string(size) + " bytes");
      Bytes bytes = prefix(file, size);
      if (cut.mended) {
        const Bytes length = le32(static_cast<std::uint32_t>(size - riffPreamble));
        std::copy(length.begin(), length.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(riffLengthOffset));
      }
      const std::string input = folder.write("cut.wav", bytes);
      WAVSound device;
      if (cut.message.empty()) {
        EXPECT_NO_THROW(device.openInputFile(input));
      } else {
        EXPECT_THROW_MSG(device.openInputFile(input), SoundError, cut.message);
      }
      EXPECT_FALSE(device.closeFiles());
      EXPECT_EQ(readBytes(input), bytes);
    }
  }
  EXPECT_EQ(folder.listing(), Listing{"cut.wav"});
}

// ---------------------------------------------------------------- every text

// One error and the smallest input that raises it.
struct TextCase {
  const char* raiser;              // the device or the driver whose error it is
  const char* input;               // the smallest input, in words
  test_support::ErrorCode code;    // the error in its unit's table
  std::string text;                // its text, exactly, with any name or number
  std::function<void()> raise;     // raises it
  bool needsFileSizeLimit = false; // raised by a full disk: Linux only
};

// Errors no input can raise, with their texts and the reason.
struct UnreachableText {
  test_support::ErrorCode code; // the error in its unit's table
  const char* text;             // its text, exactly
  const char* reason;           // why no input raises it
};

// "Zstream not initialising": inflateInit fails only when it cannot allocate
// its few kilobytes of state or when the zlib linked is not the one compiled
// against; no file brings either about.
// "Could not close CSW file": closing a file opened for reading fails only
// when close(2) itself does (an interrupted or failed close on a network
// file system); no file brings that about.
const std::array unreachableTexts{
    UnreachableText{CswError::zstreamNotInitialising, "Zstream not initialising",
                    "needs inflateInit to fail"},
    UnreachableText{driver::DriverError::couldNotCloseCsw, "Could not close CSW file",
                    "needs close(2) of a read-only file to fail"},
};

// Every error text of the CSW device, the WAV device, their file holders and
// the driver, each with the smallest input: file bytes, and calls where the
// text needs them. Files are written into folder.
std::vector<TextCase> everyText(const TempDir& folder) {
  // The first size bytes of a CSW header.
  const auto headerStart = [](const CswHeader& header, std::size_t size) {
    return prefix(test_support::cswHeaderBytes(header, 0), size);
  };
  // Writes a file and returns its path.
  const auto file = [&folder](const std::string& name, const Bytes& bytes) {
    return folder.write(name, bytes);
  };
  // Opens a file of the bytes on a new CSW device.
  const auto openCsw = [&file](const std::string& name, const Bytes& bytes) {
    return [=] { CSWSound().openInputFile(file(name, bytes)); };
  };
  // Opens a file of the bytes on a new WAV device.
  const auto openWav = [&file](const std::string& name, const Bytes& bytes) {
    return [=] { WAVSound().openInputFile(file(name, bytes)); };
  };
  // Converts a CSW file of the bytes, named name.
  const auto convertCsw = [&file](const std::string& name, const Bytes& bytes) {
    return [=] {
      const std::string input = file(name, bytes);
      driver::closeOutput();
      driver::loadPulses(input);
      driver::createOutput(input);
      driver::synthesiseSineWaves(false);
      driver::closeOutput();
    };
  };

  const CswHeader valid;
  const CswHeader zrle = valid.zrle();
  const Bytes onePulse = test_support::buildCsw(valid, {5});
  const Bytes onePulseZrle = test_support::buildCsw(zrle, {5});
  const Bytes wav = riffFile(fmtChunk() + chunk("data", {0x80}));
  const std::string missingCsw = folder.file("missing.csw");
  const std::string missingWav = folder.file("missing.wav");
  constexpr std::uint32_t largestSampleCount = 4294967295U - 36U;

  return {
      // The CSW device, in the order its checks run.
      {"CSW", "a second open", CswError::alreadyOpen, "A CSW file is already open",
       [=] {
         CSWSound csw;
         csw.openInputFile(file("open.csw", onePulse));
         csw.openInputFile(file("open.csw", onePulse));
       }},
      {"CSW", "a missing file", SoundFileError::couldNotOpen, couldNotOpen + missingCsw,
       [=] { CSWSound().openInputFile(missingCsw); }},
      {"CSW", "an empty file", SoundFileError::fileReadingError, readingError,
       openCsw("empty.csw", {})},
      {"CSW", "22 zero bytes", CswError::notCsw, "Doesn't appear to be a valid CSW file",
       openCsw("zeros.csw", Bytes(22, 0))},
      {"CSW", "the signature and 1A", CswError::unsupportedVersion,
       "Not a supported version of CSW file format",
       openCsw("signature.csw", headerStart(valid, 23))},
      {"CSW", "a header up to the pulse total, rate 0", CswError::sampleRateZero,
       "Sampling rate is 0", openCsw("rate0.csw", headerStart(valid.withRate(0), 33))},
      {"CSW", "a header up to compression type 3", CswError::unsupportedCompression,
       "Not a supported compression type",
       openCsw("type3.csw", headerStart(valid.withCompression(3), 34))},
      {"CSW", "a 2.00 header up to flags 02", CswError::reservedFlags,
       "Flags bits 1 to 7 are not 0", openCsw("flags.csw", headerStart(valid.withFlags(0x02), 35))},
      {"CSW", "a header with extension length 1", CswError::badExtension,
       "Doesn't appear to have a valid header extention",
       openCsw("extension.csw",
               headerStart(valid.withExtensionLength(1), test_support::cswHeaderSize))},
      {"CSW", "Z-RLE data 00 00, no zlib stream", CswError::decompressingError,
       "Decompressing CSW file error",
       openCsw("notzlib.csw", test_support::buildCswWithData(zrle, {0x00, 0x00}))},
      {"CSW", "Z-RLE data inflating to 00, 0 declared", CswError::unexpectedEnd,
       "Unexpected end of file",
       openCsw("cut.csw",
               test_support::buildCswWithData(zrle.declaring(0), test_support::zlibCompress({0})))},
      // The readers refuse a cut file; the device on its own reads it.
      {"CSW", "Z-RLE data of one byte of zlib stream, read as the readers read them",
       CswError::zlibStreamCut, "Unexpected end of file",
       [=] {
         CSWSound csw;
         csw.refuseCutFiles = true;
         csw.openInputFile(file("cutstream.csw", test_support::buildCswWithData(zrle, {0x78})));
       }},
      {"CSW", "a header declaring 1 pulse, no data", CswError::wrongPulseTotal, wrongTotal + "1",
       openCsw("total.csw", test_support::buildCswWithData(valid.declaring(1), {}))},
      {"CSW", "RLE pulse 5, the stream broken down, readPulse", CswError::cswReadingError,
       "CSW file reading error",
       [=] {
         CSWSound csw;
         csw.openInputFile(file("broken.csw", onePulse));
         csw.inputFile.fileStream.setstate(std::ios::badbit);
         csw.readPulse();
       }},
      {"CSW", "Z-RLE pulse 5, the stream broken down, readPulse", CswError::majorReadingError,
       "Major CSW file reading error",
       [=] {
         CSWSound csw;
         csw.openInputFile(file("broken.csw", onePulseZrle));
         csw.inputFile.fileStream.setstate(std::ios::badbit);
         csw.readPulse();
       }},

      // The WAV device's output side.
      {"WAV", "a second output open", WavError::outputAlreadyOpen,
       "A WAV output file is already open",
       [&folder] {
         WAVSound device;
         device.openOutputFile(folder.file("out.wav"));
         device.openOutputFile(folder.file("out.wav"));
       }},
      {"WAV", "an output in a missing folder", WavError::outputNotOpened, outputNotOpened,
       [&folder] { WAVSound().openOutputFile(folder.file("missing/out.wav")); }},
      {"WAV", "a sample with no output open", SoundFileError::fileWritingError, writingError,
       [] { WAVSound().writeSample(0); }},

      // The WAV device's input side, in the order its checks run.
      {"WAV", "a second input open", WavError::inputAlreadyOpen, "A WAV input file is already open",
       [=] {
         WAVSound device;
         device.openInputFile(file("open.wav", wav));
         device.openInputFile(file("open.wav", wav));
       }},
      {"WAV", "a missing file", SoundFileError::couldNotOpen, couldNotOpen + missingWav,
       [=] { WAVSound().openInputFile(missingWav); }},
      {"WAV", "an empty file", SoundFileError::fileReadingError, readingError,
       openWav("empty.wav", {})},
      {"WAV", "RIFX", WavError::notAWaveFile, "Doesn't appear to be a valid WAV file",
       openWav("rifx.wav", bytesOf("RIFX"))},
      {"WAV", "RIFF, length 1, nothing more", WavError::headerLength,
       "WAV file has incorrect length in header", openWav("length.wav", bytesOf("RIFF") + le32(1))},
      {"WAV", "a chunk of length 2147483647", WavError::chunkLength,
       "WAV file has incorrect length in chunk identifier",
       openWav("chunk.wav", riffFile(claimingChunk("junk", 2147483647U)))},
      {"WAV", "fmt with format tag 3", WavError::unsupportedFormat,
       "WAV file uses unsupported data format",
       openWav("format.wav", riffFile(claimingChunk("fmt ", 16, le16(3))))},
      {"WAV", "fmt with 3 channels", WavError::channels, "WAV file neither stereo nor mono",
       openWav("channels.wav", riffFile(claimingChunk("fmt ", 16, le16(1) + le16(3))))},
      {"WAV", "fmt with rate 2147483648", WavError::sampleRateTooHigh,
       "Sampling rate more than 2147483647",
       openWav("rate.wav",
               riffFile(claimingChunk("fmt ", 16, le16(1) + le16(1) + le32(2147483648U))))},
      {"WAV", "fmt with 24 bits", WavError::sampleBits, "WAV file neither 8 bit nor 16 bit",
       openWav("bits.wav", riffFile(chunk("fmt ", fmtBody(1, 1, tapeRate, 24))))},
      {"WAV", "two empty data chunks", WavError::secondDataChunk, "More than 1 data chunk",
       openWav("data2.wav", riffFile(chunk("data", {}) + chunk("data", {})))},
      {"WAV", "stereo fmt only", WavError::stereo, "Stereo samples not supported",
       openWav("stereo.wav", riffFile(fmtChunk(tapeRate, 2)))},
      {"WAV", "16-bit fmt only", WavError::sixteenBit, "16 bit samples not supported",
       openWav("16.wav", riffFile(fmtChunk(tapeRate, 1, 16)))},
      {"WAV", "stereo 16-bit fmt only", WavError::stereoSixteenBit,
       "Stereo and 16 bit samples not supported",
       openWav("stereo16.wav", riffFile(fmtChunk(tapeRate, 2, 16)))},
      {"WAV", "RIFF WAVE and no chunk", WavError::noDataChunk, "WAV file hasn't a data chunk",
       openWav("nodata.wav", riffFile({}))},
      {"WAV", "an empty data chunk only", WavError::noFormatChunk, "WAV file hasn't a format chunk",
       openWav("nofmt.wav", riffFile(chunk("data", {})))},
      {"WAV", "one sample, the stream broken down, readSample", WavError::sampleReadingError,
       "WAV file reading error",
       [=] {
         WAVSound device;
         device.openInputFile(file("broken.wav", wav));
         device.inputFile.fileStream.setstate(std::ios::badbit);
         device.readSample();
       }},

      // The driver's own texts.
      {"driver", "pulse 1, no memory available", driver::DriverError::notEnoughMemory,
       "Not enough memory for the pulses of this file",
       [=] {
         const std::string input = file("memory.csw", onePulse);
         const AvailableMemory none(0);
         driver::loadPulses(input);
       }},
      {"driver", "pulse 1, a disk with no room left", driver::DriverError::couldNotCloseWav,
       wavNotClosed,
       [=] {
         const std::string input = file("full.csw", test_support::buildCsw(valid, {1}));
         driver::closeOutput();
         driver::loadPulses(input);
         driver::createOutput(input);
         driver::synthesiseSineWaves(false);
         const FileSizeLimit noRoom(0);
         driver::closeOutput();
       },
       true},
      {"driver", "pulse 2 and a pulse of length 0, 2 declared",
       driver::DriverError::samplesIncorrect, "Number of samples output incorrect",
       convertCsw("short.csw",
                  test_support::buildCswWithData(valid.declaring(2), {2, 0, 0, 0, 0, 0}))},
      {"driver", "pulse 1 in a CSW file named .wav", driver::DriverError::outputWouldReplaceInput,
       "The WAV file would replace the CSW file", convertCsw("named.wav", onePulse)},
      {"driver", "pulses 4294967259 and 1", driver::DriverError::tooManySamples,
       "Too many samples for a WAV file",
       convertCsw("long.csw", test_support::buildCsw(valid, {largestSampleCount, 1}))},
  };
}

TEST(ErrorTextTest, EveryTextIsRaisedByItsSmallestInput) {
  TempDir folder;
  for (const TextCase& c : everyText(folder)) {
    SCOPED_TRACE(std::string(c.raiser) + ": " + c.input);
#ifdef _WIN32
    if (c.needsFileSizeLimit) {
      continue; // a full disk needs a file size limit: Linux only
    }
#endif
    try {
      c.raise();
      ADD_FAILURE() << "nothing thrown";
    } catch (const ErrorFamily& error) {
      EXPECT_TRUE(test_support::hasCode(error, c.code))
          << "\"" << error.what() << "\" is not the error of the row";
      // The text alone: a reason the system gives may follow it (see below).
      const auto* sound = dynamic_cast<const SoundError*>(&error);
      EXPECT_EQ(sound != nullptr ? sound->message() : std::string(error.what()), c.text);
    }
  }
  ASSERT_NO_THROW(driver::closeOutput());
}

// The texts that say why: the system's reason follows in parentheses, after
// the output's path for the output's errors. Each row makes the failure for
// real and checks the text and the reason apart, as the window shows them.
TEST(ErrorTextTest, TheSystemsReasonFollowsTheText) {
  TempDir folder;
  const std::string tape = folder.write("tape.csw", tapeOf(3));
  const std::string lockedFolder = folder.file("locked");
  fs::create_directory(lockedFolder);
  folder.write("locked/tape.csw", tapeOf(3));
  fs::permissions(lockedFolder, fs::perms::owner_exec | fs::perms::owner_read);
  // The superuser writes into a folder whatever its permissions say, and on
  // Windows a folder's read-only mark stops nobody.
  const bool permissionsHold = [&] {
    const std::string probe = lockedFolder + "/probe";
    if (!std::ofstream(probe).is_open()) {
      return true;
    }
    std::error_code unknown;
    return !fs::remove(probe, unknown);
  }();
  const auto converting = [](const std::string& input) {
    return [input] {
      driver::closeOutput();
      driver::loadPulses(input);
      driver::createOutput(input);
      driver::synthesiseSineWaves(false);
      driver::closeOutput();
    };
  };
  const auto writingTo = [](const std::string& output, std::int32_t samples) {
    return [=] {
      WAVSound device;
      device.openOutputFile(output);
      device.writeHeader(tapeRate, samples);
      for (std::int32_t i = 0; i < samples; ++i) {
        device.writeSample(0);
      }
      if (device.finishOutput()) {
        throw SoundError(wavNotClosed, device.outputFailureReason());
      }
    };
  };
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string message;
    std::string reason;
    bool needsPermissions = false;
  };
  const std::string missing = folder.file("missing.csw");
  // A tape file cut short, and files of no tape image: what was found.
  const Bytes cswTape = tapeOf(3);
  const std::string cutInTheRate = folder.write("rate.csw", prefix(cswTape, 27));
  const std::string cutStream = folder.write(
      "stream.csw", prefix(test_support::buildCsw(CswHeader().zrle(), Pulses(100, 5)), 56));
  const std::string empty = folder.write("empty.csw", {});
  const std::string text = folder.write("text.csw", bytesOf("hello\n"));
  const std::string longText = folder.write("text.tzx", bytesOf("Not a tape at all, sorry"));
  const std::string noTapeImage = driver::unrecognisedReason();
  std::vector<Case> cases{
      {"input cut in its header's sample rate", converting(cutInTheRate), readingError,
       "the file ends at byte 27, inside the header's sample rate"},
      {"input cut in its zlib stream", converting(cutStream), "Unexpected end of file",
       "the file ends at byte 56, inside the zlib stream"},
      {"input empty", converting(empty), readingError, "the file is empty"},
      {"input a 6-byte text", converting(text), readingError, noTapeImage},
      {"input a text", converting(longText), "Doesn't appear to be a valid CSW file", noTapeImage},
      {"input missing", converting(missing), couldNotOpen + missing, "No such file or directory"},
      {"input a folder", converting(lockedFolder), couldNotOpen + lockedFolder, "Is a directory"},
      {"output folder missing", writingTo(folder.file("none/out.wav"), 0), outputNotOpened,
       folder.file("none/out.wav") + ": No such file or directory"},
      {"output a folder", writingTo(lockedFolder, 0), outputNotOpened,
       lockedFolder + ": Is a directory"},
      {"output in a folder the user may not write", converting(lockedFolder + "/tape.csw"),
       outputNotOpened, lockedFolder + "/tape.wav: Permission denied", true},
  };
  if (fs::exists("/dev/full")) {
    const auto largeOutput = static_cast<std::int32_t>(4 * streamBufferSize);
    cases.push_back({"a full disk while writing", writingTo("/dev/full", largeOutput), writingError,
                     "/dev/full: No space left on device"});
    cases.push_back({"a full disk at the close", writingTo("/dev/full", 1), wavNotClosed,
                     "/dev/full: No space left on device"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && !permissionsHold) {
      continue;
    }
    bool thrown = false;
    try {
      c.raise();
    } catch (const SoundError& error) {
      thrown = true;
      EXPECT_EQ(error.message(), c.message);
      EXPECT_EQ(error.reason(), c.reason);
      EXPECT_EQ(std::string(error.what()), c.message + " (" + c.reason + ")");
    }
    EXPECT_TRUE(thrown) << "nothing was thrown";
  }
  fs::permissions(lockedFolder, fs::perms::owner_all);
  EXPECT_EQ(folder.listing(), (Listing{"empty.csw", "locked/", "locked/tape.csw", "rate.csw",
                                      "stream.csw", "tape.csw", "text.csw", "text.tzx"}));
  ASSERT_NO_THROW(driver::closeOutput());
}

// Every error of every unit's table: the file holders', both devices' and
// the driver's.
std::vector<test_support::ErrorCode> everyTableEntry() {
  std::vector<test_support::ErrorCode> codes;
  const auto add = [&codes](const auto& table) {
    for (const auto& entry : table) {
      codes.emplace_back(entry.code);
    }
  };
  add(soundFileErrors);
  add(cswErrors);
  add(wavErrors);
  add(driver::driverErrors);
  return codes;
}

// Every error of the units' tables has its row above, or is listed as
// unreachable with its exact text: a new error without a row fails here.
TEST(ErrorTextTest, EveryErrorOfTheTablesHasItsRow) {
  TempDir folder;
  const std::vector<TextCase> table = everyText(folder);
  for (const test_support::ErrorCode& code : everyTableEntry()) {
    SCOPED_TRACE(test_support::textOf(code));
    const bool inTable =
        std::any_of(table.begin(), table.end(), [&](const TextCase& c) { return c.code == code; });
    const auto unreachable = std::find_if(unreachableTexts.begin(), unreachableTexts.end(),
                                          [&](const UnreachableText& u) { return u.code == code; });
    EXPECT_TRUE(inTable || unreachable != unreachableTexts.end()) << "no row raises this error";
    EXPECT_FALSE(inTable && unreachable != unreachableTexts.end())
        << "an error listed as unreachable is raised";
    if (unreachable != unreachableTexts.end()) {
      EXPECT_EQ(std::string(test_support::textOf(code)), unreachable->text);
    }
  }
}

// ---------------------------------------------------------------- memory

// A Z-RLE file in folder of count pulses of one sample, which it declares:
// a few kilobytes for millions of pulses. Returns its path.
std::string writeBomb(const TempDir& folder, std::uint32_t count) {
  CswHeader header;
  header.compression = cswZrle;
  header.totalPulses = count;
  return folder.write("bomb.csw", test_support::buildCswWithData(
                                      header, test_support::zlibOfRepeatedByte(1, count)));
}

// A few kilobytes of Z-RLE data holding 4 Mi pulses, whose list takes
// 16 MiB: refused before the list is filled, with the figures, when less is
// available; converted when enough is. The report says what the conversion
// says.
TEST_F(DriverFaultTest, APulseListLargerThanTheMemoryAvailableIsRefusedFirst) {
  constexpr std::uint64_t mebibyte = 1024 * 1024;
  constexpr std::uint32_t pulseCount = 4 * mebibyte;
  TempDir folder;
  const std::string input = writeBomb(folder, pulseCount);
  const std::string refusal =
      "Not enough memory for the pulses of this file (4194304 pulses need 16 MiB, 15 MiB "
      "available)";
  {
    const AvailableMemory small(16 * mebibyte - 1);
    const bool measured = test_support::resetPeakResident();
    const std::uint64_t before = test_support::peakResidentBytes();
    EXPECT_EQ(convert(input), (Outcome{"loadPulses", refusal}));
    EXPECT_EQ(driver::loadedPulses().capacity(), 0U);
    if (measured) {
      EXPECT_LT(test_support::peakResidentBytes() - before, 8 * mebibyte)
          << "the list was filled before the refusal";
    }
    EXPECT_EQ(describeTape(input, false).error, refusal);
  }
  EXPECT_FALSE(driver::fileCloseFailed());
  EXPECT_EQ(folder.listing(), Listing{"bomb.csw"});
  {
    const AvailableMemory enough(16 * mebibyte);
    ASSERT_NO_THROW(driver::loadPulses(input));
    EXPECT_EQ(driver::loadedPulses().size(), pulseCount);
    EXPECT_EQ(describeTape(input, false).error, "");
  }
  driver::loadPulses(folder.write("tiny.csw", tapeOf(1)));
}

// A total the list could not hold, over data holding fewer pulses that it
// can: the total is refused as wrong, and with the total ignored the pulses
// of the data load. 45 short pulses and one long pulse are 50 bytes of RLE
// data, which could hold the 50 pulses declared; room is made for 48.
TEST_F(DriverFaultTest, ATotalTooLargeForTheMemoryOverDataThatFitIsOnlyAWrongTotal) {
  constexpr std::uint32_t declared = 50;
  constexpr std::uint64_t roomFor48Pulses = 48 * sizeof(driver::dataType::value_type);
  std::vector<std::uint32_t> pulses(45, 7);
  pulses.push_back(70000);
  CswHeader header;
  header.totalPulses = declared;
  TempDir folder;
  const std::string input =
      folder.write("wrong.csw", test_support::buildCsw(header, pulses));
  const AvailableMemory small(roomFor48Pulses);
  EXPECT_EQ(convert(input), (Outcome{"loadPulses", "Incorrect number of pulses by 4"}));
  driver::ignorePulseTotal(true);
  EXPECT_EQ(convert(input), Outcome{});
  driver::ignorePulseTotal(false);
  EXPECT_EQ(driver::loadedPulses(), pulses);
}

// When the system gives less than it said, the failed allocation gives the
// same kind of message. In a child process under an address-space limit;
// the sanitizers reserve more address space than any such limit allows.
TEST(MemoryFaultTest, AFailedAllocationOfThePulseListIsTheSameRefusal) {
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
  GTEST_SKIP() << "needs an address-space limit, which the address sanitizer and Windows lack";
#else
  constexpr std::uint64_t mebibyte = 1024 * 1024;
  constexpr std::uint32_t pulseCount = 16 * mebibyte;
  TempDir folder;
  const std::string input = writeBomb(folder, pulseCount);
  const pid_t child = fork();
  if (child == 0) {
    // 32 MiB more than the process holds now: the 64 MiB list cannot fit.
    std::ifstream status("/proc/self/statm");
    std::uint64_t pages = 0;
    status >> pages;
    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = pages * pageSize + 32 * mebibyte;
    setrlimit(RLIMIT_AS, &limit);
    const AvailableMemory plenty(std::uint64_t{1} << 40);
    int result = 1;
    try {
      driver::loadPulses(input);
    } catch (const SoundError& error) {
      result = error.message() == "Not enough memory for the pulses of this file" &&
                       error.reason().rfind("16777216 pulses need 64 MiB", 0) == 0 &&
                       driver::loadedPulses().capacity() == 0
                   ? 0
                   : 2;
    }
    _exit(result);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: nothing was refused, 2: another message";
#endif
}

// ---------------------------------------------------------------- zip bomb

// A Z-RLE file of a few kilobytes inflating to megabytes of pulses of one
// sample: the open reads every pulse once to check them, and must do it
// chunk by chunk, holding no memory in proportion to the inflated size (a
// list of the pulses would hold four bytes a pulse).
TEST(ZipBombTest, OpeningABombHoldsNoMemoryForWhatItInflatesTo) {
  constexpr std::uint64_t mebibyte = 1024 * 1024;
  constexpr std::uint32_t smallBomb = 1 * mebibyte;
  constexpr std::uint32_t largeBomb = 16 * mebibyte;
  // What a large bomb may add to the peak over a small one: noise, far below
  // the 60 MiB a pulse list of the difference would take.
  constexpr std::uint64_t allowance = 4 * mebibyte;
  // Far beyond the second or so that the open takes even when sanitized.
  constexpr double secondsAllowed = 30.0;

  TempDir folder;
  std::array<std::uint64_t, 2> growth{};
  std::size_t index = 0;
  bool measured = true;
  for (const std::uint32_t inflated : {smallBomb, largeBomb}) {
    SCOPED_TRACE(std::to_string(inflated / mebibyte) + " MiB inflated");
    const CswHeader header = CswHeader().zrle().declaring(inflated);
    const Bytes compressed = test_support::zlibOfRepeatedByte(1, inflated);
    EXPECT_LT(compressed.size(), inflated / 500) << "not a bomb";
    const std::string path =
        folder.write("bomb.csw", test_support::buildCswWithData(header, compressed));

    CSWSound csw;
    measured = measured && test_support::resetPeakResident();
    const std::uint64_t before = test_support::peakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_THROW(csw.openInputFile(path));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    growth[index++] = test_support::peakResidentBytes() - before;
    EXPECT_LT(took.count(), secondsAllowed);
    EXPECT_EQ(csw.pulsesScanned, inflated);
    EXPECT_EQ(static_cast<std::uint32_t>(csw.totalCount), inflated);
    EXPECT_EQ(csw.readPulse(), 1U);
    EXPECT_FALSE(csw.closeFiles());
  }
  if (!measured) {
    GTEST_SKIP() << "this system does not let the peak resident memory be reset";
  }
  EXPECT_LE(growth[1], growth[0] + allowance)
      << "the open holds memory in proportion to the inflated size";
}

} // namespace
