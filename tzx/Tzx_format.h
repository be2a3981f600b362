#ifndef SINUVANE_TZX_TZX_FORMAT_H
#define SINUVANE_TZX_TZX_FORMAT_H

// Magic values and layout of a TZX tape image, version 1.x. Every multi-byte
// number is unsigned little-endian (u16, u24, u32) unless marked s16.
//
//   offset  size  field
//   0x00     7    signature "ZXTape!"
//   0x07     1    end-of-text marker 0x1A
//   0x08     1    major version (only 1 is read)
//   0x09     1    minor version (any)
//   0x0A          blocks to the end of the file: an ID byte, then a body
//
// Offsets of the fields of a body are counted from the first byte after
// the ID. Durations are in T-states of the 3.5 MHz clock unless a field
// says milliseconds or samples.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tzx_format {

// The seven signature bytes that open every TZX file.
inline constexpr std::string_view signature{"ZXTape!"};
// The byte after the signature.
inline constexpr std::uint8_t signatureEnd = 0x1A;
// Offset of the major version byte.
inline constexpr std::size_t majorVersionOffset = 8;
// Offset of the minor version byte.
inline constexpr std::size_t minorVersionOffset = 9;
// Bytes of the file header; the first block follows.
inline constexpr std::size_t headerSize = 10;
// The only major version read.
inline constexpr std::uint8_t supportedMajorVersion = 1;
// The extension of a TSX file, an MSX tape: a TZX file, compared without
// regard to case.
inline constexpr std::string_view tsxExtension = ".tsx";

// Block IDs.
namespace id {
inline constexpr std::uint8_t standardSpeed = 0x10;   // ROM timings, pause, N bytes
inline constexpr std::uint8_t turboSpeed = 0x11;      // own timings, pilot, sync, data
inline constexpr std::uint8_t pureTone = 0x12;        // count equal pulses
inline constexpr std::uint8_t pulseSequence = 0x13;   // up to 255 pulses of own lengths
inline constexpr std::uint8_t pureData = 0x14;        // data bits without pilot or sync
inline constexpr std::uint8_t directRecording = 0x15; // one bit per sample, sets the level
inline constexpr std::uint8_t c64RomData = 0x16;      // Commodore 64 audio: refused
inline constexpr std::uint8_t c64TurboData = 0x17;    // Commodore 64 audio: refused
inline constexpr std::uint8_t cswRecording = 0x18;    // CSW pulse data, RLE or Z-RLE
inline constexpr std::uint8_t generalizedData = 0x19; // symbol tables and streams
inline constexpr std::uint8_t pause = 0x20;           // pause in ms, 0 stops the tape
inline constexpr std::uint8_t groupStart = 0x21;      // a group's name
inline constexpr std::uint8_t groupEnd = 0x22;        // no body
inline constexpr std::uint8_t jump = 0x23;            // s16 relative target
inline constexpr std::uint8_t loopStart = 0x24;       // u16 repetitions
inline constexpr std::uint8_t loopEnd = 0x25;         // no body
inline constexpr std::uint8_t callSequence = 0x26;    // u16 N, s16[N] relative targets
inline constexpr std::uint8_t returnFromCall = 0x27;  // no body
inline constexpr std::uint8_t select = 0x28;          // a menu of starting points
inline constexpr std::uint8_t stopIf48k = 0x2A;       // stop the tape on a 48K machine
inline constexpr std::uint8_t setLevel = 0x2B;        // sets the current pulse level
inline constexpr std::uint8_t text = 0x30;            // text description
inline constexpr std::uint8_t message = 0x31;         // message shown for some seconds
inline constexpr std::uint8_t archiveInfo = 0x32;     // title, publisher, author, ...
inline constexpr std::uint8_t hardwareType = 0x33;    // machines the tape runs on
inline constexpr std::uint8_t emulationInfo = 0x34;   // deprecated, fixed 8 bytes
inline constexpr std::uint8_t customInfo = 0x35;      // 16-byte name, u32 L, L bytes
inline constexpr std::uint8_t snapshot = 0x40;        // deprecated, u8 type, u24 L, L bytes
inline constexpr std::uint8_t kansasCity = 0x4B;      // TZX 1.21: bytes in framing bits (MSX)
inline constexpr std::uint8_t glue = 0x5A;            // the rest of a second file header
} // namespace id

// 0x10 Standard speed data.
namespace standard {
inline constexpr std::size_t pause = 0x00;  // u16 pause after the block, ms
inline constexpr std::size_t length = 0x02; // u16 N, bytes of data
inline constexpr std::size_t data = 0x04;   // N bytes: flag, payload, checksum
} // namespace standard

// 0x11 Turbo speed data.
namespace turbo {
inline constexpr std::size_t pilotPulse = 0x00; // u16 pilot pulse, T
inline constexpr std::size_t firstSync = 0x02;  // u16 sync pulse 1, T
inline constexpr std::size_t secondSync = 0x04; // u16 sync pulse 2, T
inline constexpr std::size_t zeroPulse = 0x06;  // u16 each pulse of a 0 bit, T
inline constexpr std::size_t onePulse = 0x08;   // u16 each pulse of a 1 bit, T
inline constexpr std::size_t pilotCount = 0x0A; // u16 pilot pulses
inline constexpr std::size_t usedBits = 0x0C;   // u8 bits played of the last byte, 1..8
inline constexpr std::size_t pause = 0x0D;      // u16 pause after the block, ms
inline constexpr std::size_t length = 0x0F;     // u24 N, bytes of data
inline constexpr std::size_t data = 0x12;       // N bytes, most significant bit first
} // namespace turbo

// 0x12 Pure tone.
namespace tone {
inline constexpr std::size_t pulse = 0x00; // u16 pulse length, T
inline constexpr std::size_t count = 0x02; // u16 pulses
inline constexpr std::size_t size = 0x04;  // body length
} // namespace tone

// 0x13 Pulse sequence.
namespace sequence {
inline constexpr std::size_t count = 0x00;  // u8 N, 0..255
inline constexpr std::size_t pulses = 0x01; // u16[N] pulse lengths, T
} // namespace sequence

// 0x14 Pure data.
namespace pureData {
inline constexpr std::size_t zeroPulse = 0x00; // u16 each pulse of a 0 bit, T
inline constexpr std::size_t onePulse = 0x02;  // u16 each pulse of a 1 bit, T
inline constexpr std::size_t usedBits = 0x04;  // u8 bits played of the last byte, 1..8
inline constexpr std::size_t pause = 0x05;     // u16 pause after the block, ms
inline constexpr std::size_t length = 0x07;    // u24 N, bytes of data
inline constexpr std::size_t data = 0x0A;      // N bytes, most significant bit first
} // namespace pureData

// 0x15 Direct recording.
namespace direct {
inline constexpr std::size_t samplePeriod = 0x00; // u16 T per sample
inline constexpr std::size_t pause = 0x02;        // u16 pause after the block, ms
inline constexpr std::size_t usedBits = 0x04;     // u8 samples played of the last byte, 1..8
inline constexpr std::size_t length = 0x05;       // u24 N, bytes of samples
inline constexpr std::size_t data = 0x08;         // N bytes, one sample a bit, 1 high, MSB first
} // namespace direct

// 0x18 CSW recording.
namespace csw {
inline constexpr std::size_t length = 0x00;      // u32 bytes of the block after this field
inline constexpr std::size_t pause = 0x04;       // u16 pause after the block, ms
inline constexpr std::size_t sampleRate = 0x06;  // u24 samples per second, not 0
inline constexpr std::size_t compression = 0x09; // u8 1 RLE, 2 Z-RLE
inline constexpr std::size_t pulseCount = 0x0A;  // u32 pulses after decompression
inline constexpr std::size_t data = 0x0E;        // pulse data to the end of the block
inline constexpr std::uint8_t rle = 0x01;        // compression: run-length
inline constexpr std::uint8_t zrle = 0x02;       // compression: zlib-compressed run-length
inline constexpr std::uint8_t longPulse = 0x00;  // RLE byte followed by a u32 pulse
inline constexpr std::size_t longPulseSize = 4;  // bytes of a long pulse's length
inline constexpr std::size_t maxBytesPerPulse = 1 + longPulseSize; // RLE bytes of one pulse
} // namespace csw

// 0x19 Generalized data.
namespace generalized {
inline constexpr std::size_t length = 0x00;         // u32 bytes of the block after this field
inline constexpr std::size_t pause = 0x04;          // u16 pause after the block, ms
inline constexpr std::size_t pilotSymbols = 0x06;   // u32 TOTP, entries of the pilot stream
inline constexpr std::size_t pilotMaxPulses = 0x0A; // u8 NPP, pulse slots per pilot symbol
inline constexpr std::size_t pilotAlphabet = 0x0B;  // u8 ASP, pilot symbols (0 = 256)
inline constexpr std::size_t dataSymbols = 0x0C;    // u32 TOTD, symbols of the data stream
inline constexpr std::size_t dataMaxPulses = 0x10;  // u8 NPD, pulse slots per data symbol
inline constexpr std::size_t dataAlphabet = 0x11;   // u8 ASD, data symbols (0 = 256)
inline constexpr std::size_t tables = 0x12;       // pilot SYMDEFs, PRLE stream, data SYMDEFs, data
inline constexpr std::size_t fixedSize = 14;      // bytes counted by length before the tables
inline constexpr std::size_t fullAlphabet = 256;  // an alphabet size byte of 0
inline constexpr std::size_t symbolFlagsSize = 1; // SYMDEF: u8 flags, then u16[max pulses]
inline constexpr std::uint8_t flagsMask = 0x03;   // SYMDEF flags bits 0-1, the start rule
inline constexpr std::uint8_t flagEdge = 0x00;    // the first pulse makes an edge
inline constexpr std::uint8_t flagNoEdge = 0x01;  // the first pulse continues the level
inline constexpr std::uint8_t flagLow = 0x02;     // the first pulse is low
inline constexpr std::uint8_t flagHigh = 0x03;    // the first pulse is high
inline constexpr std::size_t prleSize = 3;        // PRLE: u8 symbol, u16 repetitions
inline constexpr std::size_t prleRepetitions = 1; // offset of a PRLE's repetitions
} // namespace generalized

// 0x20 Pause or stop the tape.
namespace pause {
inline constexpr std::size_t duration = 0x00; // u16 ms; 0 stops the tape
inline constexpr std::size_t size = 0x02;     // body length
} // namespace pause

// 0x21 Group start, 0x30 Text description: u8 L, then L characters.
namespace lengthPrefixed {
inline constexpr std::size_t length = 0x00; // u8 L
inline constexpr std::size_t text = 0x01;   // L characters, ISO 8859-1
} // namespace lengthPrefixed

// 0x23 Jump to block, 0x24 Loop start: a u16 (s16 for the jump).
namespace flow {
inline constexpr std::size_t value = 0x00; // s16 jump offset or u16 repetitions
inline constexpr std::size_t size = 0x02;  // body length
} // namespace flow

// 0x26 Call sequence.
namespace call {
inline constexpr std::size_t count = 0x00;   // u16 N
inline constexpr std::size_t targets = 0x02; // s16[N] offsets from this block
inline constexpr std::size_t targetSize = 2; // bytes of one offset
} // namespace call

// 0x28 Select block.
namespace select {
inline constexpr std::size_t length = 0x00;       // u16 bytes of the block after this field
inline constexpr std::size_t count = 0x02;        // u8 N
inline constexpr std::size_t entries = 0x03;      // N of: s16 offset, u8 L, L characters
inline constexpr std::size_t entryHeaderSize = 3; // bytes of an entry before its text
} // namespace select

// 0x4B Kansas City Standard data (TZX 1.21, the block of TSX files).
namespace kansasCity {
inline constexpr std::size_t length = 0x00;     // u32 L, bytes of the block after this field
inline constexpr std::size_t pause = 0x04;      // u16 pause after the block, ms
inline constexpr std::size_t pilotPulse = 0x06; // u16 pilot pulse, T
inline constexpr std::size_t pilotCount = 0x08; // u16 pilot pulses, may be 0
inline constexpr std::size_t zeroPulse = 0x0A;  // u16 each pulse of a 0 bit, T
inline constexpr std::size_t onePulse = 0x0C;   // u16 each pulse of a 1 bit, T
inline constexpr std::size_t bitConfig = 0x0E;  // u8 pulses in a 0 bit (high nibble), a 1 bit (low)
inline constexpr std::size_t byteConfig = 0x0F; // u8 the bits around each byte, the bit order
inline constexpr std::size_t data = 0x10;       // L - 12 bytes
inline constexpr unsigned nibbleBits = 4;       // a pulse count is a nibble of bitConfig
inline constexpr unsigned nibbleMask = 0x0F;    // the low nibble
inline constexpr unsigned fullNibble = 16;      // the pulses a nibble of 0 stands for
// byteConfig: bits 7-6 the leading bits (0-3), bit 5 their value; bits 4-3
// the trailing bits (0-3), bit 2 their value; bit 1 reserved, 0; bit 0 the
// order, 0 least significant bit first.
inline constexpr unsigned leadingShift = 6;
inline constexpr unsigned leadingValue = 0x20;
inline constexpr unsigned trailingShift = 3;
inline constexpr unsigned trailingValue = 0x04;
inline constexpr unsigned framingCountMask = 0x03;
inline constexpr unsigned reservedBit = 0x02;
inline constexpr unsigned mostSignificantFirst = 0x01;
} // namespace kansasCity

// 0x2A, 0x2B and unknown IDs: u32 length of the rest, then the rest.
namespace extension {
inline constexpr std::size_t length = 0x00; // u32 bytes of the block after this field
inline constexpr std::size_t rest = 0x04;   // the rest; 0x2B: u8 level, 0 low, 1 high
} // namespace extension

// 0x31 Message.
namespace message {
inline constexpr std::size_t seconds = 0x00; // u8 display time, 0 waits for a key
inline constexpr std::size_t length = 0x01;  // u8 L
inline constexpr std::size_t text = 0x02;    // L characters
} // namespace message

// 0x32 Archive info.
namespace archive {
inline constexpr std::size_t length = 0x00;       // u16 bytes of the block after this field
inline constexpr std::size_t count = 0x02;        // u8 N
inline constexpr std::size_t entries = 0x03;      // N of: u8 type, u8 L, L characters
inline constexpr std::size_t entryHeaderSize = 2; // bytes of an entry before its text
inline constexpr std::uint8_t comment = 0xFF;     // type of a comment entry
} // namespace archive

// 0x33 Hardware type.
namespace hardware {
inline constexpr std::size_t count = 0x00;      // u8 N
inline constexpr std::size_t entries = 0x01;    // N of: type, ID, value, a byte each
inline constexpr std::size_t entrySize = 3;     // bytes of one entry
inline constexpr std::size_t type = 0;          // an entry's hardware type: 0x00 computers, ...
inline constexpr std::size_t id = 1;            // the machine or device of that type
inline constexpr std::size_t value = 2;         // how the tape runs on it, 0x00 to 0x03
inline constexpr std::uint8_t computers = 0x00; // the type of computers
} // namespace hardware

// 0x34 Emulation info: a fixed body.
inline constexpr std::size_t emulationInfoSize = 0x08;

// 0x35 Custom info.
namespace custom {
inline constexpr std::size_t name = 0x00;     // 16 ASCII bytes, padded with spaces
inline constexpr std::size_t nameSize = 0x10; // bytes of the name
inline constexpr std::size_t length = 0x10;   // u32 L
inline constexpr std::size_t data = 0x14;     // L bytes
} // namespace custom

// 0x40 Snapshot.
namespace snapshot {
inline constexpr std::size_t type = 0x00;   // u8 0 .z80, 1 .sna
inline constexpr std::size_t length = 0x01; // u24 L
inline constexpr std::size_t data = 0x04;   // L bytes
} // namespace snapshot

// 0x5A Glue: "XTape!", 0x1A, major, minor; its 'Z' was the ID.
namespace glue {
inline constexpr std::size_t majorVersion = 0x07; // u8 major version of the joined file
inline constexpr std::size_t size = 0x09;         // body length
} // namespace glue

// Used bits of a last byte: at least 1, at most 8.
inline constexpr std::uint8_t maxUsedBits = 8;
// Bytes of a u32.
inline constexpr std::size_t u32Size = 4;
// Bytes of a u24.
inline constexpr std::size_t u24Size = 3;
// Bytes of a u16.
inline constexpr std::size_t u16Size = 2;
// Bytes of a u8.
inline constexpr std::size_t u8Size = 1;

} // namespace tzx_format

#endif
