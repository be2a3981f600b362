/*
 * Checks the whole file before playing any of it. frame walks the chain of length fields and
 * records where each block lies; readTap then describes, announces and plays the blocks in that
 * order. One TapePlayer serves the whole tape, so the signal level carries over from block to
 * block.
 */
#include "tap/Tap_reader.h"

#include <string>
#include <vector>

#include "tap/Tap_format.h"
#include "tape/Byte_order.h"
#include "tape/Rom_block.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"

namespace Tap_ns {

namespace {

// Where one block's bytes lie in the file.
struct BlockBytes {
  std::size_t offset; // of its length field
  std::size_t length; // N, the bytes after the length field
};

[[noreturn]] void refuse(TapError error, std::size_t number, std::size_t offset) {
  throw TapReadError(error, Tape_ns::blockPlace(tap_format::name, number, "", offset) + " " +
                                errorText(error));
}

// The blocks of the file, checked to frame it exactly.
std::vector<BlockBytes> frame(std::span<const std::uint8_t> file) {
  if (file.empty()) {
    throw TapReadError(TapError::empty, errorText(TapError::empty));
  }
  std::vector<BlockBytes> blocks;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t number = blocks.size() + 1;
    if (file.size() - at < tap_format::lengthSize) {
      refuse(TapError::lengthCut, number, at);
    }
    const std::size_t length = Tape_ns::u16At(file.data() + at);
    if (length < tap_format::smallestBlock) {
      refuse(TapError::blockTooShort, number, at);
    }
    // Subtracting from the size avoids a sum that could overflow, and the check above has shown
    // that the length field itself is there. In a file of 21 bytes with at 0 and length 19, 19
    // bytes remain, so the block just fits.
    if (file.size() - at - tap_format::lengthSize < length) {
      refuse(TapError::pastEnd, number, at);
    }
    blocks.push_back(BlockBytes{at, length});
    at += tap_format::lengthSize + length;
  }
  return blocks;
}

} // namespace

void readTap(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  const std::vector<BlockBytes> blocks = frame(file);
  Tape_ns::TapePlayer player(sink);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto bytes = file.subspan(blocks[i].offset + tap_format::lengthSize, blocks[i].length);
    Tape_ns::TapeBlock block;
    block.number = i + 1;
    block.offset = blocks[i].offset;
    block.kind = tap_format::blockKind;
    // frame has refused blocks of fewer than two bytes, so the flag byte read here exists.
    block.rom = Tape_ns::describeRomBlock(bytes.data(), bytes.size());
    player.block(block);
    Tape_ns::playRomBlock(player, bytes, Tape_ns::rom_encoding::pauseMs);
  }
  player.endTape();
}

} // namespace Tap_ns
