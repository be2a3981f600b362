// Opens Z-RLE files that inflate to ever more pulses of one sample (zip
// bombs: about a kilobyte of file per inflated megabyte) and reports, per
// inflated MiB, the time and the peak memory of the device's open (which
// checks every pulse once) and of the driver's loadPulses (the open, then the
// pulse list of four bytes a pulse). A load that would not fit in the memory
// the system has available is left out.
//
//   bench_zip_bomb [LARGEST_MIB]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "conversion/Mainprogram.h"
#include "csw/Csw_file_handler.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Test_plumbing.h"

namespace {

// Bytes of a mebibyte.
constexpr std::uint64_t mebibyte = 1024 * 1024;
// Inflated size of the smallest bomb, and the factor from one to the next.
constexpr std::uint64_t smallestMiB = 16;
constexpr std::uint64_t sizeFactor = 4;
// Inflated size of the largest bomb unless the command line says otherwise.
constexpr std::uint64_t defaultLargestMiB = 1024;
// The largest size whose pulse total fits the header's 32 bits.
constexpr std::uint64_t largestPossibleMiB = 4095;
// Bytes of the pulse list per pulse.
constexpr std::uint64_t listBytesPerPulse = sizeof(MainProgram_ns::dataType::value_type);
// Share of the available memory a load may take.
constexpr double usableShareOfMemory = 0.5;
// Seconds to milliseconds.
constexpr double millisecondsPerSecond = 1000.0;

// Time and peak memory growth of one measured operation.
struct Measure {
  double milliseconds = 0;
  double peakMiB = 0;
};

// Runs operation and measures it; the peak is counted from what was resident
// before it.
template <class Operation> Measure measure(Operation&& operation) {
  test_support::resetPeakResident();
  const std::uint64_t before = test_support::peakResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  operation();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const std::uint64_t peak = test_support::peakResidentBytes();
  return {took.count() * millisecondsPerSecond,
          static_cast<double>(peak - std::min(peak, before)) / static_cast<double>(mebibyte)};
}

} // namespace

int main(int argc, char** argv) {
  const std::uint64_t largestMiB =
      argc > 1 ? std::clamp<std::uint64_t>(std::strtoull(argv[1], nullptr, 10), smallestMiB,
                                           largestPossibleMiB)
               : defaultLargestMiB;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("sinuvane-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string bomb = (folder / "bomb.csw").string();
  const std::string tiny = (folder / "tiny.csw").string();
  test_support::writeFile(tiny, test_support::buildCsw(test_support::CswHeader{}, {1}));

  std::printf("%9s %9s | %9s %9s %9s | %9s %9s %9s %9s\n", "inflated", "file", "open", "open",
              "open", "load", "load", "load", "load");
  std::printf("%9s %9s | %9s %9s %9s | %9s %9s %9s %9s\n", "MiB", "KiB", "ms", "ms/MiB", "peak MiB",
              "ms", "ms/MiB", "peak MiB", "MiB/MiB");
  for (std::uint64_t mib = smallestMiB; mib <= largestMiB; mib *= sizeFactor) {
    const std::uint64_t pulses = mib * mebibyte;
    test_support::CswHeader header;
    header.compression = test_support::cswZrle;
    header.totalPulses = static_cast<std::uint32_t>(pulses);
    const test_support::Bytes compressed = test_support::zlibOfRepeatedByte(1, pulses);
    test_support::writeFile(bomb, test_support::buildCswWithData(header, compressed));
    const auto perMiB = static_cast<double>(mib);

    CSWSound csw;
    const Measure open = measure([&] { csw.openInputFile(bomb); });
    if (csw.pulsesScanned != pulses) {
      std::fprintf(stderr, "the open found %u pulses, not %llu\n", csw.pulsesScanned,
                   static_cast<unsigned long long>(pulses));
      return EXIT_FAILURE;
    }
    csw.closeFiles();
    std::printf("%9llu %9.1f | %9.1f %9.2f %9.1f | ", static_cast<unsigned long long>(mib),
                static_cast<double>(compressed.size()) / 1024.0, open.milliseconds,
                open.milliseconds / perMiB, open.peakMiB);

    const auto listBytes = static_cast<double>(pulses * listBytesPerPulse);
    if (listBytes >
        usableShareOfMemory * static_cast<double>(test_support::availableMemoryBytes())) {
      std::printf("%9s (a list of %.0f MiB does not fit)\n", "left out",
                  listBytes / static_cast<double>(mebibyte));
      continue;
    }
    const Measure load = measure([&] { MainProgram_ns::loadPulses(bomb); });
    if (MainProgram_ns::loadedPulses().size() != pulses) {
      std::fprintf(stderr, "the load found %zu pulses, not %llu\n",
                   MainProgram_ns::loadedPulses().size(), static_cast<unsigned long long>(pulses));
      return EXIT_FAILURE;
    }
    // Releases the list before the next size.
    MainProgram_ns::loadPulses(tiny);
    std::printf("%9.1f %9.2f %9.1f %9.2f\n", load.milliseconds, load.milliseconds / perMiB,
                load.peakMiB, load.peakMiB / perMiB);
  }
  std::filesystem::remove_all(folder);
  return EXIT_SUCCESS;
}
