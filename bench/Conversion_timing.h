#ifndef SINUVANE_BENCH_CONVERSION_TIMING_H
#define SINUVANE_BENCH_CONVERSION_TIMING_H

// What the conversion benchmarks share: their runs, their folder and the
// timing of whole conversions through the driver's steps.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "conversion/Mainprogram.h"

// The runs the first argument asks for, at least 1; fallback without one.
inline int benchmarkRuns(int argc, char** argv, int fallback) {
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

// A folder of this process's own under the temporary folder, made afresh.
inline std::filesystem::path benchmarkFolder() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("sinuvane-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Converts input runs times, each through the same steps as the window, in
// the rendering set in the driver; the seconds of each run, fastest first.
inline std::vector<double> conversionSeconds(const std::string& input, int runs) {
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    MainProgram_ns::loadPulses(input);
    MainProgram_ns::createOutput(input);
    MainProgram_ns::synthesiseSineWaves(false);
    MainProgram_ns::closeOutput();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds;
}

#endif
