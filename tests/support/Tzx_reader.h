#ifndef SINUVANE_TESTS_SUPPORT_TZX_READER_H
#define SINUVANE_TESTS_SUPPORT_TZX_READER_H

// Reads back the data blocks of the TZX files a tape decoder writes: the
// standard speed (0x10), turbo speed (0x11) and pure data (0x14) blocks,
// skipping pure tones (0x12), pulse sequences (0x13) and pauses (0x20).
// Small on purpose: any other block is reported as not understood. Free of
// any test framework.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// One data block of a TZX file.
struct TzxDataBlock {
  // The block's bytes: flag, payload, checksum for a ROM block.
  Bytes bytes;
  // Bits of the last byte that belong to the block (8 when every bit does).
  unsigned lastByteBits = 8;
};

// What a TZX file holds.
struct TzxContent {
  // Empty when the file was read to its end; otherwise why not.
  std::string error;
  // Every data block, in file order.
  std::vector<TzxDataBlock> blocks;
};

// The data blocks of the TZX file bytes.
TzxContent readTzxDataBlocks(const Bytes& bytes);

} // namespace test_support

#endif
