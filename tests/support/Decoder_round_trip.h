#ifndef SINUVANE_TESTS_SUPPORT_DECODER_ROUND_TRIP_H
#define SINUVANE_TESTS_SUPPORT_DECODER_ROUND_TRIP_H

// Whether a WAV file loads: an independent decoder of the Spectrum ROM
// encoding (Debian's audio2tape, a third-party test tool) reads it back into
// a TZX file, and the blocks it found are compared with the blocks the tape
// was made of. Also the square wave of a pulse list, for comparison, and a
// band-limited, noisy audio chain (sox). Free of any test framework.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Bytes.h"

namespace test_support {

// The decoder's level detection.
enum class Trigger {
  schmitt, // with hysteresis: a level counts once it passes a noise threshold
  simple,  // a level is the side of the zero point
};

// The trigger's name, as the decoder's -t option takes it.
std::string_view triggerName(Trigger trigger);

// The decoder's program name.
inline constexpr std::string_view decoderProgram = "audio2tape";
// The audio tool of the noisy chain.
inline constexpr std::string_view audioToolProgram = "sox";

// The path of an executable called name on PATH; empty when there is none.
std::string findProgram(std::string_view name);

// Runs arguments[0] (looked up on PATH) with the rest as its arguments, its
// output and errors discarded. Returns its exit status; -1 when it could not
// run or did not end normally.
int runProgram(const std::vector<std::string>& arguments);

// What came back of a tape through the decoder.
struct RoundTrip {
  // Empty when the decoder ran and its TZX file was read; otherwise why not.
  std::string error;
  // The blocks the decoder found in the tape, in order, with any whose last
  // byte it did not read whole.
  std::vector<Bytes> decoded;
  // For each expected block: whether it came back with exactly its bytes,
  // in the order of the tape.
  std::vector<bool> cameBack;

  // How many expected blocks came back.
  std::size_t blocksBack() const;
  // Whether the decoder ran and every expected block came back.
  bool allBack() const { return error.empty() && blocksBack() == cameBack.size(); }
};

// Decodes the 8-bit mono PCM WAV file wav with the decoder's given trigger
// and compares what it found with expectedBlocks (the bytes of each block:
// flag, payload, checksum). The decoder never writes the first block it
// finds, and writes a block only once another one follows; so the tape is
// framed between two sentinel blocks of its own, with half a second of
// silence on each side of each. Its work files go beside wav.
RoundTrip decodeRoundTrip(const std::filesystem::path& wav,
                          const std::vector<Bytes>& expectedBlocks, Trigger trigger);

// A WAV file of the pulses drawn as a square wave at sampleRate: each pulse
// a run of samples at one level, the first high when startsHigh.
Bytes squareWaveWav(const std::vector<std::uint32_t>& pulses, std::uint32_t sampleRate,
                    bool startsHigh);

// Puts the WAV file input through a band-limited, noisy chain into output:
// white noise mixed in, then a high-pass at 100 Hz and a low-pass at 3500 Hz,
// repeatably (the same noise every time). Empty when it worked; otherwise
// why not.
std::string bandLimitedNoisyCopy(const std::filesystem::path& input,
                                 const std::filesystem::path& output);

} // namespace test_support

#endif
