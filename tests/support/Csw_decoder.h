#ifndef SINUVANE_TESTS_SUPPORT_CSW_DECODER_H
#define SINUVANE_TESTS_SUPPORT_CSW_DECODER_H

// Decodes the pulse data of a CSW file apart from the reader, from the file
// layout alone: the RLE bytes, inflated first for Z-RLE. The fuzz harnesses
// and the CSW tests hold the reader's pulses against it. Free of any test
// framework.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace test_support {

// What the pulse data of a CSW file hold.
struct DecodedPulses {
  // Z-RLE data inflating to more than the limit asked for; not decoded.
  bool tooLarge = false;
  // zlib refused the data (anything but its end or the end of the input).
  bool damaged = false;
  // The data end inside the four length bytes of a long pulse.
  bool cut = false;
  // Z-RLE data whose zlib stream began and ends with the file, before its
  // own end: a cut file.
  bool streamCut = false;
  // A long pulse of length 0 ended the pulses.
  bool endedByZero = false;
  // That pulse's last byte is the last inflated byte of Z-RLE data: the
  // reader finds the end of the data as it takes that byte, and its total
  // check counts the pulse of length 0 as well.
  bool zeroEndsData = false;
  // The pulses before the end, or before the fault.
  std::vector<std::uint32_t> pulses;
};

// No limit on the inflated bytes.
inline constexpr std::size_t noInflateLimit = std::numeric_limits<std::size_t>::max();

// Decodes the pulse data of a file whose header is whole (52 bytes or more),
// inflating no more than about inflateLimit bytes of Z-RLE data.
DecodedPulses decodeCswPulses(const std::uint8_t* data, std::size_t size,
                              std::size_t inflateLimit = noInflateLimit);

// Whether the bytes are a Z-RLE file whose pulse data inflate to more than
// limit bytes: inflated at zlib's speed, without decoding.
bool inflatesBeyond(const std::uint8_t* data, std::size_t size, std::size_t limit);

} // namespace test_support

#endif
