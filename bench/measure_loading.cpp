// Measures which blocks of the loading check tapes an independent decoder
// (audio2tape) reads back from the WAV files of each rendering, at the
// common sample rates, with both of its triggers and both polarities, and
// after a band-limited, noisy audio chain; the tapes as CSW files and as
// TAP, TZX and PZX files. Beside each default rendering it gives the edges
// the report (--info) counts as lost, to be held against the blocks lost;
// and the TAP files at rates about the least the warning of a rate too low
// names:
//
//   measure_loading [-v]
//
// -v also names every decoding that lost a block.
//
// Needs audio2tape (fuse-emulator-utils) and sox.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Decoder_round_trip.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_plumbing.h"
#include "tests/support/Tzx_builder.h"

namespace {

namespace fs = std::filesystem;
using test_support::Trigger;

constexpr std::uint8_t startsHighFlag = 0x01;

// Blocks back and blocks tried for one rendering and decoding.
struct Tally {
  std::size_t back = 0;
  std::size_t tried = 0;
};

// The decodings of each WAV file, in the order of the table's columns.
constexpr std::size_t decodings = 3;
constexpr std::size_t noisyDecoding = 2;

// One row of the table: a kind of tape in one rendering.
struct Row {
  std::string tape;                       // "CSW", "TAP", ...
  std::string rendering;                  // "default", "keep edges", "square wave"
  std::vector<Tally> tallies{decodings};  // blocks back, per decoding
  bool countsLostEdges = false;           // the report's count applies to it
  std::size_t lostEdges = 0;              // the edges the report counts as lost
};

// What one WAV file is decoded for.
struct Decoded {
  Row& row;                                // where its blocks are tallied
  const test_support::RomTape& tape;       // the tape it holds
  std::string described;                   // its rate and polarity, for -v
};

// Decodes wav three ways and tallies the blocks back; false when the
// decoder could not run.
bool decodeAll(const fs::path& wav, const Decoded& what, const fs::path& folder, bool verbose) {
  const fs::path noisy = folder / "noisy.wav";
  test_support::bandLimitedNoisyCopy(wav, noisy);
  const std::vector<std::pair<fs::path, Trigger>> runs{
      {wav, Trigger::schmitt}, {wav, Trigger::simple}, {noisy, Trigger::schmitt}};
  for (std::size_t run = 0; run < runs.size(); ++run) {
    const auto trip =
        test_support::decodeRoundTrip(runs[run].first, what.tape.blocks, runs[run].second);
    if (!trip.error.empty()) {
      std::fprintf(stderr, "measure_loading: %s\n", trip.error.c_str());
      return false;
    }
    if (verbose && !trip.allBack()) {
      std::printf("%s, %s, %s, %s, %s trigger%s: %zu of %zu blocks back\n", what.row.tape.c_str(),
                  what.row.rendering.c_str(), what.described.c_str(), what.tape.name.c_str(),
                  std::string(test_support::triggerName(runs[run].second)).c_str(),
                  run == noisyDecoding ? ", noisy chain" : "", trip.blocksBack(),
                  what.tape.blocks.size());
    }
    what.row.tallies[run].back += trip.blocksBack();
    what.row.tallies[run].tried += what.tape.blocks.size();
  }
  return true;
}

// Converts input into its WAV file in the rendering chosen, negated or not.
fs::path convert(const fs::path& input, bool keepEdges, bool negate) {
  MainProgram_ns::keepEdges(keepEdges);
  MainProgram_ns::loadPulses(input.string());
  MainProgram_ns::createOutput(input.string());
  MainProgram_ns::synthesiseSineWaves(negate);
  MainProgram_ns::closeOutput();
  return MainProgram_ns::outputFileName(input.string());
}

// The pulses of a tape with the ROM's tail after each block: the first
// tailTicks of each pause, and a tail after a last pulse that is no pause,
// as a half-wave of their own. A recording cannot tell it from data.
std::vector<std::uint32_t> withTails(const std::vector<std::uint32_t>& pulses, std::uint32_t rate) {
  constexpr std::uint64_t tailTicks = 945;
  constexpr std::uint64_t clock = 3500000;
  const auto tail = static_cast<std::uint32_t>((2 * tailTicks * rate + clock) / (2 * clock));
  std::vector<std::uint32_t> tailed;
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    if (i > 0 && MainProgram_ns::drawnAsSilence(pulses[i], static_cast<std::int32_t>(rate))) {
      tailed.push_back(tail);
      tailed.push_back(pulses[i] - tail);
    } else {
      tailed.push_back(pulses[i]);
    }
  }
  if (!tailed.empty() &&
      !MainProgram_ns::drawnAsSilence(tailed.back(), static_cast<std::int32_t>(rate))) {
    tailed.push_back(tail);
  }
  return tailed;
}

// The edges the report counts as lost for input at the rate chosen.
std::size_t reportedLostEdges(const fs::path& input, std::uint32_t rate) {
  ReportSettings settings;
  settings.rate = rate;
  const TapeReport report = describeTape(input.string(), settings);
  return report.data ? report.data->lostEdges : 0;
}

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

  // The rows, in the order of the table.
  std::vector<Row> rows{{"CSW", "default"},    {"CSW", "keep edges"}, {"CSW", "square wave"},
                        {"CSW with tails", "default"},
                        {"TAP", "default"},    {"TAP", "keep edges"}, {"TZX", "default"},
                        {"TZX", "keep edges"}, {"PZX", "default"},    {"PZX", "keep edges"}};
  const auto rowOf = [&rows](const std::string& tape, const std::string& rendering) -> Row& {
    for (Row& row : rows) {
      if (row.tape == tape && row.rendering == rendering) {
        return row;
      }
    }
    return rows.front();
  };
  for (Row& row : rows) {
    row.countsLostEdges = row.rendering == "default";
  }
  const fs::path wav = folder / "tape.wav";
  for (const std::uint32_t rate : {22050U, 44100U, 48000U, 96000U}) {
    MainProgram_ns::chooseRate(rate);
    for (const test_support::RomTape& tape : test_support::romTestTapes(rate)) {
      for (const bool high : {true, false}) {
        const std::string described =
            std::to_string(rate) + " Hz, starting " + (high ? "high" : "low");
        // The CSW file of the tape's pulses, its signal starting as chosen.
        test_support::CswHeader header;
        header.sampleRate = rate;
        header.flags = high ? startsHighFlag : 0;
        const fs::path csw = folder / "tape.csw";
        test_support::writeFile(csw, test_support::buildCsw(header, tape.pulses));
        rowOf("CSW", "default").lostEdges += reportedLostEdges(csw, rate);
        const std::vector<std::pair<std::string, std::function<fs::path()>>> renderings{
            {"default", [&] { return convert(csw, false, false); }},
            {"keep edges", [&] { return convert(csw, true, false); }},
            {"square wave",
             [&] {
               test_support::writeFile(wav, test_support::squareWaveWav(tape.pulses, rate, high));
               return wav;
             }},
        };
        for (const auto& [rendering, make] : renderings) {
          if (!decodeAll(make(), {rowOf("CSW", rendering), tape, described}, folder, verbose)) {
            return 1;
          }
        }
        // The same with the ROM's tail after each block.
        test_support::writeFile(csw, test_support::buildCsw(header, withTails(tape.pulses, rate)));
        Row& tailed = rowOf("CSW with tails", "default");
        tailed.lostEdges += reportedLostEdges(csw, rate);
        if (!decodeAll(convert(csw, false, false), {tailed, tape, described}, folder, verbose)) {
          return 1;
        }
        // The tape images of the same blocks start low: the other polarity
        // is the signal negated.
        for (const test_support::RomTapeImage& image : test_support::romTestImages(tape)) {
          const fs::path file = folder / ("tape" + image.extension);
          test_support::writeFile(file, image.file);
          rowOf(image.format, "default").lostEdges += reportedLostEdges(file, rate);
          const std::string imageDescribed = std::to_string(rate) + " Hz" +
                                             (high ? ", negated" : "");
          for (const bool keep : {false, true}) {
            Row& row = rowOf(image.format, keep ? "keep edges" : "default");
            if (!decodeAll(convert(file, keep, high), {row, tape, imageDescribed}, folder,
                           verbose)) {
              return 1;
            }
          }
        }
      }
    }
  }
  // The TAP files at rates about the least that draws the tape's shortest
  // pulses (the syncs of 667 T-states) with 2 samples: 10495 Hz.
  std::vector<Row> lowRates;
  for (const std::uint32_t rate : {8000U, 10494U, 10495U}) {
    Row& row = lowRates.emplace_back(Row{"TAP", "default, " + std::to_string(rate) + " Hz"});
    MainProgram_ns::chooseRate(rate);
    for (const test_support::RomTape& tape : test_support::romTestTapes(rate)) {
      const fs::path file = folder / "tape.tap";
      test_support::writeFile(file, test_support::romTestImages(tape).front().file);
      for (const bool negate : {false, true}) {
        if (!decodeAll(convert(file, false, negate), {row, tape, negate ? "negated" : "as is"},
                       folder, verbose)) {
          return 1;
        }
      }
    }
  }
  MainProgram_ns::chooseRate(std::nullopt);
  fs::remove_all(folder);

  std::printf("blocks back, both polarities, 22050/44100/48000/96000 Hz\n");
  std::printf("| tape | rendering | Schmitt trigger | zero-level trigger | noisy chain, Schmitt "
              "trigger | edges lost (--info) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  rows.insert(rows.end(), lowRates.begin(), lowRates.end());
  for (const Row& row : rows) {
    std::printf("| %s | %s |", row.tape.c_str(), row.rendering.c_str());
    for (const Tally& tally : row.tallies) {
      std::printf(" %zu of %zu |", tally.back, tally.tried);
    }
    if (row.countsLostEdges) {
      std::printf(" %zu |\n", row.lostEdges);
    } else {
      std::printf(" |\n");
    }
  }
  return 0;
}
