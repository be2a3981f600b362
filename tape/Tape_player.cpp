/*
 * Turns pulses, pauses and stops into events for a sink, while tracking the level the next pulse
 * will have. Each event is held back until another event, a new block or the end of the tape
 * follows, because only then is it known whether it closes its block. endTape or endOnLastPulse
 * has to come last to release the final event.
 */
#include "tape/Tape_player.h"

#include <algorithm>

namespace Tape_ns {

Level opposite(Level level) { return level == Level::high ? Level::low : Level::high; }

TapePlayer::TapePlayer(TapeEventSink& sink, std::uint64_t ticksPerSecond)
    : out(sink), clock(ticksPerSecond) {
  out.tapeClock(clock);
}

std::uint64_t TapePlayer::ticksIn(std::uint64_t milliseconds) const {
  return ticksInMs(milliseconds, clock);
}

void TapePlayer::block(const TapeBlock& tapeBlock) {
  // The held event belongs to the block before, so it must reach the sink, marked as that block's
  // end, before the new block is announced.
  flush(true);
  out.blockStart(tapeBlock);
}

void TapePlayer::send(std::uint64_t duration, Level stretchLevel, bool stop, bool untimed) {
  flush(false);
  held = TapeEvent{duration, stretchLevel, false, stop, untimed};
  played = true;
}

void TapePlayer::flush(bool blockEnd) {
  if (held) {
    held->blockEnd = blockEnd;
    out.event(*held);
    held.reset();
  }
}

void TapePlayer::pulse(std::uint64_t duration) { playPulse(duration, false); }

void TapePlayer::tail(std::uint64_t duration) { playPulse(duration, true); }

void TapePlayer::playPulse(std::uint64_t duration, bool untimed) {
  if (duration != 0) {
    send(duration, level, false, untimed);
    endedOnPause = false;
  }
  // The level flips even after a pulse of 0 ticks, which sends no event but still counts as an
  // edge.
  level = opposite(level);
}

void TapePlayer::pulses(std::uint64_t duration, std::uint64_t count) {
  if (duration == 0) {
    // Pulses of no time only invert the level, once per pulse.
    if (count % 2 != 0) {
      level = opposite(level);
    }
    return;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    pulse(duration);
  }
}

void TapePlayer::stretch(std::uint64_t duration, Level stretchLevel) {
  level = stretchLevel;
  pulse(duration);
}

void TapePlayer::setLevel(Level newLevel) { level = newLevel; }

void TapePlayer::pauseFor(std::uint64_t duration) {
  // From a high level the pause first stays high for edgeFinishMs, or for its whole length if that
  // is shorter, and only the remainder is sent low. From a low level it is low throughout.
  const std::uint64_t finish =
      level == Level::high ? std::min(duration, ticksIn(edgeFinishMs)) : 0;
  if (finish > 0) {
    send(finish, Level::high, false, true);
  }
  if (duration > finish) {
    send(duration - finish, Level::low, false, true);
  }
  level = Level::low;
  endedOnPause = true;
}

void TapePlayer::pause(std::uint64_t milliseconds) {
  if (milliseconds != 0) {
    pauseFor(ticksIn(milliseconds));
  }
}

void TapePlayer::statedPause(std::uint64_t duration, Level pauseLevel) {
  if (duration != 0) {
    send(duration, pauseLevel, false, true);
    endedOnPause = true;
  }
  // A stated pause of 0 ticks sends nothing and leaves endedOnPause alone, yet still sets the
  // level low.
  level = Level::low;
}

void TapePlayer::stop() {
  send(0, level, true, true);
  level = Level::low;
  endedOnPause = true;
}

void TapePlayer::endTape() {
  // The closing pause is added only when something was played and the tape does not already end on
  // a pause or stop.
  if (played && !endedOnPause) {
    pauseFor(ticksIn(finalPauseMs));
  }
  flush(true);
}

void TapePlayer::endOnLastPulse() { flush(true); }

} // namespace Tape_ns
