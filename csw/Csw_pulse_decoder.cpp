#include "csw/Csw_pulse_decoder.h"

#include <utility>

#include "csw/Csw_errors.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"

namespace {

using namespace csw_format;

// Bits per byte, for assembling a long pulse's length.
constexpr unsigned bitsPerByte = 8;
// Output room given to every inflate call: never more than expandedBuffer.
constexpr uInt inflateRoom = static_cast<uInt>(cswBufferSize);
// Bytes asked of the input for one compressed chunk.
constexpr std::int32_t chunkSize = static_cast<std::int32_t>(cswBufferSize);
// The parts of the data a cut file can end inside, for its refusal.
constexpr std::string_view insideLongPulse = "a long pulse";
constexpr std::string_view insideZlibStream = "the zlib stream";

} // namespace

CswPulseDecoder::CswPulseDecoder(SoundInputFile& input, CswPulseCounters counters,
                                 std::function<void()> exhausted)
    : in(input), count(counters), whenExhausted(std::move(exhausted)) {}

CswPulseDecoder::~CswPulseDecoder() { endInflation(); }

void CswPulseDecoder::resetReadState() {
  compressedBuffer.fill(0);
  expandedBuffer.fill(0);
  // No inflated byte is available until the next refill.
  expandedNext = 0;
  expandedEnd = 0;
  count.ended = false;
  count.pulsesRead = 0;
  count.position = 0;
  compressedDataEnded = false;
}

void CswPulseDecoder::restart(std::uint8_t compression) {
  compressionType = compression;
  resetReadState();
  if (compressionType == compressionZrle) {
    startInflation();
  }
}

void CswPulseDecoder::endInflation() noexcept {
  if (inflationActive) {
    inflateEnd(&inflateStream);
    inflationActive = false;
  }
}

std::uint32_t CswPulseDecoder::readPulse() {
  return compressionType == compressionZrle ? readZrlePulse() : readRlePulse();
}

std::uint32_t CswPulseDecoder::readRlePulse() {
  if (count.ended) {
    return 0;
  }
  const std::int32_t byte = in.readByte();
  if (in.isBad()) {
    throwError(CswError::cswReadingError);
  }
  if (in.atEndOfFile()) {
    onDataExhausted();
    return 0;
  }
  // A read that failed without meeting the end of the file is no pulse
  // byte: taken as one it would give 4294967295 for ever.
  if (byte < 0) {
    throwError(CswError::cswReadingError);
  }
  if (byte != longPulseMarker) {
    const auto pulse = static_cast<std::uint32_t>(byte);
    ++count.pulsesRead;
    count.position += pulse;
    return pulse;
  }
  std::uint32_t pulse = 0;
  for (int index = 0; index < longPulseLengthBytes; ++index) {
    const std::int32_t lengthByte = in.readByte();
    if (in.atEndOfFile() && !in.isBad()) {
      // A cut file, whatever the total says.
      throwError(SoundFileError::fileReadingError, {},
                 fileEndsInside(lengthForRefusal(in), insideLongPulse));
    }
    throwIfReadFailed(in);
    pulse |= static_cast<std::uint32_t>(lengthByte)
             << (bitsPerByte * static_cast<unsigned>(index));
  }
  ++count.pulsesRead;
  count.position += pulse;
  return pulse;
}

std::uint32_t CswPulseDecoder::readZrlePulse() {
  if (compressedDataEnded) {
    count.ended = true;
  }
  if (count.ended) {
    return 0;
  }
  // After resetReadState alone no inflated byte is available yet.
  if (expandedNext >= expandedEnd) {
    refillExpanded();
    if (compressedDataEnded) {
      count.ended = true;
      return 0;
    }
  }
  const std::uint8_t byte = expandedBuffer[expandedNext];
  if (byte != longPulseMarker) {
    // Counted before the consume, whose refill may find the end of the data
    // and tell the owner.
    ++count.pulsesRead;
    consumeExpandedByte();
    count.position += byte;
    return byte;
  }
  consumeExpandedByte();
  std::uint32_t pulse = 0;
  for (int index = 0; index < longPulseLengthBytes; ++index) {
    if (compressedDataEnded) {
      throwError(CswError::unexpectedEnd);
    }
    pulse |= static_cast<std::uint32_t>(expandedBuffer[expandedNext])
             << (bitsPerByte * static_cast<unsigned>(index));
    if (index + 1 < longPulseLengthBytes) {
      consumeExpandedByte();
    }
  }
  ++count.pulsesRead;
  consumeExpandedByte();
  count.position += pulse;
  return pulse;
}

void CswPulseDecoder::consumeExpandedByte() {
  if (count.ended) {
    return;
  }
  ++expandedNext;
  if (expandedNext >= expandedEnd) {
    refillExpanded();
  }
}

// Leaves either at least one inflated byte at expandedNext or the data
// ended (compressedDataEnded). An inflate call that writes nothing hands out
// nothing; the next chunk of the input follows. Every pass of the loop
// either reads input bytes or makes inflate consume input or write output,
// so it ends with the input.
void CswPulseDecoder::refillExpanded() {
  // An inflate call that filled the whole buffer may have taken all its input
  // and still hold output back: inflate is asked for it before the input is
  // read, or the data would end without it.
  bool mayHoldOutput = expandedEnd == inflateRoom && !zlibStreamEnded;
  for (;;) {
    if ((inflateStream.avail_in == 0 && !mayHoldOutput) || zlibStreamEnded) {
      // Bytes after the end of the zlib stream are read and ignored: the
      // data ends at the end of the input.
      if (zlibStreamEnded && inflateStream.avail_in != 0) {
        trailingBytes = true;
      }
      inflateStream.avail_in = 0;
      const std::int32_t got = in.readBlock(compressedBuffer.data(), chunkSize);
      if (in.isBad()) {
        throwError(CswError::majorReadingError);
      }
      if (got <= 0) {
        // Nothing read without meeting the end of the input is a failed
        // stream, not the end of the data.
        if (!in.atEndOfFile()) {
          throwError(CswError::majorReadingError);
        }
        // A stream that began and has not ended is a cut file: refused
        // whatever the total says. Data of no bytes at all are no stream.
        if (refuseCutStream && streamBegun && !zlibStreamEnded) {
          throwError(CswError::zlibStreamCut, {},
                     fileEndsInside(lengthForRefusal(in), insideZlibStream));
        }
        expandedNext = 0;
        expandedEnd = 0;
        onDataExhausted();
        return;
      }
      streamBegun = true;
      if (zlibStreamEnded) {
        trailingBytes = true;
        continue;
      }
      inflateStream.next_in = compressedBuffer.data();
      inflateStream.avail_in = static_cast<uInt>(got);
    }
    inflateStream.next_out = expandedBuffer.data();
    inflateStream.avail_out = inflateRoom;
    expandedNext = 0;
    expandedEnd = 0;
    const uInt inputBefore = inflateStream.avail_in;
    const int result = inflate(&inflateStream, Z_SYNC_FLUSH);
    if (inputBefore == 0 && result == Z_BUF_ERROR) {
      // Asked without input, inflate held nothing back: on to the input.
      mayHoldOutput = false;
      continue;
    }
    if (result != Z_OK && result != Z_STREAM_END) {
      throwError(CswError::decompressingError);
    }
    expandedEnd = inflateRoom - inflateStream.avail_out;
    if (result == Z_STREAM_END) {
      zlibStreamEnded = true;
    }
    if (expandedEnd > 0) {
      return;
    }
    mayHoldOutput = false;
    // Input left, nothing consumed, nothing written: inflate can make no
    // progress, which it reports as an error in every other case.
    if (result == Z_OK && inputBefore != 0 && inflateStream.avail_in == inputBefore) {
      throwError(CswError::decompressingError);
    }
  }
}

void CswPulseDecoder::startInflation() {
  endInflation();
  inflateStream.zalloc = Z_NULL;
  inflateStream.zfree = Z_NULL;
  inflateStream.opaque = Z_NULL;
  inflateStream.next_in = compressedBuffer.data();
  inflateStream.avail_in = 0;
  inflateStream.next_out = expandedBuffer.data();
  inflateStream.avail_out = inflateRoom;
  if (inflateInit(&inflateStream) != Z_OK) {
    throwError(CswError::zstreamNotInitialising);
  }
  inflationActive = true;
  zlibStreamEnded = false;
  trailingBytes = false;
  streamBegun = false;
  expandedNext = 0;
  expandedEnd = 0;
  refillExpanded();
}

void CswPulseDecoder::onDataExhausted() {
  if (compressionType == compressionZrle) {
    compressedDataEnded = true;
  } else {
    count.ended = true;
  }
  if (whenExhausted) {
    whenExhausted();
  }
}
