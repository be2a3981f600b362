#ifndef SINUVANE_TESTS_SUPPORT_FUZZ_SEEDS_H
#define SINUVANE_TESTS_SUPPORT_FUZZ_SEEDS_H

// Seed inputs of the fuzz targets: a few small valid and nearly valid files
// of each kind, every one under 4 KB so that the fuzzer's default input
// length stays useful. make_fuzz_seeds writes them out; the regression
// tests replay them through the harnesses.

#include <string>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// One seed file.
struct FuzzSeed {
  // File name, with its extension.
  std::string name;
  // The file's content.
  Bytes bytes;
};

// Largest seed, in bytes.
inline constexpr std::size_t largestFuzzSeed = 4096;

// CSW files, for the CSW device's and the whole conversion's targets.
std::vector<FuzzSeed> cswFuzzSeeds();

// TZX files, for the TZX reader's target: every kind of block.
std::vector<FuzzSeed> tzxFuzzSeeds();

// WAV files, for the WAV device's target.
std::vector<FuzzSeed> wavFuzzSeeds();

// TAP files, for the TAP reader's target.
std::vector<FuzzSeed> tapFuzzSeeds();

// PZX files, for the PZX reader's target.
std::vector<FuzzSeed> pzxFuzzSeeds();

// Commodore TAP files, for the Commodore TAP reader's target: every
// version, machine and video standard, long values, and nearly good files.
std::vector<FuzzSeed> c64TapFuzzSeeds();
// UEF files, plain and gzip-compressed, for the UEF reader's target: every
// kind of chunk.
std::vector<FuzzSeed> uefFuzzSeeds();

// ZX81 .P and ZX80 .O files, for the ZX81 and ZX80 reader's target.
std::vector<FuzzSeed> zx81FuzzSeeds();

// MSX CAS files, for the CAS reader's target.
std::vector<FuzzSeed> casFuzzSeeds();

} // namespace test_support

#endif
