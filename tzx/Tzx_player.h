#ifndef SINUVANE_TZX_TZX_PLAYER_H
#define SINUVANE_TZX_TZX_PLAYER_H

// Plays a checked TZX block table into a sink, in the order of its flow
// (tzx/Tzx_flow.h), each block by its row's playing function, under the
// level model of the tape player (tape/Tape_player.h): the line starts low;
// the pulses of blocks 0x10-0x14 and 0x19 take the current pulse level,
// which inverts after each; 0x15 and 0x18 leave it at the level they played
// last; 0x2B sets it. A pause first finishes the last pulse with 1 ms high
// when the current pulse level is high (inside the stated pause) and leaves
// the level low. A tape that does not end on a pause gets 1 ms of pause.
// Every event states its level, and only a stop (0x20 with 0 ms, 0x2A)
// lasts 0 T: the tape does not really stop in a WAV file, so the pulse rule
// draws it as 2000 ms of pause, beginning at the stop's level.
//
// Every block played is announced to the sink with blockStart, each time
// the flow reaches it; a block that makes no sound (texts, jumps, groups)
// is announced and yields no event. The last event of a block has blockEnd
// set.
//
// A block visit that takes many steps for few events (bits of 0 T, silent
// symbols) is kept and yielded again on later visits from the same level,
// so repetitions cost what they yield. Loops and calls can still make a
// short file play for hours: the sink counts what it receives and may throw
// to stop; the player holds nothing that such an exception would leave in a
// bad state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tape/Tape_events.h"
#include "tape/Tape_player.h"
#include "tzx/Tzx_blocks.h"

namespace Tape_ns {

// Plays the tape of a checked table, which lasts tapeTicks at least
// (tzxTapeTicks), into sink, in the order of its flow: first the warnings
// of its blocks, in file order, and tapeTicks (TapeEventSink::expectTicks),
// then its events.
void playTzx(const TzxBlockTable& table, std::uint64_t tapeTicks, TapeEventSink& sink);

// What the playing functions of the rows play through.
class TzxPlayer {
public:
  // Plays the blocks of table into sink.
  TzxPlayer(const TzxBlockTable& table, TapeEventSink& sink);
  TzxPlayer(const TzxPlayer&) = delete;
  TzxPlayer& operator=(const TzxPlayer&) = delete;

  // Announces the block of the given index and plays it.
  void playBlock(std::size_t index);
  // Ends the tape on a pause and hands out the last event.
  void finish() { out.endTape(); }

  // A pulse at the current pulse level, which inverts after it.
  void pulse(std::uint64_t duration);
  // count pulses of one duration.
  void pulses(std::uint64_t duration, std::uint32_t count);
  // A pulse of some time at a stated level.
  void stretch(std::uint64_t duration, Level level);
  // The pause after a block, the last of its sound.
  void pause(std::uint64_t ms);
  // Sets the current pulse level.
  void setLevel(Level level) { out.setLevel(level); }
  // A stop of the tape.
  void stop() { out.stop(); }
  // The level the next pulse has.
  Level currentLevel() const { return out.currentLevel(); }
  // Counts one step that yields no pulse (a sample, a silent symbol).
  void step() { ++work; }

private:
  // What one visit of a block yielded, to be yielded again on later visits
  // from the same level: a block's sound depends on that level alone.
  struct Memo {
    std::vector<std::pair<std::uint64_t, Level>> stretches; // its pulses of some time
    Level levelBeforePause = Level::low; // the current pulse level before its pause
    std::uint64_t pauseMs = 0;           // its pause
  };
  // A block's memos, for a low and a high level before it.
  using Memos = std::array<std::optional<Memo>, 2>;

  // Plays a block, or yields its memo again.
  void playOnce(std::size_t index);
  // Keeps a pulse of this visit for its memo.
  void record(std::uint64_t duration, Level level);

  const TzxBlockTable& tape;                   // the tape played
  TapePlayer out;                              // the level model, into the sink
  std::vector<std::optional<TapeBlock>> infos; // per block, its report once made
  std::vector<Memos> memos;                    // per block, of visits that cost much
  std::uint64_t work = 0;                      // pulses, samples and symbols played so far
  Memo recorded;                               // what this visit yielded so far
  bool recording = false;                      // this visit goes into recorded
};

// The playing functions of the rows (see TzxPlay).
void playStandardSpeed(TzxPlayer& player, TzxBody body);
void playTurboSpeed(TzxPlayer& player, TzxBody body);
void playPureTone(TzxPlayer& player, TzxBody body);
void playPulseSequence(TzxPlayer& player, TzxBody body);
void playPureData(TzxPlayer& player, TzxBody body);
void playDirectRecording(TzxPlayer& player, TzxBody body);
void playCswRecording(TzxPlayer& player, TzxBody body);
void playGeneralizedData(TzxPlayer& player, TzxBody body);
void playPause(TzxPlayer& player, TzxBody body); // 0 ms stops the tape
void playStop(TzxPlayer& player, TzxBody body);
void playSetLevel(TzxPlayer& player, TzxBody body);
void playKansasCity(TzxPlayer& player, TzxBody body);

// How long the rows' blocks play (see TzxTicks), computed from their fields
// as the playing functions above play them.
std::uint64_t standardSpeedTicks(TzxBody body);
std::uint64_t turboSpeedTicks(TzxBody body);
std::uint64_t pureToneTicks(TzxBody body);
std::uint64_t pulseSequenceTicks(TzxBody body);
std::uint64_t pureDataTicks(TzxBody body);
std::uint64_t directRecordingTicks(TzxBody body);
std::uint64_t cswRecordingTicks(TzxBody body);
std::uint64_t generalizedDataTicks(TzxBody body);
std::uint64_t pauseTicks(TzxBody body); // 0 ms: a stop
std::uint64_t stopTicks(TzxBody body);
std::uint64_t kansasCityTicks(TzxBody body);

// The T-states of a pause of ms milliseconds.
std::uint64_t pauseTicksOf(std::uint64_t ms);

} // namespace Tape_ns

#endif
