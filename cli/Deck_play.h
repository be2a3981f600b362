#ifndef SINUVANE_CLI_DECK_PLAY_H
#define SINUVANE_CLI_DECK_PLAY_H

// The command line's tape deck (--play): the driver's loaded tape played
// into the system's sound output by the deck of playback/Tape_deck.h. With
// a terminal on standard input it takes keys without Return and pauses
// where the tape says stop; with standard error a terminal it shows one
// status line. Without keys it plays the samples of the WAV file to the
// end, a stop drawn as its pause.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "cli/Command_line.h"
#include "conversion/Pulse_drawing.h"

// How long the deck's loop waits for a key before it feeds the deck
// again: the deck wants a pump every 10 to 20 ms, its stream holds about
// 60 ms; every pump costs a few calls of the sound server's library, so
// the longer wait costs half the processor time of the shorter.
inline constexpr std::chrono::milliseconds deckPumpInterval{20};

// How the tape is played.
struct DeckChoices {
  bool negate = false;                             // the first half-wave on the other side
  bool keepEdges = false;                          // the rendering that keeps every edge
  std::uint32_t level = MainProgram_ns::fullLevel; // the half-waves' peak, in percent
  bool stereoInverted = false;                     // two channels in opposition
  std::optional<std::size_t> fromBlock;            // the block to start at, as --info numbers it
};

// Plays the driver's last load of file, which stood, as choices say, and
// tells on err what goes wrong (no block fromBlock, no sound output, the
// output failing) and where the tape stops. Returns the exit status: 0
// once the last sample has played or q was pressed, 1 on a failure. A stop
// from outside (Ctrl-C) ends the program with the sound stopped.
int playLoadedTape(const std::string& file, const DeckChoices& choices, std::ostream& err,
                   const Console& console);

#endif
