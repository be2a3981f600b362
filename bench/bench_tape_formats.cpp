// Converts the same ten-minute tape as a TZX file and as a CSW file of the
// pulses the TZX file gives, end to end through the driver's steps, and
// reports the samples per second of each: reading a tape image and drawing
// it by the pulse rule should cost no more than reading a CSW file. Then a
// ten-minute tape of every other format, each against the TZX file by its
// time per second of tape (the runs interleaved, so that the machine's load
// falls on all alike), and the memory each takes beside its pulse list.
//
//   bench_tape_formats [RUNS]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/Conversion_timing.h"
#include "bench/Rom_tape.h"
#include "conversion/Mainprogram.h"
#include "tape/Rom_block.h"
#include "tape/Tape_events.h"
#include "tests/support/C64_tap_builder.h"
#include "tests/support/Cas_builder.h"
#include "tests/support/Cdt_tsx_builder.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Uef_builder.h"
#include "tests/support/Zx81_builder.h"
#include "tests/support/Test_plumbing.h"

namespace {

constexpr std::uint64_t tapeSeconds = 600;
constexpr int defaultRuns = 5;

// The median seconds of runs conversions of input.
double medianSeconds(const std::string& input, int runs) {
  const std::vector<double> seconds = conversionSeconds(input, runs);
  return seconds[seconds.size() / 2];
}

// One tape of a format for the comparison.
struct FormatTape {
  FormatTape(const char* formatName, const char* name, test_support::Bytes file)
      : format(formatName), fileName(name), bytes(std::move(file)) {}

  const char* format;           // its format
  const char* fileName;         // the file it is written to
  test_support::Bytes bytes;    // the file
  double tapeSeconds = 0;       // its playing time
  std::size_t pulses = 0;       // its pulses at the rate
  std::uint64_t grownBytes = 0; // what its conversion added to the peak memory
  std::vector<double> times;    // the seconds of each conversion
};

// The playing time and pulses of the tape loaded last.
void measureLoaded(FormatTape& tape) {
  std::uint64_t samples = 0;
  for (const std::uint32_t pulse : MainProgram_ns::loadedPulses()) {
    samples += pulse;
  }
  tape.pulses = MainProgram_ns::loadedPulses().size();
  tape.tapeSeconds =
      static_cast<double>(samples) / static_cast<double>(MainProgram_ns::loadedSampleRate());
}

// The option that makes the benchmark a fresh process converting one file
// and telling its peak memory: every format's memory is measured in a heap
// of its own, not in one that earlier conversions left blocks in.
constexpr std::string_view peakOption = "--peak-of";

// The peak memory of a fresh process of the benchmark converting path
// (nothing, when path is empty), in bytes; 0 when it cannot be measured.
std::uint64_t peakOfConversion(const std::string& path) {
  std::error_code unknown;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", unknown).string();
  const std::string command = "'" + self + "' " + std::string(peakOption) + " '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) {
    return 0;
  }
  unsigned long long peak = 0;
  if (std::fscanf(child, "%llu", &peak) != 1) {
    peak = 0;
  }
  pclose(child);
  return peak;
}

// The median of times.
double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Every format's ten-minute tape against the TZX file's, per second of tape.
int compareFormats(const std::filesystem::path& folder, const test_support::Bytes& tzxFile,
                   int runs) {
  constexpr auto seconds = static_cast<std::uint32_t>(tapeSeconds);
  const std::uint64_t baseline = peakOfConversion({});
  std::vector<FormatTape> tapes;
  constexpr std::size_t formats = 7;
  tapes.reserve(formats);
  tapes.emplace_back("TZX", "tape.tzx", tzxFile);
  tapes.emplace_back("CDT", "tape.cdt", test_support::longCdtTape(seconds));
  tapes.emplace_back("TSX", "tape.tsx", test_support::longTsxTape(seconds));
  tapes.emplace_back("UEF", "tape.uef", test_support::longUefTape(seconds));
  tapes.emplace_back("ZX81 P", "tape.p", test_support::longZx81File(seconds));
  tapes.emplace_back("MSX CAS", "tape.cas", test_support::longCasFile(seconds));
  tapes.emplace_back("Commodore TAP", "tape.tap", test_support::longC64Tap(seconds));
  for (FormatTape& tape : tapes) {
    const std::string path = (folder / tape.fileName).string();
    if (!test_support::writeFile(path, tape.bytes)) {
      std::fprintf(stderr, "bench_tape_formats: cannot write %s\n", path.c_str());
      return 1;
    }
    const std::uint64_t peak = peakOfConversion(path);
    tape.grownBytes = peak - std::min(baseline, peak);
    conversionSeconds(path, 1);
    measureLoaded(tape);
  }
  for (int run = 0; run < runs; ++run) {
    for (FormatTape& tape : tapes) {
      tape.times.push_back(conversionSeconds((folder / tape.fileName).string(), 1).front());
    }
  }
  const double tzxPerSecond = median(tapes.front().times) / tapes.front().tapeSeconds;
  std::printf("%-14s %9s %9s %9s %12s %9s %11s %11s\n", "format", "tape s", "pulses",
              "median s", "ms/tape s", "/ TZX", "peak MiB+", "list MiB");
  constexpr double mebibyte = 1024.0 * 1024.0;
  for (const FormatTape& tape : tapes) {
    const double perSecond = median(tape.times) / tape.tapeSeconds;
    std::printf("%-14s %9.1f %9zu %9.3f %12.3f %9.3f %11.1f %11.1f\n", tape.format,
                tape.tapeSeconds, tape.pulses, median(tape.times), perSecond * 1e3,
                perSecond / tzxPerSecond, static_cast<double>(tape.grownBytes) / mebibyte,
                static_cast<double>(tape.pulses * sizeof(std::uint32_t)) / mebibyte);
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == peakOption) {
    if (argv[2][0] != '\0') {
      conversionSeconds(argv[2], 1);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(test_support::peakResidentBytes()));
    return 0;
  }
  const int runs = benchmarkRuns(argc, argv, defaultRuns);
  const std::filesystem::path folder = benchmarkFolder();
  const std::string tzx = (folder / "ten-minutes.tzx").string();
  const std::string csw = (folder / "ten-minutes.csw").string();

  const test_support::Bytes tzxFile = romTapeTzx(tapeSeconds);
  if (!test_support::writeFile(tzx, tzxFile)) {
    std::fprintf(stderr, "bench_tape_formats: cannot write %s\n", tzx.c_str());
    return 1;
  }
  MainProgram_ns::loadPulses(tzx);
  const MainProgram_ns::dataType pulses = MainProgram_ns::loadedPulses();
  std::uint64_t samples = 0;
  for (const std::uint32_t pulse : pulses) {
    samples += pulse;
  }
  test_support::CswHeader header;
  header.sampleRate = MainProgram_ns::defaultTapeRate;
  header.compression = test_support::cswZrle;
  const test_support::Bytes cswFile = test_support::buildCsw(header, pulses);
  if (!test_support::writeFile(csw, cswFile)) {
    std::fprintf(stderr, "bench_tape_formats: cannot write %s\n", csw.c_str());
    return 1;
  }
  std::printf(
      "tape: %zu pulses, %llu samples (%.1f s at %u Hz); TZX %zu bytes, CSW %zu bytes Z-RLE\n",
      pulses.size(), static_cast<unsigned long long>(samples),
      static_cast<double>(samples) / MainProgram_ns::defaultTapeRate,
      MainProgram_ns::defaultTapeRate, tzxFile.size(), cswFile.size());

  const double tzxSeconds = medianSeconds(tzx, runs);
  const double cswSeconds = medianSeconds(csw, runs);
  std::printf("TZX: median %.3f s of %d runs, %.1f million samples per second\n", tzxSeconds, runs,
              static_cast<double>(samples) / tzxSeconds / 1e6);
  std::printf("CSW: median %.3f s of %d runs, %.1f million samples per second\n", cswSeconds, runs,
              static_cast<double>(samples) / cswSeconds / 1e6);
  std::printf("TZX / CSW time: %.3f\n\n", tzxSeconds / cswSeconds);
  const int status = compareFormats(folder, tzxFile, runs);
  std::filesystem::remove_all(folder);
  return status;
}
