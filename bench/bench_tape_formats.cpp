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
#include <random>
#include <string>
#include <vector>

#include "bench/Conversion_timing.h"
#include "conversion/Mainprogram.h"
#include "tape/Rom_block.h"
#include "tape/Tape_events.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Tzx_builder.h"

namespace {

constexpr std::uint64_t tapeSeconds = 600;
using Tape_ns::tStatesPerSecond;
constexpr std::size_t bytesPerBlock = 512;
constexpr std::size_t headerBytes = 17;
constexpr std::uint16_t pauseMilliseconds = 250;
constexpr int defaultRuns = 5;

// Header and data blocks of random bytes until the tape lasts ten minutes,
// as TZX standard speed blocks.
test_support::Bytes tenMinuteTzx() {
  // A pair of blocks lasts a header's and a data block's pilot, about two
  // pulses of the mean of a 0 and a 1 bit's pulse a bit, and two pauses.
  namespace rom = Tape_ns::rom_encoding;
  constexpr std::uint64_t pilotT =
      (rom::headerPilotPulses + rom::dataPilotPulses) * rom::pilotPulse;
  constexpr std::uint64_t byteT =
      rom::bitsPerByte * rom::pulsesPerBit * ((rom::zeroBitPulse + rom::oneBitPulse) / 2);
  constexpr std::uint64_t pauseT = pauseMilliseconds * Tape_ns::tStatesPerMs;
  test_support::TzxBuilder tzx;
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint64_t t = 0; t < tapeSeconds * tStatesPerSecond;) {
    std::vector<std::uint8_t> payload(bytesPerBlock);
    std::generate(payload.begin(), payload.end(),
                  [&] { return static_cast<std::uint8_t>(byte(random)); });
    tzx.standard(
        test_support::romBlockBytes(
            0x00, std::vector<std::uint8_t>(payload.begin(), payload.begin() + headerBytes)),
        pauseMilliseconds);
    tzx.standard(test_support::romBlockBytes(0xFF, payload), pauseMilliseconds);
    t += pilotT + 2 * pauseT + (headerBytes + bytesPerBlock) * byteT;
  }
  return tzx.bytes();
}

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

  const test_support::Bytes tzxFile = tenMinuteTzx();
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
