// The CSW device's harness (fuzzCswDevice): two uses of one device, a use
// ignoring the pulse total, the reports, and the independent decoding.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/Tape_formats.h"
#include "conversion/Tape_report.h"
#include "csw/Csw_file_handler.h"
#include "fuzz/Fuzz_harness.h"
#include "fuzz/Fuzz_plumbing.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Test_plumbing.h"

namespace fuzz_harness {

namespace {

namespace fs = std::filesystem;
using test_support::DecodedPulses;

// Compares what the reader made of a file with the independent decoding: a
// file that opened must hold exactly the pulses read, and the declared total
// of them unless a pulse of length 0 ended them; a total refused must differ
// from the pulses in the data by the number the refusal gives.
Verdict checkAgainstDecoding(const std::uint8_t* data, std::size_t size, const Outcome& outcome) {
  if (size < test_support::cswHeaderSize) {
    return outcome.refusal.empty() ? fault("a file shorter than a CSW header opened") : Verdict{};
  }
  const DecodedPulses decoded = decodePulses(data, size);
  const std::uint32_t declared = test_support::le32At(
      Bytes(data, data + test_support::cswHeaderSize), test_support::cswPulseTotalOffset);
  const auto count = static_cast<std::uint32_t>(decoded.pulses.size());
  // The reader meets the end of a cut stream unless a pulse of length 0
  // ended its reading before the last inflated byte.
  const bool meetsTheCut = decoded.streamCut && (!decoded.endedByZero || decoded.zeroEndsData);
  if (isCutStream(outcome)) {
    const std::string expected = std::string(test_support::textOf(CswError::zlibStreamCut)) +
                                 " (the file ends at byte " + std::to_string(size) +
                                 ", inside the zlib stream)";
    return meetsTheCut && outcome.refusal == expected
               ? Verdict{}
               : fault("\"" + outcome.refusal + "\" for a file whose zlib stream is whole");
  }
  if (meetsTheCut && (outcome.refusal.empty() || isWrongTotal(outcome))) {
    return fault("a file whose zlib stream is cut was not refused as cut: \"" + outcome.refusal +
                 "\"");
  }
  if (outcome.refusal.empty()) {
    if (!decoded.endedByZero && (decoded.damaged || decoded.cut)) {
      return fault("a file whose pulse data are broken opened");
    }
    if (!decoded.endedByZero && count != declared) {
      return fault("a file of " + std::to_string(count) + " pulses declaring " +
                   std::to_string(declared) + " opened");
    }
    if (outcome.pulses != decoded.pulses) {
      return fault("the pulses read are not those of the data (" +
                   std::to_string(outcome.pulses.size()) + " read, " + std::to_string(count) +
                   " in the data)");
    }
    return {};
  }
  if (isWrongTotal(outcome)) {
    const std::uint32_t counted = decoded.zeroEndsData ? count + 1 : count;
    const std::string expected = std::string(test_support::textOf(wrongTotal)) +
                                 std::to_string(std::int64_t{declared} - std::int64_t{counted});
    const bool checkRan = !decoded.endedByZero || decoded.zeroEndsData;
    if (!checkRan || decoded.damaged || declared == counted || outcome.refusal != expected) {
      return fault("\"" + outcome.refusal + "\" for data of " + std::to_string(count) +
                   " pulses declaring " + std::to_string(declared));
    }
  }
  return {};
}

// Reads pulses until readPulse gives 0; more than the scan found is a fault.
Verdict readPass(CSWSound& csw, std::vector<std::uint32_t>& pulses, const char* pass) {
  pulses.clear();
  for (std::uint32_t pulse = csw.readPulse(); pulse != 0; pulse = csw.readPulse()) {
    if (pulses.size() == csw.pulsesScanned) {
      return fault(std::string(pass) + " pass read more pulses than the scan found (" +
                   std::to_string(csw.pulsesScanned) + ")");
    }
    pulses.push_back(pulse);
  }
  return {};
}

// The open, both passes and their checks; the caller closes.
Verdict checkCswDevice(CSWSound& csw, const std::string& path, Outcome& outcome) {
  try {
    csw.openInputFile(path);
  } catch (const SoundError& error) {
    keepRefusal(error, outcome);
    return judgeRefusal("openInputFile", error.what(), isAmong(outcome.refusalCode, cswRefusals));
  }
  if (csw.position != 0 || csw.pulsesRead != 0 || csw.endReached()) {
    return fault("openInputFile left a read state behind");
  }
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  try {
    if (Verdict verdict = readPass(csw, first, "the first"); !verdict.ok()) {
      return verdict;
    }
    std::uint32_t sum = 0;
    for (const std::uint32_t pulse : first) {
      sum += pulse;
    }
    if (first.size() != csw.pulsesScanned) {
      return fault("the first pass read " + std::to_string(first.size()) +
                   " pulses, the scan found " + std::to_string(csw.pulsesScanned));
    }
    if (sum != static_cast<std::uint32_t>(csw.totalCount)) {
      return fault("the pulses sum to " + std::to_string(sum) + ", totalCount is " +
                   std::to_string(static_cast<std::uint32_t>(csw.totalCount)));
    }
    if (csw.position != sum) {
      return fault("position is not the sum of the pulses read");
    }
    csw.rewind();
    if (csw.position != 0 || csw.pulsesRead != 0 || csw.endReached()) {
      return fault("rewind left a read state behind");
    }
    if (Verdict verdict = readPass(csw, second, "the second"); !verdict.ok()) {
      return verdict;
    }
    if (second != first) {
      return fault("the pass after rewind gave other pulses than the first");
    }
  } catch (const std::exception& error) {
    return fault(std::string("reading a file that opened failed: \"") + error.what() + "\"");
  }
  outcome.pulses = std::move(first);
  return {};
}

// One use of the device on the file, closed afterwards.
Verdict useCswDevice(CSWSound& csw, const std::string& path, Outcome& outcome) {
  Verdict verdict = checkCswDevice(csw, path, outcome);
  const bool closeFailed = csw.closeFiles();
  if (verdict.ok() && closeFailed) {
    verdict = fault("closeFiles reported a failed stream");
  }
  if (verdict.ok() && csw.inputFile.isOpen()) {
    verdict = fault("closeFiles left the file open");
  }
  return verdict;
}

// Whether the report reads the file as a CSW file: one with the signature
// of a tape image goes to that image's reader there (and to its own fuzz
// target), and the report then tells nothing of the CSW device.
bool reportedAsCsw(const std::string& path) {
  return MainProgram_ns::tapeFormatOf(path) == MainProgram_ns::TapeFormat::csw;
}

// What the report says of a file the device refused with outcome: the same
// refusal; for a file of no format's signature, which the device refuses at
// its signature, with what the file lacks as the reason.
std::string reportedRefusal(const std::string& path, const Outcome& outcome) {
  const Bytes content = fileContent(path);
  if (content.empty() || MainProgram_ns::recognisedFormat(content, path) != nullptr) {
    return outcome.refusal;
  }
  return outcome.refusalMessage + " (" + MainProgram_ns::unrecognisedReason() + ")";
}

// What the report says of a file a device opened with outcome: the same
// refusal, or for a file that opened its pulses and at most a refusal of
// the driver.
Verdict checkReport(const std::string& path, bool ignorePulseTotal, const Outcome& outcome) {
  if (!reportedAsCsw(path)) {
    return {};
  }
  const TapeReport report = describeTape(path, ignorePulseTotal);
  std::optional<ErrorCode> reported;
  if (report.errorCode) {
    reported = std::visit([](auto code) { return ErrorCode(code); }, *report.errorCode);
  }
  if (!outcome.refusal.empty()) {
    return report.error == reportedRefusal(path, outcome) && reported == outcome.refusalCode
               ? Verdict{}
               : fault("the report says \"" + report.error + "\" of a file refused with \"" +
                       outcome.refusal + "\"");
  }
  if (!report.error.empty() && reported != tooManySamples && reported != samplesIncorrect) {
    return fault("the report says \"" + report.error + "\" of a file that opened");
  }
  if (!report.data || !report.data->complete || report.data->pulses != outcome.pulses.size()) {
    return fault("the report does not count the pulses read");
  }
  return {};
}

// The file opened again with the pulse total ignored, and the reports on
// it: only a refused total may change the outcome, to the pulses of the data
// or to the refusal that the data cause themselves.
Verdict checkIgnoringTheTotal(const std::uint8_t* data, std::size_t size, const std::string& path,
                              const Outcome& strict) {
  CSWSound csw;
  csw.refuseCutFiles = true;
  csw.ignorePulseTotal = true;
  Outcome ignoring;
  if (Verdict verdict = useCswDevice(csw, path, ignoring); !verdict.ok()) {
    return verdict;
  }
  if (isWrongTotal(ignoring)) {
    return fault("the pulse total was refused while ignored");
  }
  if (!isWrongTotal(strict) && ignoring != strict) {
    return fault("ignoring the pulse total changed the outcome of a file whose total stood");
  }
  if (isWrongTotal(strict) && ignoring.refusal.empty()) {
    if (csw.totalPulses == csw.declaredPulseTotal) {
      return fault("a refused pulse total was not replaced by the pulses found");
    }
    if (ignoring.pulses != decodePulses(data, size).pulses) {
      return fault("with the total ignored, the pulses read are not those of the data");
    }
  }
  if (Verdict verdict = checkReport(path, false, strict); !verdict.ok()) {
    return verdict;
  }
  return checkReport(path, true, ignoring);
}

// Whether a report shows a declared pulse total.
bool declaresATotal(const TapeReport& report) {
  return std::any_of(report.fields.begin(), report.fields.end(), [](const auto& field) {
    return field.key == "declaredPulses" && field.json != Tape_ns::jsonNull;
  });
}

// The file opened again with version 1 files accepted, and its report: a
// file of another version gives the outcome it gave before; a version 1
// file that opens holds exactly the RLE pulses after its 32-byte header
// (up to a pulse of length 0) and is never refused for its total.
Verdict checkAcceptingVersionOne(const std::uint8_t* data, std::size_t size,
                                 const std::string& path, const Outcome& strict) {
  constexpr std::size_t majorVersionOffset = 0x17;
  CSWSound csw;
  csw.refuseCutFiles = true;
  csw.acceptVersion1 = true;
  Outcome accepting;
  if (Verdict verdict = useCswDevice(csw, path, accepting); !verdict.ok()) {
    return verdict;
  }
  ReportSettings settings;
  settings.acceptVersion1 = true;
  const TapeReport report = describeTape(path, settings);
  if (reportedAsCsw(path) && !accepting.refusal.empty() &&
      report.error != reportedRefusal(path, accepting)) {
    return fault("the report says \"" + report.error + "\" of a version 1 file refused with \"" +
                 accepting.refusal + "\"");
  }
  const bool versionOne = size > majorVersionOffset && data[majorVersionOffset] == 1;
  if (!versionOne) {
    return accepting == strict ? Verdict{}
                               : fault("accepting version 1 changed the outcome of another version");
  }
  if (isWrongTotal(accepting)) {
    return fault("a version 1 file, which declares no total, was refused for its total");
  }
  if (!accepting.refusal.empty()) {
    return {};
  }
  if (size < test_support::cswVersionOneHeaderSize) {
    return fault("a file shorter than a version 1 header opened");
  }
  // The same RLE data behind a version 2 header, for the independent decoder.
  const Bytes rle(data + test_support::cswVersionOneHeaderSize, data + size);
  const Bytes asVersionTwo = test_support::buildCswWithData(test_support::CswHeader{}, rle);
  const DecodedPulses decoded = decodePulses(asVersionTwo.data(), asVersionTwo.size());
  if (decoded.cut) {
    return fault("a version 1 file whose last long pulse is cut opened");
  }
  if (accepting.pulses != decoded.pulses) {
    return fault("the pulses read of a version 1 file are not those of its data");
  }
  if (!report.data || report.data->pulses != accepting.pulses.size() ||
      declaresATotal(report)) {
    return fault("the report of a version 1 file does not show its pulses, or shows a total");
  }
  return {};
}

// The file opened by a device that reads a cut zlib stream as far as it
// inflates: the outcome of a file that is not cut is the same; a cut one is
// not refused as cut.
Verdict checkReadingCutStreams(const std::string& path, const Outcome& refusingCuts) {
  CSWSound csw;
  Outcome reading;
  if (Verdict verdict = useCswDevice(csw, path, reading); !verdict.ok()) {
    return verdict;
  }
  if (isCutStream(reading)) {
    return fault("a device reading cut streams refused one as cut");
  }
  if (!isCutStream(refusingCuts) && reading != refusingCuts) {
    return fault("reading cut streams changed the outcome of a file that is not cut");
  }
  return {};
}

} // namespace

Verdict fuzzCswDevice(const std::uint8_t* data, std::size_t size) {
  if (inflatesBeyondLimit(data, size)) {
    return {};
  }
  const fs::path input = workFolder() / "input.csw";
  if (!test_support::writeFile(input, data, size)) {
    return fault("cannot write the input file " + input.string());
  }
  // The same device, closed, opens the same file again with the same outcome.
  // Every device here refuses a cut file, as the readers and the report do.
  CSWSound csw;
  csw.refuseCutFiles = true;
  std::array<Outcome, 2> outcomes;
  for (Outcome& outcome : outcomes) {
    if (Verdict verdict = useCswDevice(csw, input.string(), outcome); !verdict.ok()) {
      return verdict;
    }
  }
  if (outcomes[1] != outcomes[0]) {
    return fault("the device gave another outcome when it opened the file again");
  }
  if (Verdict verdict = checkIgnoringTheTotal(data, size, input.string(), outcomes[0]);
      !verdict.ok()) {
    return verdict;
  }
  if (Verdict verdict = checkAcceptingVersionOne(data, size, input.string(), outcomes[0]);
      !verdict.ok()) {
    return verdict;
  }
  if (Verdict verdict = checkReadingCutStreams(input.string(), outcomes[0]); !verdict.ok()) {
    return verdict;
  }
  return checkAgainstDecoding(data, size, outcomes[0]);
}

} // namespace fuzz_harness
