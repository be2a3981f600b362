#ifndef SINUVANE_FUZZ_FUZZ_HARNESS_H
#define SINUVANE_FUZZ_FUZZ_HARNESS_H

// The bodies of the fuzz targets, shared by the libFuzzer targets and the
// regression tests, which replay every seed and every input that ever found
// a fault. Each harness writes its input to a file of its own, puts it
// through the device or the driver as the program uses them, and checks
// what they promise. A refusal with one of the system's messages is the
// expected outcome for a bad file; a broken promise is a fault, reported in
// the verdict. Crashes, hangs, leaks and sanitizer reports are found by the
// fuzzer and by the sanitize build.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_harness {

// What one run found.
struct Verdict {
  // Empty when every promise held; otherwise the first that broke.
  std::string fault;
  // Whether every promise held.
  bool ok() const { return fault.empty(); }
};

// The CSW device: the bytes as a CSW file opened, every pulse read, rewound,
// every pulse read again, closed. Both passes must agree with each other and
// with the open's scan and with the harness's own decoding of the data
// (RLE, inflated first for Z-RLE); a file that opened must read without an
// error. The same device then does it all again with the same outcome. A
// device ignoring the pulse total must come to the same outcome unless the
// total was refused, and the file reports must agree with both.
Verdict fuzzCswDevice(const std::uint8_t* data, std::size_t size);

// The WAV device: the bytes as a WAV input opened, every sample read,
// rewound, and header and samples copied to an output, closed. The samples
// must be the data chunk's bytes and the copy the input up to its samples,
// with the RIFF length of a file that ends there. The same device then does
// it all again and must come to the same outcome.
Verdict fuzzWavDevice(const std::uint8_t* data, std::size_t size);

// The whole conversion through the driver: loadPulses, createOutput,
// synthesiseSineWaves, closeOutput, negated when bit 0 of the last byte of
// the encoding application text (offset 51) is set, and in the rendering
// that keeps every edge when bit 1 of that byte is set. The input must stay
// as it was, the pulse list must be the pulses of the data, a failed step
// must leave no output behind, a finished one a WAV file of the right
// header, length and sides, and afterwards a small known tape must convert
// to its known bytes with the same driver.
Verdict fuzzConversion(const std::uint8_t* data, std::size_t size);

// The TAP reader: the bytes read as a TAP file twice, into the rule that
// draws the pulse list at 44100 Hz. A file is read exactly when its blocks
// frame it; a refusal comes before any block and names a place in the file;
// blocks come in order, each event states its level and lasts some time, the
// last event of a block is marked so, the pulse list adds up to the tape's
// time, and both reads play the same tape.
Verdict fuzzTapReader(const std::uint8_t* data, std::size_t size);

// The PZX reader, with the promises of the TAP reader's harness but the
// framing check.
Verdict fuzzPzxReader(const std::uint8_t* data, std::size_t size);

// The Commodore TAP reader, with the promises of the TAP reader's harness,
// drawn on the clock it names: a file is read exactly when its layout is
// good (header, declared size, every long value whole and of some length),
// and its ticks are twice the machine cycles of its values.
Verdict fuzzC64TapReader(const std::uint8_t* data, std::size_t size);
// The UEF reader, with the promises of the PZX reader's harness: a chunk
// that is refused is named at an offset inside the data (inflated, for a
// gzip stream), and a gzip stream that does not inflate is refused. The
// clock is named once, before the first chunk.
Verdict fuzzUefReader(const std::uint8_t* data, std::size_t size);

// The TZX reader: the bytes opened in memory; a refusal must be an error of
// its table with its exact text, naming a block whose ID stands at the
// offset given, and must leave no blocks. A tape that opened must have
// blocks that tile the file, open the same from a file, and play twice
// alike (up to maxTzxEvents events and blocks) without an error: every event states
// its level, lasts unless it is a stop, belongs to an announced block and
// comes before the end of its block, the pulse list the rule draws at
// 44100 Hz adds up to the tape's end, and the length told before the play
// is the time played but for the final 1 ms. Read as a CDT file, the bytes
// must be refused with the same error under its name, or play under the
// same promises.
Verdict fuzzTzxReader(const std::uint8_t* data, std::size_t size);

// The ZX81 and ZX80 reader: the bytes read as a ZX81 .P file named
// "fuzz 81.p" (its name on tape FUZZ81) and as a ZX80 .O file, each twice,
// with the promises of the TAP reader's harness. A file is refused exactly
// when its E_LINE is missing, ends the file inside the system variables or
// asks for more bytes than it holds, with the error of that fault, and a
// file that is read plays exactly the pulses and time of its lead-in and
// the bits of its name and of its bytes up to E_LINE.
Verdict fuzzZx81Reader(const std::uint8_t* data, std::size_t size);

// The MSX CAS reader: the bytes read as a CAS file twice, with the promises
// of the TAP reader's harness. A file is refused exactly when it is empty,
// does not begin with the block marker or holds nothing else, with the
// error of that fault; a file that is read has one block per marker, each
// at its marker, and lasts 11 bits a byte after its markers and a long or a
// short silence and header a block, the first block's long.
Verdict fuzzCasReader(const std::uint8_t* data, std::size_t size);

// Limits of the harnesses, not of the program. Each keeps every input well
// inside the fuzzers' one second per input in the instrumented build, where
// a pulse read costs about 150 ns and a synthesised sample about 110 ns.
//
// Inflated bytes of Z-RLE pulse data above which both CSW harnesses skip an
// input: 4 KB of zlib data can inflate to 4 MB (about 1000:1), whose passes
// through the reader would take seconds; the reader's paths are the same
// for an eighth of a megabyte.
inline constexpr std::size_t maxInflatedPulseBytes = 128 * 1024;
// Samples above which the conversion harness skips the synthesis (the
// header is still written and checked): a CSW file of a few bytes can ask
// for gigabytes of output (one pulse of 2^31 samples).
inline constexpr std::uint64_t maxSynthesisedSamples = 1'000'000;
// Events above which the tape harnesses skip an input: four bytes of PULS
// play 32,767 pulses, so 4 KB can ask for tens of millions of events.
inline constexpr std::size_t maxTapeEvents = 1'000'000;

// Blocks above which the CAS harness skips an input: each block plays a
// header of 8,000 pulses or more, and a few blocks reach every state of the
// files they make.
inline constexpr std::size_t maxCasBlocks = 6;

// Events and block announcements after which the TZX harness stops a play:
// loops and calls make a few bytes play for hours, and the reader lets its
// consumer stop it.
inline constexpr std::size_t maxTzxEvents = 200'000;

} // namespace fuzz_harness

#endif
