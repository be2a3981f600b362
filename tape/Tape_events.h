#ifndef SINUVANE_TAPE_TAPE_EVENTS_H
#define SINUVANE_TAPE_TAPE_EVENTS_H

// What every tape reader yields: the tape as a run of stretches of one
// level, timed in ticks of a clock the reader names (3.5 MHz T-states for
// the Spectrum's formats, a CSW file's own sample rate), in tape order, with
// the blocks they belong to. One rule (Tape_pulses.h) turns them into pulses
// in samples for the synthesis.
//
// A stop of the tape is an event of 0 ticks with stop set, at the level a
// pause there would begin with (high when the current pulse level is high).
// A player of the WAV file does not stop, so the rule draws it as 2000 ms of
// pause: 1 ms at that level when it is high, the rest low. The level after
// it is low. Tape_player.h plays the level model that leads to these events.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "tape/Tape_fields.h"

namespace Tape_ns {

// T-states of the Spectrum's tape clock in one second: the clock of the
// TAP, TZX and PZX formats.
inline constexpr std::uint64_t tStatesPerSecond = 3500000;
// T-states in one millisecond.
inline constexpr std::uint64_t tStatesPerMs = tStatesPerSecond / 1000;
// Milliseconds in one second.
inline constexpr std::uint64_t msPerSecond = 1000;

// The ticks of a clock of ticksPerSecond in milliseconds, rounded down:
// exact for every clock of whole ticks per millisecond.
constexpr std::uint64_t ticksInMs(std::uint64_t milliseconds, std::uint64_t ticksPerSecond) {
  return milliseconds * ticksPerSecond / msPerSecond;
}

// The level of one stretch of the signal.
enum class Level : std::uint8_t {
  toggle, // the opposite of the stretch before it; the line starts low
  low,    // low, whatever came before
  high,   // high, whatever came before; drawn as the positive half-wave
};

// One stretch of the tape signal at one level.
struct TapeEvent {
  std::uint64_t duration = 0;  // length in ticks of the tape's clock; 0 still sets the level
  Level level = Level::toggle; // its level
  bool blockEnd = false;       // the block being played ends with this stretch
  bool stop = false;           // the tape stops after this stretch (see above for 0 T)
  // No loader times this stretch: a pause, the 1 ms that finishes the edge
  // before it, a block's tail. Its end may go unseen and lose nothing.
  bool untimed = false;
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

// What a reader may read past when the user allows it, instead of refusing
// the file at once.
enum class Allowance : std::uint8_t {
  wrongPulseTotal, // a CSW header's pulse total that disagrees with its data
  versionOne,      // a CSW file of major version 1
};

// A fault a reader read past: the refusal a conversion makes of it unless
// the user allows it.
struct PassedFault {
  Allowance allowance;        // what allows it
  std::exception_ptr refusal; // the error a conversion throws otherwise
  std::string warning;        // what the user is told when it is allowed; may be empty
};

// Receives a reader's blocks and events in tape order.
class TapeEventSink {
public:
  virtual ~TapeEventSink() = default;
  // The clock of every duration that follows, in ticks per second; a reader
  // names it once, before its first block.
  virtual void tapeClock(std::uint64_t ticksPerSecond) { static_cast<void>(ticksPerSecond); }
  // How many pulses the tape will give at most, when the reader knows it
  // before its events (a CSW header's total): room can be made, or refused.
  virtual void expectPulses(std::uint64_t count) { static_cast<void>(count); }
  // How many ticks the tape lasts at least, when the reader knows it before
  // its events (a TZX file's loops): a tape too long for its output can be
  // refused before it plays.
  virtual void expectTicks(std::uint64_t ticks) { static_cast<void>(ticks); }
  // A fact of the file's header, for the report, in the order found.
  virtual void field(const TapeField& tapeField) { static_cast<void>(tapeField); }
  // Something odd that does not stop the tape, for the user to hear of.
  virtual void warning(const std::string& text) { static_cast<void>(text); }
  // A fault read past, refused unless allowed; the tape plays on.
  virtual void passedOver(const PassedFault& fault) { static_cast<void>(fault); }
  // The data ended before their end (at a CSW long pulse of length 0) with
  // another number of pulses than the total: the pulses read are drawn, and
  // the conversion is refused once they are.
  virtual void endedShortOfTotal() {}
  // A block begins; the events that follow, up to one with blockEnd, are its own.
  virtual void blockStart(const TapeBlock& block) { static_cast<void>(block); }
  // The next stretch of the signal.
  virtual void event(const TapeEvent& tapeEvent) = 0;
  // The next stretches, in order: the same as an event of each. A reader of
  // many short stretches (a CSW file's pulses) hands them over a run at a
  // time, so that a sink can take them without a call for each.
  virtual void eventRun(std::span<const TapeEvent> stretches) {
    for (const TapeEvent& tapeEvent : stretches) {
      event(tapeEvent);
    }
  }
};

} // namespace Tape_ns

#endif
