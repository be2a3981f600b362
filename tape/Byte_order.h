#ifndef SINUVANE_TAPE_BYTE_ORDER_H
#define SINUVANE_TAPE_BYTE_ORDER_H

// How the tape image formats store their numbers: 2, 3 or 4 bytes, the
// low byte first.

#include <cstdint>

namespace Tape_ns {

// Bits of one byte, the step from one byte of a number to the next.
inline constexpr unsigned byteBits = 8;

// The number of the 2 bytes at p.
inline std::uint32_t u16At(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << byteBits);
}

// The number of the 3 bytes at p.
inline std::uint32_t u24At(const std::uint8_t* p) {
  return u16At(p) | (static_cast<std::uint32_t>(p[2]) << (2 * byteBits));
}

// The number of the 4 bytes at p.
inline std::uint32_t u32At(const std::uint8_t* p) {
  return u24At(p) | (static_cast<std::uint32_t>(p[3]) << (3 * byteBits));
}

} // namespace Tape_ns

#endif
