/*
 * Walks a TZX image from block to block and collects the bytes of those that carry data. The ID
 * selects how many fixed field bytes follow, and these give the size of the rest, so the position
 * can move to the next ID. Each size is checked against the bytes left before anything is read or
 * skipped. On a failed check or an unknown ID the walk stops with error set, and the blocks
 * collected until then stay in the result.
 */
#include "tests/support/Tzx_reader.h"

#include <string_view>

#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

// The file's first bytes: signature, end-of-text marker, version.
constexpr std::string_view tzxSignature = "ZXTape!\x1A";
constexpr std::size_t tzxHeaderSize = 10;

constexpr std::uint8_t standardSpeedBlock = 0x10; // pause u16, length u16, data
constexpr std::uint8_t turboSpeedBlock = 0x11;    // timings, used bits, pause, length u24, data
constexpr std::uint8_t pureToneBlock = 0x12;      // pulse length u16, pulses u16
constexpr std::uint8_t pulseSequenceBlock = 0x13; // pulses u8, each a u16
constexpr std::uint8_t pureDataBlock = 0x14;      // timings, used bits, pause, length u24, data
constexpr std::uint8_t pauseBlock = 0x20;         // duration u16

// Bytes between a block's ID and its data.
constexpr std::size_t standardSpeedFields = 4;
// Six 16-bit timings, the used bits, a 16-bit pause and a 24-bit length: 12 + 1 + 2 + 3 = 18. The
// offsets below follow from the same layout.
constexpr std::size_t turboSpeedFields = 18;
constexpr std::size_t pureToneFields = 4;
constexpr std::size_t pulseSequenceFields = 1;
constexpr std::size_t pureDataFields = 10;
constexpr std::size_t pauseFields = 2;
// Field offsets inside a block, after its ID.
constexpr std::size_t standardLengthAt = 2;
constexpr std::size_t turboUsedBitsAt = 12;
constexpr std::size_t turboLengthAt = 15;
constexpr std::size_t pureDataUsedBitsAt = 4;
constexpr std::size_t pureDataLengthAt = 7;
constexpr std::size_t pulseLengthBytes = 2;

} // namespace

TzxContent readTzxDataBlocks(const Bytes& bytes) {
  TzxContent content;
  // The size is tested first, so the signature view never reaches past the end. The two version
  // bytes are required to be there but are not compared.
  if (bytes.size() < tzxHeaderSize || std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                       tzxSignature.size()) != tzxSignature) {
    content.error = "not a TZX file";
    return content;
  }
  std::size_t at = tzxHeaderSize;
  while (at < bytes.size()) {
    const std::uint8_t id = bytes[at++];
    const std::size_t fields = id == standardSpeedBlock   ? standardSpeedFields
                               : id == turboSpeedBlock    ? turboSpeedFields
                               : id == pureToneBlock      ? pureToneFields
                               : id == pulseSequenceBlock ? pulseSequenceFields
                               : id == pureDataBlock      ? pureDataFields
                               : id == pauseBlock         ? pauseFields
                                                          : 0;
    // 0 marks an unknown ID, which works because every known block has at least one field byte.
    // Without a known layout the next block can't be found, so reading ends.
    if (fields == 0) {
      content.error = "a block of type " + std::to_string(id) + " is not understood";
      return content;
    }
    // at never exceeds the size, so the subtraction can't wrap; comparing what is left also avoids
    // a sum that could overflow.
    if (bytes.size() - at < fields) {
      content.error = "the file ends inside a block's fields";
      return content;
    }
    // Blocks of pulses without data are skipped.
    if (id == pauseBlock || id == pureToneBlock || id == pulseSequenceBlock) {
      // Only a pulse sequence has a part of varying size: a count of 3 means 6 more bytes, so at
      // moves on by 1 + 6 = 7. Tones and pauses end with their fields.
      const std::size_t pulses = id == pulseSequenceBlock ? bytes[at] * pulseLengthBytes : 0;
      if (bytes.size() - at - fields < pulses) {
        content.error = "the file ends inside a block of pulses";
        return content;
      }
      at += fields + pulses;
      continue;
    }
    TzxDataBlock block;
    std::size_t length = 0;
    // A standard block has no used-bits field, so lastByteBits keeps its default of 8.
    if (id == standardSpeedBlock) {
      length = littleEndianAt(bytes, at + standardLengthAt, 2);
    } else if (id == turboSpeedBlock) {
      block.lastByteBits = bytes[at + turboUsedBitsAt];
      length = littleEndianAt(bytes, at + turboLengthAt, 3);
    } else {
      block.lastByteBits = bytes[at + pureDataUsedBitsAt];
      length = littleEndianAt(bytes, at + pureDataLengthAt, 3);
    }
    // The field offsets above count from the byte after the ID, so at moves past the fields only
    // once they have been read.
    at += fields;
    if (bytes.size() - at < length) {
      content.error = "the file ends inside a block's data";
      return content;
    }
    // A length of 0 passes the check and yields a block without bytes, which is still added to the
    // list.
    block.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    content.blocks.push_back(std::move(block));
  }
  return content;
}

} // namespace test_support
