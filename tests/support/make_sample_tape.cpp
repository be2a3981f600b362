// Writes the sample tape shipped in samples/: make_sample_tape OUTPUT.csw
#include <cstdio>

#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_plumbing.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_tape OUTPUT.csw\n");
    return 2;
  }
  return test_support::writeFile(argv[1], test_support::sampleTapeFile()) ? 0 : 1;
}
