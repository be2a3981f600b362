#ifndef SINUVANE_UEF_UEF_CHUNKS_H
#define SINUVANE_UEF_UEF_CHUNKS_H

// The chunks of a UEF file's data, framed and checked before anything
// plays: each with the base frequency and baud it plays at and the length
// of its signal in units of 1/(4F); and the clock they play on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uef/Uef_errors.h"
#include "uef/Uef_format.h"

namespace Uef_ns {

// One chunk of the data.
struct Chunk {
  std::size_t number = 0;                                     // counted from 1
  std::size_t offset = 0;                                     // of its ID in the data
  std::uint16_t id = 0;                                       // its ID
  std::span<const std::uint8_t> body;                         // its body
  std::uint32_t frequency = uef_format::defaultBaseFrequency; // F where it plays
  std::uint32_t baud = uef_format::fastBaud;                  // the baud where it plays
  std::optional<std::size_t> frequencySetBy;                  // index of the 0x0113 that set F
  std::uint64_t units = 0;                                    // its signal, in units of 1/(4F)
};

// The chunks of data after its 12-byte header, each framed and checked.
// Throws UefReadError naming the first chunk that is cut, too many or
// wrong in a field.
std::vector<Chunk> checkedChunks(std::span<const std::uint8_t> data);

// The tape's timing.
struct Clock {
  std::uint64_t ticksPerSecond = 0;       // 4 * the lcm of the frequencies used
  std::vector<std::uint64_t> frequencies; // the base frequencies of sound, in order of use
};

// The clock of the chunks that make sound. Throws UefReadError for a tape
// with none, with a clock past fastestClock or with more ticks than 64
// bits count.
Clock clockOf(const std::vector<Chunk>& chunks);

// A chunk ID as four hexadecimal digits: 0x0110.
std::string idText(std::uint16_t id);
// "UEF chunk 3 (0x0110) at offset 0x1A".
std::string place(const Chunk& chunk);

// The float of the four bytes at p.
float floatAt(const std::uint8_t* p);
// value as its shortest exact decimal text.
std::string floatText(float value);
// Bit k of value, counted from the least significant.
bool bitOf(unsigned value, std::uint64_t k);

// The base frequency a checked 0x0113 sets: its float rounded, halves up.
std::uint32_t frequencyOf(const Chunk& chunk);
// The bits a checked 0x0102 plays.
std::uint64_t rawBitCount(const Chunk& chunk);
// The stop bits of a checked 0x0104, as the signed byte stores them.
int stopBitsOf(const Chunk& chunk);
// The units of half of cycle k of a checked 0x0114: 1 for a cycle of 2F,
// 2 for one of F.
std::uint64_t securityHalf(const Chunk& chunk, std::uint64_t k);

} // namespace Uef_ns

#endif
