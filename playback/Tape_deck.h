#ifndef SINUVANE_PLAYBACK_TAPE_DECK_H
#define SINUVANE_PLAYBACK_TAPE_DECK_H

// The tape deck: a loaded tape played into the system's sound output as a
// cassette deck plays it, with exactly the samples a conversion with the
// same rendering writes. It knows the tape's blocks as the report lists
// them, starts at any of them, pauses and goes on without losing or
// repeating a sample, and stops by itself where the tape says stop. The
// deck is driven by its owner's loop (the command line's, the window's
// timer): pump() feeds the output and never waits, and every command takes
// effect at once. The position is what has played, not what is queued.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Pulse_drawing.h"
#include "conversion/Tape_load.h"
#include "playback/Sound_output.h"
#include "playback/Tape_samples.h"

namespace Playback_ns {

// One block of the tape as the deck shows it.
struct DeckBlock {
  std::size_t number = 0;   // its number, as the report gives it
  std::string kind;         // what it is, in words ("Standard speed data")
  std::string name;         // a ROM header's file name or the block's text; may be empty
  std::uint64_t start = 0;  // its first sample
  std::uint64_t length = 0; // its samples
};

// A place where the tape says stop.
struct DeckStop {
  std::uint64_t at = 0;         // the sample after the stop's first millisecond
  std::uint64_t goesOnAt = 0;   // where Play goes on: the next block's start (or the end)
  std::size_t afterBlock = 0;   // the number of the block it stops after
};

// What the deck knows of a tape, in samples of its rate.
struct DeckTape {
  std::vector<DeckBlock> blocks; // in playing order; a CSW recording is one block
  std::vector<DeckStop> stops;   // in order
  std::uint64_t length = 0;      // every sample
  std::uint32_t rate = 0;        // samples per second
};

// The blocks and stops of load, whose pulses were moved to pulses, drawn
// as rendering says.
DeckTape deckTapeOf(const MainProgram_ns::TapeLoad& load, const std::vector<std::uint32_t>& pulses,
                    const MainProgram_ns::Rendering& rendering);

// What is said where the deck stopped by itself at stop: "The tape stops
// here, after block 7: press Play when the program asks for the tape", with
// play naming what plays on (the window's Play, a terminal's space).
std::string stopNotice(const DeckStop& stop, std::string_view play);

// What a pump found.
enum class DeckEvent : std::uint8_t {
  none,    // nothing new
  stopped, // the tape said stop: the deck paused by itself (stoppedAt tells where)
  ended,   // the last sample has played
};

class TapeDeck {
public:
  // Plays samples of tape into output, both of which must outlive the
  // deck; pausesAtStops: the deck pauses where the tape says stop, else it
  // plays the stop's pause as the WAV file has it. The deck starts paused
  // at the tape's start.
  TapeDeck(DeckTape tape, TapeSamples& samples, SoundOutput& output, bool pausesAtStops);
  TapeDeck(const TapeDeck&) = delete;
  TapeDeck& operator=(const TapeDeck&) = delete;

  // Plays on from where the deck stands; after a stop of the tape, from
  // the block after it; at the end, nothing.
  void play();
  // Stops the sound at once, keeping the place.
  void pause();
  // play() when paused, pause() when playing.
  void togglePause();
  // Paused, back at the start of the block playing.
  void stop();
  // To the start of the next block (the end after the last), playing on
  // when the deck was playing.
  void nextBlock();
  // To the start of the block playing, or of the one before when it stands
  // within half a second of that start.
  void previousBlock();
  // To the start of block index (from 0) and playing.
  void playFrom(std::size_t index);
  // To sample (the tape's end at most), playing on when the deck was
  // playing; a stop of the tape it stood at is forgotten. A deck made anew
  // for another drawing of the same tape goes on where the last one stood.
  void moveTo(std::uint64_t sample);

  // Feeds the output what it has room for and notices a stop of the tape
  // and the end; never waits.
  DeckEvent pump();

  // The sample that is playing now: what has played.
  std::uint64_t position();
  // The index (from 0) of the block the position lies in.
  std::size_t currentBlock();
  // The index (from 0) of the block sample lies in.
  std::size_t blockAt(std::uint64_t sample) const;
  // Whether the deck is playing.
  bool isPlaying() const { return playing; }
  // Where the deck stopped by itself at the tape's word, until it plays on.
  const std::optional<DeckStop>& stoppedAt() const { return stopped; }
  // The tape.
  const DeckTape& tape() const { return deckTape; }

  // The stream's sample of one tape sample: its WAV byte v as
  // (v - 128) * 256. A 2-channel output gets this of the sample on the
  // first channel and of its opposedSample on the second, as the stereo WAV
  // file holds them.
  static std::int16_t streamSample(std::int8_t sample) {
    constexpr int scale = 256;
    return static_cast<std::int16_t>(sample * scale);
  }

private:
  // Moves the deck to sample, dropping what is queued.
  void seekTo(std::uint64_t sample);
  // The first stop at or after sample, when the deck pauses at stops.
  const DeckStop* stopFrom(std::uint64_t sample) const;
  // Queues what is pending, and more of the tape up to limit.
  void feed(std::uint64_t limit);

  DeckTape deckTape;
  TapeSamples& source;
  SoundOutput& out;
  bool pausing;                    // pauses at the tape's stops
  bool playing = false;            // the deck is playing
  std::optional<DeckStop> stopped; // where it stopped at the tape's word
  std::uint64_t queueStart = 0;    // the tape sample the stream's frame streamBase holds
  std::uint64_t streamBase = 0;    // the stream's frames queued when queueStart was sought
  std::vector<std::int8_t> drawn;  // samples drawn, one buffer at a time
  std::vector<std::int16_t> pending; // frames drawn and not yet taken by the stream
  std::size_t pendingTaken = 0;      // of them, the frames taken
};

} // namespace Playback_ns

#endif
