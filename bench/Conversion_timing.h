#ifndef SINUVANE_BENCH_CONVERSION_TIMING_H
#define SINUVANE_BENCH_CONVERSION_TIMING_H

// The benchmarks' timing of whole conversions through the driver's steps.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "conversion/Mainprogram.h"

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
