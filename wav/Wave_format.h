#ifndef SINUVANE_WAV_WAVE_FORMAT_H
#define SINUVANE_WAV_WAVE_FORMAT_H

// The RIFF/WAVE tags and the layout of the 8-bit PCM WAV files that
// WAVSound writes (mono, or stereo with the two sides in opposition), and
// the few values its reader checks.

#include <array>
#include <cstdint>
#include <limits>

// Length of every RIFF tag (a chunk tag or the form type), in bytes.
inline constexpr std::int32_t tagSize = 4;
// A RIFF tag: four raw bytes, no terminator.
using WaveTag = std::array<char, tagSize>;

// First four bytes of every RIFF file.
inline constexpr WaveTag riffTag{'R', 'I', 'F', 'F'};
// Form type of a WAV file, at offset 8.
inline constexpr WaveTag waveTag{'W', 'A', 'V', 'E'};
// Tag of the format chunk; its fourth byte is a space.
inline constexpr WaveTag fmtTag{'f', 'm', 't', ' '};
// Tag of the chunk that holds the samples.
inline constexpr WaveTag dataTag{'d', 'a', 't', 'a'};

namespace WaveFormat_ns {

// The header as written, 44 bytes, every number little-endian, for frames
// of C channels (C samples a frame, one byte each):
//   offset  0, 4 bytes: "RIFF"
//   offset  4, 4 bytes: RIFF length, frames * C + riffLengthBase
//   offset  8, 4 bytes: "WAVE"
//   offset 12, 4 bytes: "fmt "
//   offset 16, 4 bytes: fmt chunk length, fmtChunkLength
//   offset 20, 2 bytes: format tag, pcmFormat
//   offset 22, 2 bytes: channels, C (monoChannels or stereoChannels)
//   offset 24, 4 bytes: samples per second, the sample rate
//   offset 28, 4 bytes: bytes per second, the sample rate * C
//   offset 32, 2 bytes: block align, bytesPerSample * C
//   offset 34, 2 bytes: bits per sample, bitsPerSample
//   offset 36, 4 bytes: "data"
//   offset 40, 4 bytes: data length, frames * C
//   offset 44: the frames, each its channels' samples in turn (left
//   first); nothing follows them.

// Size of the written header; the first sample lies at this offset.
inline constexpr std::int32_t headerSize = 44;
// Offset of the RIFF length field in every RIFF file.
inline constexpr std::int32_t riffLengthOffset = 4;
// Bytes before the body of the RIFF form: its tag and its length field.
inline constexpr std::int32_t riffPreambleSize = 8;
// Offset of the form type "WAVE".
inline constexpr std::int32_t formTypeOffset = 8;
// Header bytes counted in the RIFF length besides the samples.
inline constexpr std::uint32_t riffLengthBase = 36;
// Length of the fields of a "fmt " body that are read or written.
inline constexpr std::int32_t fmtChunkLength = 16;
// Format tag of uncompressed PCM.
inline constexpr std::uint16_t pcmFormat = 1;
// Channel count of a mono file.
inline constexpr std::uint16_t monoChannels = 1;
// Channel count of a stereo file: written with the sides in opposition,
// recognised and then refused by the reader.
inline constexpr std::uint16_t stereoChannels = 2;
// Bytes of one 8-bit sample: of one frame of a mono file.
inline constexpr std::uint16_t bytesPerSample = 1;
// Bits of one sample as written and as accepted.
inline constexpr std::uint16_t bitsPerSample = 8;
// Bits of one 16-bit sample, recognised and then refused.
inline constexpr std::uint16_t sixteenBitsPerSample = 16;
// "fmt " bytes between the samples per second and the bits per sample
// (bytes per second and block align), passed over when reading.
inline constexpr std::int32_t unreadFmtBytes = 6;
// Bytes before a chunk's body: its tag and its length field.
inline constexpr std::int32_t chunkHeaderSize = 8;
// Largest byte offset or length the file holders address.
inline constexpr std::int64_t largestOffset = std::numeric_limits<std::int32_t>::max();

} // namespace WaveFormat_ns

#endif
