// Measures which blocks of the loading check tapes an independent decoder
// (audio2tape) reads back from the WAV files of each rendering, at the
// common sample rates, with both of its triggers and both polarities, and
// after a band-limited, noisy audio chain:
//
//   measure_loading [-v]
//
// -v also names every decoding that lost a block.
//
// Needs audio2tape (fuse-emulator-utils) and sox.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "conversion/Mainprogram.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Decoder_round_trip.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_plumbing.h"

namespace {

namespace fs = std::filesystem;
using test_support::Trigger;

constexpr std::uint8_t startsHighFlag = 0x01;

// Blocks back and blocks tried for one rendering.
struct Tally {
  std::size_t back = 0;
  std::size_t tried = 0;
};

} // namespace

int main(int argc, char** argv) {
  const bool verbose = argc > 1 && std::string_view(argv[1]) == "-v";
  for (const std::string_view tool :
       {test_support::decoderProgram, test_support::audioToolProgram}) {
    if (test_support::findProgram(tool).empty()) {
      std::fprintf(stderr, "measure_loading: %.*s is not installed\n",
                   static_cast<int>(tool.size()), tool.data());
      return 1;
    }
  }
  const fs::path folder =
      fs::temp_directory_path() / ("sinuvane-loading-" + std::to_string(getpid()));
  fs::create_directories(folder);

  // The renderings, in the order of the table's rows.
  const std::vector<const char*> renderings{"default", "keep edges", "square wave"};
  constexpr std::size_t keepingEdges = 1;
  constexpr std::size_t squareWave = 2;
  // [rendering][schmitt, simple, noisy schmitt]
  // The decodings of each WAV file, in the order of the table's columns.
  constexpr std::size_t decodings = 3;
  constexpr std::size_t noisyDecoding = 2;
  std::vector<std::vector<Tally>> tallies(renderings.size(), std::vector<Tally>(decodings));
  for (const std::uint32_t rate : {22050U, 44100U, 48000U, 96000U}) {
    for (const test_support::RomTape& tape : test_support::romTestTapes(rate)) {
      for (const bool high : {true, false}) {
        test_support::CswHeader header;
        header.sampleRate = rate;
        header.flags = high ? startsHighFlag : 0;
        const fs::path csw = folder / "tape.csw";
        const fs::path wav = folder / "tape.wav";
        test_support::writeFile(csw, test_support::buildCsw(header, tape.pulses));
        for (std::size_t rendering = 0; rendering < renderings.size(); ++rendering) {
          if (rendering == squareWave) {
            test_support::writeFile(wav, test_support::squareWaveWav(tape.pulses, rate, high));
          } else {
            MainProgram_ns::keepEdges(rendering == keepingEdges);
            MainProgram_ns::loadPulses(csw.string());
            MainProgram_ns::createOutput(csw.string());
            MainProgram_ns::synthesiseSineWaves(false);
            MainProgram_ns::closeOutput();
          }
          const fs::path noisy = folder / "noisy.wav";
          test_support::bandLimitedNoisyCopy(wav, noisy);
          const std::vector<std::pair<fs::path, Trigger>> runs{
              {wav, Trigger::schmitt}, {wav, Trigger::simple}, {noisy, Trigger::schmitt}};
          for (std::size_t run = 0; run < runs.size(); ++run) {
            const auto trip =
                test_support::decodeRoundTrip(runs[run].first, tape.blocks, runs[run].second);
            if (!trip.error.empty()) {
              std::fprintf(stderr, "measure_loading: %s\n", trip.error.c_str());
              return 1;
            }
            if (verbose && !trip.allBack()) {
              std::printf("%s, %u Hz, %s, starting %s, %s trigger%s: %zu of %zu blocks back\n",
                          renderings[rendering], rate, tape.name.c_str(), high ? "high" : "low",
                          std::string(test_support::triggerName(runs[run].second)).c_str(),
                          run == noisyDecoding ? ", noisy chain" : "", trip.blocksBack(),
                          tape.blocks.size());
            }
            tallies[rendering][run].back += trip.blocksBack();
            tallies[rendering][run].tried += tape.blocks.size();
          }
        }
      }
    }
  }
  fs::remove_all(folder);

  std::printf("blocks back, both polarities, 22050/44100/48000/96000 Hz\n");
  std::printf(
      "| rendering | Schmitt trigger | zero-level trigger | noisy chain, Schmitt trigger |\n");
  std::printf("|---|---|---|---|\n");
  for (std::size_t rendering = 0; rendering < renderings.size(); ++rendering) {
    std::printf("| %s |", renderings[rendering]);
    for (const Tally& tally : tallies[rendering]) {
      std::printf(" %zu of %zu |", tally.back, tally.tried);
    }
    std::printf("\n");
  }
  return 0;
}
