// Writes the sample tape shipped in samples/: make_sample_tape OUTPUT.csw
#include <cstdio>
#include <fstream>

#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_signal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_tape OUTPUT.csw\n");
    return 2;
  }
  const test_support::Bytes file = test_support::sampleTapeFile();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  return out.good() ? 0 : 1;
}
