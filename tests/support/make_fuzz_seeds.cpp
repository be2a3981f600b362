// Writes the seed corpora of the fuzz targets: make_fuzz_seeds OUTDIR
// fills OUTDIR/fuzz_csw, OUTDIR/fuzz_wav, OUTDIR/fuzz_conversion,
// OUTDIR/fuzz_tap, OUTDIR/fuzz_pzx, OUTDIR/fuzz_tzx, OUTDIR/fuzz_c64,
// OUTDIR/fuzz_uef, OUTDIR/fuzz_zx81 and OUTDIR/fuzz_cas.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/Fuzz_seeds.h"
#include "tests/support/Test_plumbing.h"

namespace {

// Writes every seed into folder, created as needed; false on any failure.
bool writeSeeds(const std::filesystem::path& folder,
                const std::vector<test_support::FuzzSeed>& seeds) {
  std::error_code error;
  // With the error code passed, a failure is reported there instead of thrown; a folder that
  // already exists is no error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    return false;
  }
  for (const test_support::FuzzSeed& seed : seeds) {
    // The first failure ends the loop, and seeds written before it stay on disk.
    if (!test_support::writeFile(folder / seed.name, seed.bytes)) {
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTDIR\n");
    // 2 tells a wrong call from a failed write, which ends with 1.
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // Kept in a variable because two folders take the same seeds, fuzz_csw and fuzz_conversion.
  const auto csw = test_support::cswFuzzSeeds();
  // The && chain stops at the first folder that fails: later ones are neither created nor filled,
  // and their seeds are not even built. A new target needs its own link here; the message below
  // names only OUTDIR, not the folder that failed.
  const bool written = writeSeeds(root / "fuzz_csw", csw) &&
                       writeSeeds(root / "fuzz_conversion", csw) &&
                       writeSeeds(root / "fuzz_wav", test_support::wavFuzzSeeds()) &&
                       writeSeeds(root / "fuzz_tap", test_support::tapFuzzSeeds()) &&
                       writeSeeds(root / "fuzz_pzx", test_support::pzxFuzzSeeds()) &&
                       writeSeeds(root / "fuzz_tzx", test_support::tzxFuzzSeeds()) &&
                       writeSeeds(root / "fuzz_c64", test_support::c64TapFuzzSeeds()) &&
                       writeSeeds(root / "fuzz_uef", test_support::uefFuzzSeeds()) &&
                       writeSeeds(root / "fuzz_zx81", test_support::zx81FuzzSeeds()) &&
                       writeSeeds(root / "fuzz_cas", test_support::casFuzzSeeds());
  if (!written) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write the seeds under %s\n", argv[1]);
    return 1;
  }
  return 0;
}
