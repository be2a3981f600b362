#include "tzx/Tzx_csw_block.h"

#include <array>

#include <zlib.h>

#include "tape/Byte_order.h"
#include "tzx/Tzx_format.h"

namespace Tape_ns {

namespace {

namespace csw = tzx_format::csw;

// Bytes of inflated data decoded at a time.
constexpr std::size_t inflateChunk = 4096;

// Ends an inflation when it goes out of scope.
class InflateGuard {
public:
  explicit InflateGuard(z_stream& inflation) : stream(inflation) {}
  InflateGuard(const InflateGuard&) = delete;
  InflateGuard& operator=(const InflateGuard&) = delete;
  ~InflateGuard() { inflateEnd(&stream); }

private:
  z_stream& stream; // the inflation to end
};

// Decodes the RLE bytes of CSW pulse data, in pieces, into pulse lengths.
class RleDecoder {
public:
  // Hands every pulse completed by the bytes to pulse(samples).
  template <class PulseFn> void feed(const std::uint8_t* bytes, std::size_t size, PulseFn& pulse) {
    for (std::size_t index = 0; index < size; ++index) {
      const std::uint8_t byte = bytes[index];
      if (longBytes > 0) {
        longValue |= static_cast<std::uint32_t>(byte)
                     << (byteBits * (csw::longPulseSize - longBytes));
        if (--longBytes == 0) {
          pulse(longValue);
        }
      } else if (byte == csw::longPulse) {
        longBytes = csw::longPulseSize;
        longValue = 0;
      } else {
        pulse(byte);
      }
    }
  }
  // Whether the bytes so far end inside a long pulse.
  bool insideLongPulse() const { return longBytes > 0; }

private:
  std::size_t longBytes = 0;   // length bytes of a long pulse still to come
  std::uint32_t longValue = 0; // the long pulse's length so far
};

// Inflates the Z-RLE data into decoder, stopping once more bytes come out
// than limit.
template <class PulseFn>
void inflateInto(const std::uint8_t* data, std::size_t size, std::uint64_t limit,
                 RleDecoder& decoder, PulseFn& pulse) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    throw CswBlockFault::brokenCompressedData;
  }
  InflateGuard guard(stream);
  std::uint64_t inflated = 0;
  std::array<std::uint8_t, inflateChunk> chunk{};
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) {
      // Z_BUF_ERROR: the stream is cut short; the others: broken data.
      throw CswBlockFault::brokenCompressedData;
    }
    const std::size_t got = chunk.size() - stream.avail_out;
    inflated += got;
    if (inflated > limit) {
      throw CswBlockFault::wrongPulseCount;
    }
    decoder.feed(chunk.data(), got, pulse);
  }
  if (stream.avail_in != 0) {
    throw CswBlockFault::brokenCompressedData;
  }
}

} // namespace

void decodeCswBlock(const std::uint8_t* body, std::size_t size,
                    const std::function<void(std::uint32_t)>& pulse) {
  if (size < csw::data) {
    throw CswBlockFault::cutShort;
  }
  if (u24At(body + csw::sampleRate) == 0) {
    throw CswBlockFault::sampleRateZero;
  }
  const std::uint8_t compression = body[csw::compression];
  if (compression != csw::rle && compression != csw::zrle) {
    throw CswBlockFault::unknownCompression;
  }
  const std::uint64_t stated = u32At(body + csw::pulseCount);
  std::uint64_t found = 0;
  auto counted = [&](std::uint32_t samples) {
    if (++found > stated) {
      throw CswBlockFault::wrongPulseCount;
    }
    pulse(samples);
  };
  const std::uint8_t* data = body + csw::data;
  const std::size_t dataSize = size - csw::data;
  RleDecoder decoder;
  if (compression == csw::rle) {
    decoder.feed(data, dataSize, counted);
  } else {
    // Every pulse needs at most five RLE bytes: more inflated bytes than
    // that cannot hold the stated count, so inflation stops there.
    inflateInto(data, dataSize, stated * csw::maxBytesPerPulse, decoder, counted);
  }
  if (decoder.insideLongPulse()) {
    throw CswBlockFault::pulseDataCutShort;
  }
  if (found != stated) {
    throw CswBlockFault::wrongPulseCount;
  }
}

std::uint32_t cswBlockSampleRate(const std::uint8_t* body) { return u24At(body + csw::sampleRate); }

std::uint64_t CswPulseTiming::rounded(std::uint64_t samples) const {
  return (2 * samples * clock + rate) / (2 * rate);
}

std::uint64_t CswPulseTiming::next(std::uint32_t samples) {
  // The running total as whole seconds and samples left over: the whole
  // seconds are exact ticks, the rest is rounded.
  const std::uint64_t sum = remainder + samples;
  const std::uint64_t wholeSeconds = sum / rate;
  const std::uint64_t left = sum % rate;
  const std::uint64_t ticks = wholeSeconds * clock + rounded(left) - rounded(remainder);
  remainder = left;
  return ticks;
}

} // namespace Tape_ns
