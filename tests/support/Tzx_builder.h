#ifndef SINUVANE_TESTS_SUPPORT_TZX_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_TZX_BUILDER_H

// Builds TZX tape images block by block for tests, benchmarks and fuzz
// seeds. Written from the file layout alone, independent of the reader, and
// free of any test framework. Every call appends one block and returns the
// builder, so a tape reads as a chain; raw() appends any bytes at all, for
// broken and unknown blocks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Bytes.h"
#include "tests/support/Tape_signal.h"

namespace test_support {

// The 19 bytes of a ROM header block (flag 0): type, name (cut or padded
// with spaces to 10), data length, and the two parameters; romBlockBytes
// (Tape_signal.h) gives any other ROM block.
Bytes romHeaderBytes(std::uint8_t type, const std::string& name, std::uint16_t length,
                     std::uint16_t parameter1, std::uint16_t parameter2);

// The timings of a turbo speed block (0x11); the ROM's by default.
struct TzxTurbo {
  std::uint16_t pilotPulse = 2168; // one pilot pulse, T
  std::uint16_t firstSync = 667;   // sync pulse 1, T
  std::uint16_t secondSync = 735;  // sync pulse 2, T
  std::uint16_t zeroPulse = 855;   // each pulse of a 0 bit, T
  std::uint16_t onePulse = 1710;   // each pulse of a 1 bit, T
  std::uint16_t pilotCount = 3223; // pilot pulses
  std::uint8_t usedBits = 8;       // bits played of the last byte
  std::uint16_t pauseMs = 1000;    // pause after the block
};

// One symbol of a generalized data block (0x19).
struct TzxSymbol {
  std::uint8_t flags = 0;            // bits 0-1: how the first pulse starts
  std::vector<std::uint16_t> pulses; // pulse lengths, T; padded with 0 to the alphabet's maximum
};

// A generalized data block (0x19). Sizes the builder derives can be set to
// wrong values.
struct TzxGeneralized {
  std::uint16_t pauseMs = 0;                                       // pause after the block
  std::vector<TzxSymbol> pilotAlphabet;                            // pilot/sync symbols
  std::vector<std::pair<std::uint8_t, std::uint16_t>> pilotStream; // symbol, repetitions
  std::vector<TzxSymbol> dataAlphabet;                             // data symbols
  std::vector<std::uint16_t> dataStream;        // symbol numbers, packed MSB first
  std::optional<std::uint32_t> dataSymbolCount; // TOTD; unset means dataStream.size()
  std::optional<std::uint32_t> length;          // the block's u32; unset means the right one
};

// A Kansas City Standard data block (0x4B); the MSX BIOS's values at 1200
// baud by default: one start bit 0, eight data bits least significant
// first, two stop bits 1; a 0 bit two pulses of 1458 T, a 1 bit four of 729.
struct TzxKansasCity {
  std::optional<std::uint32_t> length{}; // the block's u32; unset means 12 + the data
  std::uint16_t pauseMs = 0;             // pause after the block
  std::uint16_t pilotPulse = 729;        // one pilot pulse, T
  std::uint16_t pilotCount = 0;          // pilot pulses
  std::uint16_t zeroPulse = 1458;        // each pulse of a 0 bit, T
  std::uint16_t onePulse = 729;          // each pulse of a 1 bit, T
  std::uint8_t bitConfig = 0x24;         // pulses of a 0 bit (high nibble) and a 1 bit (low)
  std::uint8_t byteConfig = 0x54;        // leading and trailing bits, their values, the order
  Bytes data{};                          // the bytes
};

// Appends TZX blocks to a file header.
class TzxBuilder {
public:
  // A header of the given version.
  explicit TzxBuilder(std::uint8_t major = 1, std::uint8_t minor = 20);

  // 0x10: data (flag, payload, checksum) at the ROM timings.
  TzxBuilder& standard(const Bytes& data, std::uint16_t pauseMs = 1000);
  // 0x11: data at the given timings.
  TzxBuilder& turbo(const Bytes& data, const TzxTurbo& timing = {});
  // 0x12: count pulses of pulse T.
  TzxBuilder& pureTone(std::uint16_t pulse, std::uint16_t count);
  // 0x13: the pulses (at most 255).
  TzxBuilder& pulseSequence(const std::vector<std::uint16_t>& pulses);
  // 0x14: data bits without pilot or sync.
  TzxBuilder& pureData(const Bytes& data, std::uint16_t zeroPulse, std::uint16_t onePulse,
                       std::uint8_t usedBits = 8, std::uint16_t pauseMs = 0);
  // 0x15: samples, one bit each, MSB first.
  TzxBuilder& directRecording(const Bytes& samples, std::uint16_t tPerSample,
                              std::uint8_t usedBits = 8, std::uint16_t pauseMs = 0);
  // 0x18: pulses in samples at rate, RLE (1) or Z-RLE (2); the stated count
  // is the real one unless given.
  TzxBuilder& cswRecording(const std::vector<std::uint32_t>& pulses, std::uint32_t rate,
                           std::uint8_t compression = 1, std::uint16_t pauseMs = 0,
                           std::optional<std::uint32_t> statedCount = std::nullopt);
  // 0x18 with the pulse data bytes as given.
  TzxBuilder& cswRecordingData(const Bytes& data, std::uint32_t rate, std::uint8_t compression,
                               std::uint32_t statedCount, std::uint16_t pauseMs = 0);
  // 0x19.
  TzxBuilder& generalized(const TzxGeneralized& block);
  // 0x20: a pause; 0 stops the tape.
  TzxBuilder& pause(std::uint16_t ms);
  // 0x21, 0x22.
  TzxBuilder& groupStart(const std::string& name);
  TzxBuilder& groupEnd();
  // 0x23: a jump by offset blocks.
  TzxBuilder& jump(std::int16_t offset);
  // 0x24, 0x25.
  TzxBuilder& loopStart(std::uint16_t repetitions);
  TzxBuilder& loopEnd();
  // 0x26: calls of the sequences at the offsets; 0x27.
  TzxBuilder& call(const std::vector<std::int16_t>& offsets);
  TzxBuilder& returnFromCall();
  // 0x28: choices of an offset and a description.
  TzxBuilder& select(const std::vector<std::pair<std::int16_t, std::string>>& choices);
  // 0x2A.
  TzxBuilder& stopIf48k();
  // 0x2B: the level, 0 low, 1 high.
  TzxBuilder& setLevel(std::uint8_t level);
  // 0x30, 0x31.
  TzxBuilder& text(const std::string& description);
  TzxBuilder& message(std::uint8_t seconds, const std::string& text);
  // 0x32: entries of a type and a text.
  TzxBuilder& archiveInfo(const std::vector<std::pair<std::uint8_t, std::string>>& entries);
  // 0x33: entries of a hardware type, an ID and a value.
  TzxBuilder& hardwareType(const std::vector<std::array<std::uint8_t, 3>>& entries);
  // 0x4B.
  TzxBuilder& kansasCity(const TzxKansasCity& block);
  // 0x5A: glue of the given major version.
  TzxBuilder& glue(std::uint8_t major = 1);
  // A block of this ID with a u32 length and the body after it, as
  // unknown IDs are framed.
  TzxBuilder& extension(std::uint8_t id, const Bytes& rest);
  // Any bytes at all.
  TzxBuilder& raw(const Bytes& bytes);

  // The file so far.
  const Bytes& bytes() const { return file; }

private:
  // Appends the ID and the body.
  TzxBuilder& block(std::uint8_t id, const Bytes& body);

  Bytes file; // the file so far
};

// One tape of the loading checks as a tape image.
struct RomTapeImage {
  std::string format;    // "TAP", "TZX" or "PZX"
  std::string extension; // the file name's ending: ".tap", ...
  Bytes file;            // the file's bytes
};

// The blocks of tape, each with the ROM's timings and 1000 ms of pause
// after it, as a TAP, a TZX and a PZX file.
std::vector<RomTapeImage> romTestImages(const RomTape& tape);

} // namespace test_support

#endif
