#ifndef SINUVANE_WAV_WAVE_ERRORS_H
#define SINUVANE_WAV_WAVE_ERRORS_H

// The error table of the WAV device (WAVSound). Its file holders' errors
// (a file that cannot be opened, read or written) are in
// sound/Sound_file_errors.h.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

// The errors of the WAV device: its output side, then its input side in
// the order the open meets them.
enum class WavError : std::uint8_t {
  outputAlreadyOpen,  // openOutputFile while an output is open
  outputNotOpened,    // the output file could not be created
  inputAlreadyOpen,   // openInputFile while an input is open
  notAWaveFile,       // no "RIFF" or no "WAVE"
  headerLength,       // the RIFF length does not fit the file
  chunkLength,        // a chunk longer than any file can be
  unsupportedFormat,  // a format tag other than PCM
  channels,           // neither one nor two channels
  sampleRateTooHigh,  // a sample rate beyond a signed 32-bit number
  sampleBits,         // neither 8 nor 16 bits per sample
  secondDataChunk,    // a second data chunk
  stereo,             // stereo samples
  sixteenBit,         // 16-bit samples
  stereoSixteenBit,   // stereo 16-bit samples
  noDataChunk,        // no data chunk
  noFormatChunk,      // no format chunk
  sampleReadingError, // the stream broke down while a sample was read
};

// Every error of the WAV device with its text, in the order of the enum.
inline constexpr std::array wavErrors{
    ErrorEntry<WavError>{WavError::outputAlreadyOpen, "A WAV output file is already open"},
    ErrorEntry<WavError>{WavError::outputNotOpened, "Could not open output WAV file"},
    ErrorEntry<WavError>{WavError::inputAlreadyOpen, "A WAV input file is already open"},
    ErrorEntry<WavError>{WavError::notAWaveFile, "Doesn't appear to be a valid WAV file"},
    ErrorEntry<WavError>{WavError::headerLength, "WAV file has incorrect length in header"},
    ErrorEntry<WavError>{WavError::chunkLength,
                         "WAV file has incorrect length in chunk identifier"},
    ErrorEntry<WavError>{WavError::unsupportedFormat, "WAV file uses unsupported data format"},
    ErrorEntry<WavError>{WavError::channels, "WAV file neither stereo nor mono"},
    ErrorEntry<WavError>{WavError::sampleRateTooHigh, "Sampling rate more than 2147483647"},
    ErrorEntry<WavError>{WavError::sampleBits, "WAV file neither 8 bit nor 16 bit"},
    ErrorEntry<WavError>{WavError::secondDataChunk, "More than 1 data chunk"},
    ErrorEntry<WavError>{WavError::stereo, "Stereo samples not supported"},
    ErrorEntry<WavError>{WavError::sixteenBit, "16 bit samples not supported"},
    ErrorEntry<WavError>{WavError::stereoSixteenBit, "Stereo and 16 bit samples not supported"},
    ErrorEntry<WavError>{WavError::noDataChunk, "WAV file hasn't a data chunk"},
    ErrorEntry<WavError>{WavError::noFormatChunk, "WAV file hasn't a format chunk"},
    ErrorEntry<WavError>{WavError::sampleReadingError, "WAV file reading error"},
};
static_assert(inCodeOrder(wavErrors));

// The text of a WAV device's error.
constexpr const char* errorText(WavError code) { return textInTable(wavErrors, code); }

#endif
