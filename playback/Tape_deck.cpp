/*
 * Turns a loaded tape into blocks and stops counted in samples, then plays it by drawing samples
 * from a source and handing them to a sound output. The owner calls pump again and again: it draws
 * up to the next stop or the end, queues what the output takes and keeps the rest in pending for
 * the next call. Jumps go through seekTo, which empties the output and ties a tape sample to a
 * frame count of the stream. The position is worked out from that pair, so it follows what was
 * heard, not what was drawn.
 */
#include "playback/Tape_deck.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

#include "tape/Tape_events.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"
#include "tape/Tape_pulses.h"

namespace Playback_ns {

namespace {

// Within this part of a second of a block's start, "previous" goes to the
// block before.
constexpr std::uint64_t previousWithinDivisor = 2;
// The most characters of a block's text the deck shows as its name.
constexpr std::size_t longestName = 40;

// The name the deck shows for block: a ROM header's file name, else the
// first line of its text.
std::string nameOf(const Tape_ns::TapeBlock& block) {
  std::string name;
  if (block.rom && block.rom->headerType) {
    name = block.rom->name;
  } else {
    // Without a newline find gives npos, and substr then takes the whole text.
    name = block.text.substr(0, block.text.find('\n'));
  }
  // For a name that is empty or all spaces the search gives npos, and npos + 1 is 0, so everything
  // is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  if (name.size() > longestName) {
    name.resize(longestName);
  }
  return Tape_ns::printableAscii(name);
}

} // namespace

DeckTape deckTapeOf(const MainProgram_ns::TapeLoad& load, const std::vector<std::uint32_t>& pulses,
                    const MainProgram_ns::Rendering& rendering) {
  DeckTape tape;
  tape.rate = static_cast<std::uint32_t>(rendering.sampleRate);
  tape.length = MainProgram_ns::renderedSamples(pulses, rendering.sampleRate, rendering.keepEdges);
  // A tape without a clock of its own (none was read) lies at its rate.
  const std::uint64_t clock = load.clock != 0 ? load.clock : tape.rate;
  const auto sampleOf = [&](std::uint64_t ticks) {
    // Held to the tape's length, so that no block or stop lies past the last sample.
    return std::min(Tape_ns::edgeSample(ticks, clock, tape.rate), tape.length);
  };
  for (std::size_t i = 0; i < load.blocks.size(); ++i) {
    const Tape_ns::TimedBlock& timed = load.blocks[i].timed;
    DeckBlock block;
    block.number = timed.block.number;
    block.kind = Tape_ns::printableAscii(timed.block.kind);
    block.name = nameOf(timed.block);
    block.start = sampleOf(timed.start);
    // The last block ends with the tape, its closing half-wave included.
    const std::uint64_t end =
        i + 1 == load.blocks.size() ? tape.length : sampleOf(timed.start + timed.duration);
    // The subtraction is unsigned: a start beyond end gives length 0 instead of wrapping round.
    block.length = end - std::min(end, block.start);
    tape.blocks.push_back(block);
  }
  // Each stop lies in one pass of a block (the passes of a loop are one
  // entry, each pass as long as the others): the deck goes on where that
  // pass ends.
  for (const std::uint64_t stopTicks : load.stops) {
    for (const MainProgram_ns::LoadedBlock& loaded : load.blocks) {
      const Tape_ns::TimedBlock& timed = loaded.timed;
      // passes must be at least 1 here.
      const std::uint64_t passTicks = timed.duration / loaded.passes;
      // With start 0, period 250, 3 passes and duration 300, a pass lasts 100 ticks; a stop at 340
      // falls in pass 1, which runs from 250 to 350, so the deck goes on at 350. A stop before the
      // block counts as pass 0, as the unsigned difference would wrap.
      const std::uint64_t pass =
          loaded.period == 0 || stopTicks < timed.start
              ? 0
              : std::min<std::uint64_t>((stopTicks - timed.start) / loaded.period,
                                        loaded.passes - 1);
      const std::uint64_t passStart = timed.start + pass * loaded.period;
      // Both ends of the pass count as inside, so a stop on the border of two blocks goes to the
      // first in the list that has stops.
      if (timed.stops == 0 || stopTicks < passStart || stopTicks > passStart + passTicks) {
        continue;
      }
      DeckStop deckStop;
      deckStop.at = sampleOf(stopTicks + Tape_ns::ticksInMs(Tape_ns::edgeFinishMs, clock));
      deckStop.goesOnAt = sampleOf(passStart + passTicks);
      deckStop.afterBlock = timed.block.number;
      tape.stops.push_back(deckStop);
      break;
    }
  }
  // The deck indexes the block list without asking whether it is empty, so there is one block at
  // least, here spanning the whole tape.
  if (tape.blocks.empty()) {
    tape.blocks.push_back(DeckBlock{1, {}, {}, 0, tape.length});
  }
  return tape;
}

std::string stopNotice(const DeckStop& stop, std::string_view play) {
  return "The tape stops here, after block " + std::to_string(stop.afterBlock) + ": press " +
         std::string(play) + " when the program asks for the tape";
}

TapeDeck::TapeDeck(DeckTape tape, TapeSamples& samples, SoundOutput& output, bool pausesAtStops)
    : deckTape(std::move(tape)), source(samples), out(output), pausing(pausesAtStops),
      drawn(out.bufferFrames()) {
  seekTo(0);
}

void TapeDeck::seekTo(std::uint64_t sample) {
  out.discard();
  source.seek(sample);
  // Read back from the source after the seek, and streamBase only after the discard, which takes
  // the frames dropped out of the queued count. Both then name the same moment, from which
  // position() counts.
  queueStart = source.position();
  streamBase = out.queuedFrames();
  pending.clear();
  pendingTaken = 0;
}

std::size_t TapeDeck::blockAt(std::uint64_t sample) const {
  // Finds the first block starting after sample and steps back one: with starts 0, 1000 and 5000,
  // sample 1000 gives index 1. Starts must ascend; of blocks sharing a start the last is found.
  const auto after =
      std::upper_bound(deckTape.blocks.begin(), deckTape.blocks.end(), sample,
                       [](std::uint64_t at, const DeckBlock& block) { return at < block.start; });
  return after == deckTape.blocks.begin()
             ? 0
             : static_cast<std::size_t>(after - deckTape.blocks.begin()) - 1;
}

const DeckStop* TapeDeck::stopFrom(std::uint64_t sample) const {
  if (!pausing) {
    return nullptr;
  }
  // A stop exactly at sample still counts: pump asks with the source's position, which waits at
  // stop.at until the output has played that far.
  const auto found = std::find_if(deckTape.stops.begin(), deckTape.stops.end(),
                                  [sample](const DeckStop& stop) { return stop.at >= sample; });
  return found != deckTape.stops.end() ? &*found : nullptr;
}

std::uint64_t TapeDeck::position() {
  const std::uint64_t played = out.playedFrames() - streamBase;
  // Never past what was drawn and handed over.
  const std::uint64_t handed =
      source.position() - queueStart - (pending.size() / out.format().channels - pendingTaken);
  return queueStart + std::min(played, handed);
}

std::size_t TapeDeck::currentBlock() { return blockAt(position()); }

void TapeDeck::play() {
  if (stopped) {
    seekTo(stopped->goesOnAt);
    stopped.reset();
  }
  // All three must hold: a tape drawn to its end may still have frames waiting or unheard after a
  // pause, and those are to play on.
  if (source.position() >= deckTape.length && pending.empty() && position() >= deckTape.length) {
    return;
  }
  playing = true;
  if (out.paused()) {
    out.resume();
  }
}

void TapeDeck::pause() {
  playing = false;
  out.pause();
}

void TapeDeck::togglePause() {
  if (playing) {
    pause();
  } else {
    play();
  }
}

void TapeDeck::stop() {
  // Looked up before the seek, which changes the position.
  const std::size_t block = currentBlock();
  pause();
  stopped.reset();
  seekTo(deckTape.blocks[block].start);
}

void TapeDeck::nextBlock() {
  const std::size_t block = currentBlock();
  stopped.reset();
  seekTo(block + 1 < deckTape.blocks.size() ? deckTape.blocks[block + 1].start : deckTape.length);
}

void TapeDeck::previousBlock() {
  const std::uint64_t at = position();
  std::size_t block = blockAt(at);
  // At 44100 Hz this is fewer than 22050 samples into the block. For a block after the first,
  // blockAt guarantees a start no later than at, so the difference cannot wrap.
  if (block > 0 && at - deckTape.blocks[block].start < deckTape.rate / previousWithinDivisor) {
    --block;
  }
  stopped.reset();
  seekTo(deckTape.blocks[block].start);
}

void TapeDeck::playFrom(std::size_t index) {
  // Forgotten before play(), which would otherwise jump to where the stop goes on.
  stopped.reset();
  seekTo(deckTape.blocks[std::min(index, deckTape.blocks.size() - 1)].start);
  play();
}

void TapeDeck::moveTo(std::uint64_t sample) {
  stopped.reset();
  seekTo(std::min(sample, deckTape.length));
}

void TapeDeck::feed(std::uint64_t limit) {
  const std::size_t channels = out.format().channels;
  for (;;) {
    if (pendingTaken * channels < pending.size()) {
      pendingTaken += out.queue(std::span(pending).subspan(pendingTaken * channels));
      // The output took less than it was offered, so it is full; the rest stays pending for the
      // next call.
      if (pendingTaken * channels < pending.size()) {
        return;
      }
    }
    pending.clear();
    pendingTaken = 0;
    if (source.position() >= limit) {
      return;
    }
    // Never draws beyond limit, so nothing after a stop reaches the output before the deck has
    // paused there.
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(drawn.size(), limit - source.position()));
    const std::size_t got = source.draw(std::span(drawn.data(), wanted));
    for (std::size_t i = 0; i < got; ++i) {
      pending.push_back(streamSample(drawn[i]));
      if (channels > 1) {
        // The other side of a stereo plug in opposition, as the stereo WAV
        // file's second channel has it.
        pending.push_back(streamSample(MainProgram_ns::opposedSample(drawn[i])));
      }
    }
    // A source that gives nothing ends the feed; the loop would otherwise turn forever.
    if (got == 0) {
      return;
    }
  }
}

DeckEvent TapeDeck::pump() {
  if (!playing) {
    return DeckEvent::none;
  }
  const DeckStop* stop = stopFrom(source.position());
  feed(stop != nullptr ? stop->at : deckTape.length);
  const std::uint64_t at = position();
  if (stop != nullptr && at >= stop->at) {
    pause();
    // With playing now false, later pumps return none, so the stop is told once; play() uses this
    // copy to go on.
    stopped = *stop;
    return DeckEvent::stopped;
  }
  const bool allHanded = source.position() >= deckTape.length && pending.empty();
  // Asked only once all is handed over, because waitUntilPlayed may write silence after the last
  // frames, which must not fall amid the tape. The zero timeout keeps it from waiting, and later
  // pumps ask again.
  if (allHanded && out.waitUntilPlayed(std::chrono::milliseconds{0}) && at >= deckTape.length) {
    playing = false;
    return DeckEvent::ended;
  }
  return DeckEvent::none;
}

} // namespace Playback_ns
