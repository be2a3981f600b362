// Converts the same ten-minute tape as a TZX file and as a CSW file of the
// pulses the TZX file gives, end to end through the driver's steps, and
// reports the samples per second of each: reading a tape image and drawing
// it by the pulse rule should cost no more than reading a CSW file.
//
//   bench_tape_formats [RUNS]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Conversion_timing.h"
#include "bench/Rom_tape.h"
#include "conversion/Mainprogram.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Test_plumbing.h"

namespace {

constexpr std::uint64_t tapeSeconds = 600;
constexpr int defaultRuns = 5;

// The median seconds of runs conversions of input.
double medianSeconds(const std::string& input, int runs) {
  const std::vector<double> seconds = conversionSeconds(input, runs);
  return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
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
  std::printf("TZX / CSW time: %.3f\n", tzxSeconds / cswSeconds);
  std::filesystem::remove_all(folder);
  return 0;
}
