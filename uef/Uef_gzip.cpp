#include "uef/Uef_gzip.h"

#include <algorithm>
#include <limits>
#include <new>

#include <zlib.h>

#include "tape/Tape_place.h"
#include "uef/Uef_errors.h"
#include "uef/Uef_format.h"

namespace Uef_ns {

namespace {

using uef_format::largestInflation;

// The first room given to the inflated bytes; it doubles as they need it.
constexpr std::size_t firstRoom = std::size_t{64} * 1024;
// The most bytes one inflate call is handed or may write: zlib counts in
// unsigned int.
constexpr std::size_t largestStep = std::numeric_limits<uInt>::max();

// One inflation of a gzip stream, ended when it goes.
class GzipInflation {
public:
  GzipInflation() {
    if (inflateInit2(&stream, uef_format::gzipWindowBits) != Z_OK) {
      throw std::bad_alloc();
    }
  }
  GzipInflation(const GzipInflation&) = delete;
  GzipInflation& operator=(const GzipInflation&) = delete;
  ~GzipInflation() { inflateEnd(&stream); }

  z_stream stream{}; // zlib's state
};

// The bytes handed to the next inflate call: at most largestStep.
uInt stepOf(std::size_t left) { return static_cast<uInt>(std::min(left, largestStep)); }

} // namespace

bool isGzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == uef_format::gzipFirst &&
         bytes[1] == uef_format::gzipSecond;
}

std::vector<std::uint8_t> inflateGzip(std::span<const std::uint8_t> file) {
  GzipInflation inflation;
  z_stream& stream = inflation.stream;
  // One byte more than the bound shows an inflation past it.
  std::vector<std::uint8_t> inflated(std::min(firstRoom, largestInflation + 1));
  std::size_t taken = 0;    // bytes of the file handed to zlib
  std::size_t produced = 0; // bytes inflated
  for (;;) {
    if (stream.avail_in == 0 && taken < file.size()) {
      // zlib reads its input through a pointer to non-const bytes it never
      // writes.
      stream.next_in = const_cast<Bytef*>(file.data() + taken);
      stream.avail_in = stepOf(file.size() - taken);
      taken += stream.avail_in;
    }
    if (produced == inflated.size()) {
      if (produced > largestInflation) {
        throwError(UefError::inflatesTooFar);
      }
      inflated.resize(std::min(2 * produced, largestInflation + 1));
    }
    stream.next_out = inflated.data() + produced;
    stream.avail_out = stepOf(inflated.size() - produced);
    const uInt room = stream.avail_out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (result == Z_STREAM_END) {
      break;
    }
    if (result == Z_MEM_ERROR) {
      throw std::bad_alloc();
    }
    // zlib stops for want of input or of room; with both left it is stuck.
    const bool stuck = result == Z_BUF_ERROR && stream.avail_in != 0 && stream.avail_out != 0;
    if (result == Z_BUF_ERROR && stream.avail_in == 0 && taken == file.size()) {
      throwError(UefError::gzipCut);
    }
    if (stuck || (result != Z_OK && result != Z_BUF_ERROR)) {
      throwError(UefError::gzipCorrupt, Tape_ns::hexNumber(stream.total_in));
    }
  }
  if (produced > largestInflation) {
    throwError(UefError::inflatesTooFar);
  }
  if (stream.avail_in != 0 || taken != file.size()) {
    throwError(UefError::gzipFollowed, Tape_ns::hexNumber(stream.total_in));
  }
  inflated.resize(produced);
  return inflated;
}

} // namespace Uef_ns
