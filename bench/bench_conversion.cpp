// Converts a synthetic 10-minute tape at 44100 Hz end to end, through the
// same driver steps as the window, in the default rendering and in the one
// that keeps every edge, and reports samples per second and the peak memory
// of the conversions.
//
//   bench_conversion [RUNS]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/Conversion_timing.h"
#include "conversion/Mainprogram.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_plumbing.h"

namespace {

constexpr std::uint32_t sampleRate = 44100;
constexpr std::uint64_t tapeSeconds = 600;
constexpr std::size_t bytesPerBlock = 512;
constexpr std::uint32_t pauseMilliseconds = 250;
constexpr int defaultRuns = 5;
constexpr double bytesPerMiB = 1024.0 * 1024.0;
// Bytes allowed for each pulse, on top of the fixed part: a tape of 1,000,000 pulses is allowed
// 4,000,000 + 16,777,216 bytes, about 19.8 MiB.
constexpr std::uint64_t memoryAllowancePerPulse = 4;
constexpr std::uint64_t memoryAllowanceFixed = 16ULL * 1024 * 1024;

// Header and data blocks of random bytes until the tape lasts ten minutes.
std::vector<std::uint32_t> tenMinuteTape() {
  test_support::TapeSignal signal(sampleRate);
  // The constant seed repeats the same bytes in every run of a build, so that timings can be
  // compared.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> byte(0, 255);
  // The length is tested only before a header and data pair, so the last pair is always whole and
  // the tape ends at or after 600 * 44100 = 26,460,000 samples.
  while (signal.samples() < tapeSeconds * sampleRate) {
    std::vector<std::uint8_t> payload(bytesPerBlock);
    std::generate(payload.begin(), payload.end(),
                  [&] { return static_cast<std::uint8_t>(byte(random)); });
    signal.block(0x00, std::vector<std::uint8_t>(payload.begin(), payload.begin() + 17));
    signal.pause(pauseMilliseconds);
    signal.block(0xFF, payload);
    signal.pause(pauseMilliseconds);
  }
  return signal.pulses();
}

} // namespace

int main(int argc, char** argv) {
  // An argument of "0" or one that is no number gives 1 run, so the list of times below is never
  // empty.
  const int runs = benchmarkRuns(argc, argv, defaultRuns);
  const std::filesystem::path folder = benchmarkFolder();
  const std::string input = (folder / "ten-minutes.csw").string();

  std::uint64_t samples = 0;
  std::size_t pulseCount = 0;
  {
    // The pulses and the file's bytes live only in this block, so they are released before the
    // memory baseline is read; the two totals outside it are kept for the report.
    const std::vector<std::uint32_t> pulses = tenMinuteTape();
    pulseCount = pulses.size();
    for (const std::uint32_t pulse : pulses) {
      samples += pulse;
    }
    test_support::CswHeader header;
    header.compression = test_support::cswZrle;
    header.flags = 0x01;
    const test_support::Bytes file = test_support::buildCsw(header, pulses);
    if (!test_support::writeFile(input, file)) {
      std::fprintf(stderr, "bench_conversion: cannot write %s\n", input.c_str());
      return 1;
    }
    std::printf("tape: %zu pulses, %llu samples (%.1f s at %u Hz), %zu bytes Z-RLE\n", pulseCount,
                static_cast<unsigned long long>(samples), static_cast<double>(samples) / sampleRate,
                sampleRate, file.size());
  }

  test_support::resetPeakResident();
  const std::uint64_t residentBefore = test_support::residentBytes();
  for (const bool keepEdges : {false, true}) {
    MainProgram_ns::keepEdges(keepEdges);
    const std::vector<double> seconds = conversionSeconds(input, runs);
    const std::uint64_t written = std::filesystem::file_size(folder / "ten-minutes.wav");
    // The times are sorted, fastest first: of 5 runs this takes the third, of 4 runs also the
    // third, the slower of the middle two.
    const double median = seconds[seconds.size() / 2];
    std::printf("%s: best %.3f s, median %.3f s of %d runs; %zu bytes written\n",
                keepEdges ? "keeping edges" : "default", seconds.front(), median, runs,
                static_cast<std::size_t>(written));
    // Speed counts the tape's input samples, not the bytes written: 26,460,000 samples in 0.5 s
    // are 52.9 million per second.
    std::printf("  speed: %.1f million samples per second (median), %.1f (best)\n",
                static_cast<double>(samples) / median / 1e6,
                static_cast<double>(samples) / seconds.front() / 1e6);
  }
  MainProgram_ns::keepEdges(false);
  // One peak covers both renderings, since it is not reset between them.
  const std::uint64_t peak = test_support::peakResidentBytes();
  std::filesystem::remove_all(folder);

  const double budget =
      static_cast<double>(memoryAllowancePerPulse * pulseCount + memoryAllowanceFixed);
  // Subtracting the smaller of the two keeps the unsigned difference from wrapping: a peak below
  // the baseline gives a growth of 0.
  const double growth = static_cast<double>(peak - std::min(peak, residentBefore));
  // The allowance is only printed beside the growth; exceeding it leaves the exit status at 0.
  std::printf("memory: peak resident %.1f MiB, %.1f MiB above the start; allowance %.1f MiB\n",
              static_cast<double>(peak) / bytesPerMiB, growth / bytesPerMiB, budget / bytesPerMiB);
  return 0;
}
