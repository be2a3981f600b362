#ifndef SINUVANE_TAPE_TAPE_EVENTS_H
#define SINUVANE_TAPE_TAPE_EVENTS_H

// What every tape image reader (TAP, TZX, PZX) yields: the tape as a run of
// stretches of one level, timed in T-states of the 3.5 MHz clock, in tape
// order, with the blocks they belong to. One rule (Tape_pulses.h) turns them
// into pulses in samples for the synthesis.
//
// A stop of the tape is an event of 0 T with stop set, at the level a pause
// there would begin with (high when the current pulse level is high). A
// player of the WAV file does not stop, so the rule draws it as 2000 ms of
// pause: 1 ms at that level when it is high, the rest low. The level after
// it is low. Tape_player.h plays the level model that leads to these events.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Tape_ns {

// T-states of the tape clock in one second.
inline constexpr std::uint64_t tStatesPerSecond = 3500000;
// T-states in one millisecond.
inline constexpr std::uint64_t tStatesPerMs = tStatesPerSecond / 1000;

// The level of one stretch of the signal.
enum class Level : std::uint8_t {
  toggle, // the opposite of the stretch before it; the line starts low
  low,    // low, whatever came before
  high,   // high, whatever came before; drawn as the positive half-wave
};

// One stretch of the tape signal at one level.
struct TapeEvent {
  std::uint64_t duration = 0;  // length in T-states; 0 is allowed and still sets the level
  Level level = Level::toggle; // its level
  bool blockEnd = false;       // the block being played ends with this stretch
  bool stop = false;           // the tape stops after this stretch (see above for 0 T)
};

// What a standard ROM block (flag, payload, checksum) holds, for the report.
struct RomBlockInfo {
  std::uint8_t flag = 0;                   // the first byte: below 0x80 a header, else data
  std::optional<std::uint8_t> headerType;  // a header's type byte (0 program .. 3 bytes)
  std::string name;                        // a header's ten-character file name
  std::optional<std::uint16_t> dataLength; // a header's length of the data that follows
  bool checksumOk = false;                 // the XOR of all bytes is 0
};

// One block of a tape image, announced before its events.
struct TapeBlock {
  std::size_t number = 0;          // position in the file, counted from 1
  std::uint64_t offset = 0;        // byte offset of the block in the file
  std::string kind;                // what the block is, in words ("Standard speed data", "PULS")
  std::optional<RomBlockInfo> rom; // for a block of standard ROM bytes
  std::string text;                // texts the block carries (archive info, choices, PZXT)
};

// Receives a reader's blocks and events in tape order.
class TapeEventSink {
public:
  virtual ~TapeEventSink() = default;
  // A block begins; the events that follow, up to one with blockEnd, are its own.
  virtual void blockStart(const TapeBlock& block) { static_cast<void>(block); }
  // The next stretch of the signal.
  virtual void event(const TapeEvent& tapeEvent) = 0;
};

} // namespace Tape_ns

#endif
