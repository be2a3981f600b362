#ifndef SINUVANE_TAPE_TAPE_PLAYER_H
#define SINUVANE_TAPE_TAPE_PLAYER_H

// Plays a tape image's blocks into a sink under the level model of the
// tape formats. One variable, the current pulse level, is the level the
// next pulse has: it starts low, inverts after every pulse and is low after
// every pause. A pause is a stretch of low level that first finishes the
// last edge: when the current pulse level is high it begins with 1 ms high,
// inside the pause. Every stretch of a pause, and a block's tail, is sent
// untimed: no loader times it. A stop of the tape is the stop event of Tape_events.h,
// which the rule draws as 2000 ms of pause, and a tape that does not end on
// a pause gets 1 ms of pause, so that its last pulse ends in an edge.
//
// Every event the player sends states its level (low or high), and the last
// event of a block carries blockEnd.

#include <cstdint>
#include <optional>

#include "tape/Tape_events.h"

namespace Tape_ns {

// Milliseconds of pause that stand for a stop of the tape.
inline constexpr std::uint64_t stopPauseMs = 2000;
// Milliseconds of pause a tape gets when it does not end on one.
inline constexpr std::uint64_t finalPauseMs = 1;
// Milliseconds at the start of a pause that finish the last edge.
inline constexpr std::uint64_t edgeFinishMs = 1;

class TapePlayer {
public:
  // Plays into sink, which must outlive the player, on a clock of
  // ticksPerSecond (the T-states of 3.5 MHz unless said), which the sink
  // is told at once.
  explicit TapePlayer(TapeEventSink& sink, std::uint64_t ticksPerSecond = tStatesPerSecond);
  TapePlayer(const TapePlayer&) = delete;
  TapePlayer& operator=(const TapePlayer&) = delete;

  // A new block begins; the block before it, if any, ends.
  void block(const TapeBlock& tapeBlock);
  // One pulse of duration ticks at the current pulse level, which then
  // inverts; a pulse of 0 ticks only inverts it.
  void pulse(std::uint64_t duration);
  // count pulses of duration ticks each.
  void pulses(std::uint64_t duration, std::uint64_t count);
  // One pulse of duration ticks at a stated level; the current pulse
  // level is then the opposite.
  void stretch(std::uint64_t duration, Level level);
  // One pulse like pulse, that no loader times: a block's tail after its
  // data, which finishes the edge before it.
  void tail(std::uint64_t duration);
  // Sets the current pulse level: the next pulse has this level.
  void setLevel(Level level);
  // A pause of milliseconds under the pause rule; 0 is no pause at all and
  // leaves the level as it is.
  void pause(std::uint64_t milliseconds);
  // A pause of duration ticks at a stated level (a pause whose level the
  // tape gives); the current pulse level is low after it.
  void statedPause(std::uint64_t duration, Level level);
  // A stop of the tape: the stop event, drawn as 2000 ms of pause.
  void stop();
  // The tape ends: 1 ms of pause unless it ended on one or played
  // nothing, then the end of the last block.
  void endTape();
  // The tape ends with its last stretch, nothing added (the formats whose
  // tapes end with their last pulse): the end of the last block.
  void endOnLastPulse();

  // The level the next pulse has.
  Level currentLevel() const { return level; }
  // Ticks of the player's clock in milliseconds (rounded down).
  std::uint64_t ticksIn(std::uint64_t milliseconds) const;

private:
  // Sends the stretch held back, blockEnd set when the block ends with it.
  void flush(bool blockEnd);
  // Holds a stretch back until the next one shows whether its block ends.
  void send(std::uint64_t duration, Level stretchLevel, bool stop = false, bool untimed = false);
  // pulse, the stretch sent untimed when untimed.
  void playPulse(std::uint64_t duration, bool untimed);
  // The pause rule for duration ticks.
  void pauseFor(std::uint64_t duration);

  TapeEventSink& out;            // where the events go
  std::uint64_t clock;           // ticks per second
  Level level = Level::low;      // the current pulse level
  std::optional<TapeEvent> held; // the stretch not yet sent
  bool endedOnPause = false;     // the last thing played was a pause
  bool played = false;           // a stretch of some time was played
};

// The opposite of a stated level.
Level opposite(Level level);

} // namespace Tape_ns

#endif
