#ifndef SINUVANE_PLAYBACK_PLAYBACK_ERRORS_H
#define SINUVANE_PLAYBACK_PLAYBACK_ERRORS_H

// The error table of the sound output (playback/Sound_output.h). Each error
// carries the reason the system gave, shown in parentheses after the text.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

namespace Playback_ns {

// The errors of the sound output, in the order a stream meets them.
enum class PlaybackError : std::uint8_t {
  noSoundOutput,     // the stream could not be opened: no server, no device, a refusal
  soundOutputFailed, // an open stream stopped working (the server went, a call timed out)
};

// Every error of the sound output with its text, in the order of the enum.
inline constexpr std::array playbackErrors{
    ErrorEntry<PlaybackError>{PlaybackError::noSoundOutput, "No sound output"},
    ErrorEntry<PlaybackError>{PlaybackError::soundOutputFailed, "The sound output failed"},
};
static_assert(inCodeOrder(playbackErrors));

// The text of a sound output's error.
constexpr const char* errorText(PlaybackError code) { return textInTable(playbackErrors, code); }

} // namespace Playback_ns

#endif
