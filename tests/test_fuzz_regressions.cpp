// Replays the fuzz targets' seeds and every input that ever found a fault
// (fuzz/regressions/<target>/) through the same harnesses the fuzz targets
// run, so that the normal test run keeps every fault fixed.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/Fuzz_harness.h"
#include "tests/support/Fuzz_seeds.h"
#include "tests/support/Test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::FuzzSeed;

// One folder per fuzz target, each holding the inputs that found a fault.
const fs::path regressionRoot = SINUVANE_FUZZ_REGRESSIONS_DIR;

// A harness: the body of one fuzz target.
using Harness = fuzz_harness::Verdict (*)(const std::uint8_t*, std::size_t);

// The files of the targets' regression folders, in name order; a target
// without a folder has none yet.
std::vector<fs::path> regressionFiles(std::initializer_list<const char*> targets) {
  std::vector<fs::path> files;
  for (const char* target : targets) {
    const fs::path folder = regressionRoot / target;
    if (!fs::is_directory(folder)) {
      continue;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs every seed and every regression file of the targets through harness.
void replay(Harness harness, const std::vector<FuzzSeed>& seeds,
            std::initializer_list<const char*> targets) {
  for (const FuzzSeed& seed : seeds) {
    SCOPED_TRACE("seed " + seed.name);
    EXPECT_LE(seed.bytes.size(), test_support::largestFuzzSeed);
    EXPECT_EQ(harness(seed.bytes.data(), seed.bytes.size()).fault, "");
  }
  for (const fs::path& file : regressionFiles(targets)) {
    SCOPED_TRACE(file.string());
    const Bytes bytes = test_support::readBytes(file);
    EXPECT_EQ(harness(bytes.data(), bytes.size()).fault, "");
  }
}

TEST(FuzzRegressionTest, TheCorpusHoldsTheKnownFaults) {
  ASSERT_TRUE(fs::is_directory(regressionRoot)) << regressionRoot;
  EXPECT_GE(regressionFiles({"fuzz_csw"}).size(), 4U);
}

// CSW files go through both CSW harnesses, whichever target found them.
TEST(FuzzRegressionTest, CswDevice) {
  replay(fuzz_harness::fuzzCswDevice, test_support::cswFuzzSeeds(),
         {"fuzz_csw", "fuzz_conversion"});
}

TEST(FuzzRegressionTest, Conversion) {
  replay(fuzz_harness::fuzzConversion, test_support::cswFuzzSeeds(),
         {"fuzz_csw", "fuzz_conversion"});
}

TEST(FuzzRegressionTest, TzxReader) {
  replay(fuzz_harness::fuzzTzxReader, test_support::tzxFuzzSeeds(), {"fuzz_tzx"});
}

TEST(FuzzRegressionTest, WavDevice) {
  replay(fuzz_harness::fuzzWavDevice, test_support::wavFuzzSeeds(), {"fuzz_wav"});
}

TEST(FuzzRegressionTest, TapReader) {
  replay(fuzz_harness::fuzzTapReader, test_support::tapFuzzSeeds(), {"fuzz_tap"});
}

TEST(FuzzRegressionTest, PzxReader) {
  replay(fuzz_harness::fuzzPzxReader, test_support::pzxFuzzSeeds(), {"fuzz_pzx"});
}

TEST(FuzzRegressionTest, C64TapReader) {
  replay(fuzz_harness::fuzzC64TapReader, test_support::c64TapFuzzSeeds(), {"fuzz_c64"});
}

TEST(FuzzRegressionTest, UefReader) {
  replay(fuzz_harness::fuzzUefReader, test_support::uefFuzzSeeds(), {"fuzz_uef"});
}

TEST(FuzzRegressionTest, Zx81Reader) {
  replay(fuzz_harness::fuzzZx81Reader, test_support::zx81FuzzSeeds(), {"fuzz_zx81"});
}

TEST(FuzzRegressionTest, CasReader) {
  replay(fuzz_harness::fuzzCasReader, test_support::casFuzzSeeds(), {"fuzz_cas"});
}

} // namespace
