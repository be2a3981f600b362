#include "tzx/Tzx_csw_block.h"

#include <span>

#include "csw/Csw_errors.h"
#include "csw/Csw_pulse_decoder.h"
#include "sound/Memory_buffer.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"
#include "tape/Byte_order.h"
#include "tzx/Tzx_format.h"

namespace Tape_ns {

namespace {

namespace csw = tzx_format::csw;

// The block's fault for an error of the CSW pulse decoder: damaged
// compressed data, or data that end inside a long pulse.
CswBlockFault faultOf(const std::exception& error) {
  const auto* coded = dynamic_cast<const CodedError<CswError>*>(&error);
  if (coded != nullptr && coded->code() == CswError::unexpectedEnd) {
    return CswBlockFault::pulseDataCutShort;
  }
  const auto* file = dynamic_cast<const CodedError<SoundFileError>*>(&error);
  if (file != nullptr) {
    // An RLE long pulse whose length bytes are cut short.
    return CswBlockFault::pulseDataCutShort;
  }
  return CswBlockFault::brokenCompressedData;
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
  // The block's data, read by the one CSW pulse decoder.
  MemoryBuffer bytes(std::span(body + csw::data, size - csw::data));
  SoundInputFile input;
  input.openOn(bytes);
  bool ended = false;
  std::uint32_t position = 0;
  std::uint32_t pulsesRead = 0;
  CswPulseDecoder decoder(input, {ended, position, pulsesRead}, {});
  // The decoder's faults become the block's; what pulse throws passes.
  const auto decoded = [&](auto&& step) {
    try {
      return step();
    } catch (const ErrorFamily& error) {
      throw faultOf(error);
    }
  };
  decoded([&] { decoder.restart(compression); });
  std::uint64_t found = 0;
  // The decoder sets ended, through its state, when the data end.
  while (true) {
    const std::uint32_t samples = decoded([&] { return decoder.readPulse(); });
    if (ended) {
      break;
    }
    // More pulses than stated cannot hold the count: the decoding stops
    // there, however much more the data would inflate to.
    if (++found > stated) {
      throw CswBlockFault::wrongPulseCount;
    }
    pulse(samples);
  }
  // A zlib stream must end, and end the block.
  if (compression == csw::zrle &&
      (!decoder.zlibStreamComplete() || decoder.bytesAfterZlibStream())) {
    throw CswBlockFault::brokenCompressedData;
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
