#ifndef SINUVANE_SOUND_SOUND_FILE_ERRORS_H
#define SINUVANE_SOUND_SOUND_FILE_ERRORS_H

// The error table of the file holders (sound/Raw_file_handler.h): the
// errors of their streams, which every device throws through them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

// The errors of the file holders' streams.
enum class SoundFileError : std::uint8_t {
  couldNotOpen,     // an input file could not be opened; its name follows the text
  fileWritingError, // a write left the output stream in error
  fileReadingError, // a read left the input stream in error
};

// Every error of the file holders with its text, in the order of the enum.
inline constexpr std::array soundFileErrors{
    ErrorEntry<SoundFileError>{SoundFileError::couldNotOpen, "Could not open "},
    ErrorEntry<SoundFileError>{SoundFileError::fileWritingError, "File writing error"},
    ErrorEntry<SoundFileError>{SoundFileError::fileReadingError, "File reading error"},
};
static_assert(inCodeOrder(soundFileErrors));

// The text of a file holder's error.
constexpr const char* errorText(SoundFileError code) { return textInTable(soundFileErrors, code); }

#endif
