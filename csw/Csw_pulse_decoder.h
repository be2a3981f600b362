#ifndef SINUVANE_CSW_CSW_PULSE_DECODER_H
#define SINUVANE_CSW_CSW_PULSE_DECODER_H

// The one decoder of CSW pulse data, for every reader that holds some: a
// CSW file (CSWSound) and a TZX file's CSW recording block. It reads RLE
// bytes straight from an input holder, or inflates Z-RLE data from it in
// chunks of cswBufferSize through two fixed buffers, and hands out one pulse
// length at a time. A pulse byte of 0 introduces a long pulse of four
// length bytes, low byte first.
//
// A file that ends before the data do is cut, and refused whatever the
// pulse total says: Z-RLE data whose zlib stream began and did not end
// (CswError::zlibStreamCut), RLE data ending inside a long pulse's four
// length bytes ("File reading error"), each with the reason "the file ends
// at byte N, inside ..." (N the length of the input). Only the CSW device
// used on its own may ask to read a cut zlib stream as far as it inflates
// (refuseCutStream). Its faults are the CSW device's errors
// (csw/Csw_errors.h) and the file holder's; a reader of another format
// names them in its own words.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <zlib.h>

#include "csw/Csw_format.h"
#include "sound/Raw_file_handler.h"

// The counters a decoder keeps for its owner, which holds them.
struct CswPulseCounters {
  bool& ended;               // set by the read that reports the end of the data
  std::uint32_t& position;   // the sum of the pulses handed out, in samples
  std::uint32_t& pulsesRead; // the pulses handed out
};

class CswPulseDecoder {
public:
  // Reads the data from input; exhausted is called once a pass meets the
  // end of the data, with the last pulse counted (it may throw).
  CswPulseDecoder(SoundInputFile& input, CswPulseCounters counters,
                  std::function<void()> exhausted);
  CswPulseDecoder(const CswPulseDecoder&) = delete;
  CswPulseDecoder& operator=(const CswPulseDecoder&) = delete;
  // Ends a running inflation.
  ~CswPulseDecoder();

  // Forgets what has been read: buffers zeroed, counters 0, flags clear.
  // The input's position and the inflation stay.
  void resetReadState();
  // Starts reading compression's data (1 RLE, 2 Z-RLE) where the input
  // stands: resetReadState, then for Z-RLE a new inflation of the first chunk.
  void restart(std::uint8_t compression);
  // The next pulse length in samples, 0 at the end of the data (and for a
  // long pulse of length 0, which cannot be told apart from it).
  std::uint32_t readPulse();
  // Ends a running inflation; never throws.
  void endInflation() noexcept;

  // Whether a zlib stream that began and did not end before the input did
  // is refused as a cut file; when clear, the data end with the input.
  bool refuseCutStream = true;

  // Z-RLE: whether inflate has reported the end of the zlib stream.
  bool zlibStreamComplete() const { return zlibStreamEnded; }
  // Z-RLE: whether bytes followed the end of the zlib stream.
  bool bytesAfterZlibStream() const { return trailingBytes; }

  // Inflation state of Z-RLE data.
  z_stream inflateStream{};
  // Compressed bytes read from the input (Z-RLE).
  std::array<std::uint8_t, cswBufferSize> compressedBuffer{};
  // Inflated pulse bytes (Z-RLE).
  std::array<std::uint8_t, cswBufferSize> expandedBuffer{};
  // Index in expandedBuffer of the next inflated byte not yet consumed.
  std::size_t expandedNext = 0;
  // The input holds no more compressed data; the next readPulse ends.
  bool compressedDataEnded = false;

private:
  // readPulse for RLE data read straight from the input.
  std::uint32_t readRlePulse();
  // readPulse for Z-RLE data taken from expandedBuffer.
  std::uint32_t readZrlePulse();
  // Ends a running inflation, starts a new one and inflates the first chunk.
  void startInflation();
  // Inflates the next inflated bytes into expandedBuffer, reading the input
  // as needed; ends the data when the input holds no more.
  void refillExpanded();
  // Consumes the inflated byte at expandedNext; refills when all are used.
  void consumeExpandedByte();
  // Marks the end of the data and tells the owner.
  void onDataExhausted();

  SoundInputFile& in;                 // where the data come from
  CswPulseCounters count;             // the owner's counters
  std::function<void()> whenExhausted; // the owner's end of the data
  std::uint8_t compressionType = 0;   // 1 RLE, 2 Z-RLE
  // Index in expandedBuffer one past the last byte the last inflate wrote.
  std::size_t expandedEnd = 0;
  // inflateInit succeeded and inflateEnd has not yet been called.
  bool inflationActive = false;
  // inflate reported the end of the zlib stream; later bytes are ignored.
  bool zlibStreamEnded = false;
  // Bytes of the input followed the end of the zlib stream.
  bool trailingBytes = false;
  // Bytes of the zlib stream were read: its end, when the input has no
  // more, is a cut.
  bool streamBegun = false;
};

#endif
