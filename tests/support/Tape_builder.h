#ifndef SINUVANE_TESTS_SUPPORT_TAPE_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_TAPE_BUILDER_H

// Builds tape images (TAP, PZX, and the ROM blocks TZX shares) byte by byte
// for tests, benchmarks and fuzz seeds, from the format layouts alone and
// independent of the readers; every field can be given a value a reader
// must refuse. Also a sink that records what a reader plays, written
// compactly so that tests can state whole tapes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tape/Tape_events.h"
#include "tests/support/Bytes.h"

namespace test_support {

// ROM blocks (flag, payload, checksum) are made by romBlockBytes
// (Tape_signal.h) and romHeaderBytes (Tzx_builder.h).

// ---------------------------------------------------------------- TAP

// A TAP block: the length of body (or claimedLength, for broken blocks),
// then body.
Bytes tapBlock(const Bytes& body);
Bytes tapBlockClaiming(std::uint16_t claimedLength, const Bytes& body);

// ---------------------------------------------------------------- PZX

// A PZX block: the tag, the size of data, data.
Bytes pzxBlock(std::string_view tag, const Bytes& data);
// A PZX block whose size field says size, whatever data holds.
Bytes pzxBlockClaiming(std::string_view tag, std::uint32_t size, const Bytes& data);

// A PZXT block: the version and the strings, each ended by a zero byte.
Bytes pzxHeader(std::uint8_t major = 1, std::uint8_t minor = 0,
                const std::vector<std::string>& strings = {});

// One PULS entry: count pulses of duration T.
struct PzxPulse {
  std::uint32_t duration;  // T-states, up to 0x7FFFFFFF
  std::uint16_t count = 1; // repetitions, 1 to 0x7FFF
};

// A PULS block, each entry in its shortest form.
Bytes pzxPulses(const std::vector<PzxPulse>& entries);
// A PULS block of raw words.
Bytes pzxPulseWords(const std::vector<std::uint16_t>& words);

// A DATA block: bits bits of data starting at the level high, each 0 bit
// the pulses zero, each 1 bit the pulses one, then the tail.
Bytes pzxData(std::uint32_t bits, bool high, std::uint16_t tail,
              const std::vector<std::uint16_t>& zero, const std::vector<std::uint16_t>& one,
              const Bytes& data);

// A PAUS block of duration T at the level high.
Bytes pzxPause(std::uint32_t duration, bool high);

// A STOP block with its flags.
Bytes pzxStop(std::uint16_t flags = 0);

// A ROM block (flag, payload, checksum) as PZX holds it: its pilot and
// syncs, its bytes in the ROM's encoding from a high start with the ROM's
// tail, then 1000 ms of low pause.
Bytes pzxRomBlock(const Bytes& block);

// ---------------------------------------------------------------- recording

// What a reader played, written compactly. An event is "DURATION LEVEL"
// with the level L (low), H (high) or T (toggle), followed by " end" when
// its block ends there and " stop" when the tape stops. A run of events of
// one duration whose levels alternate (or that all toggle), with no marks
// but on the last, is "DURATIONxCOUNT LEVEL" with the level of the first:
// a header pilot is "2168x8063 L". A block is "[NUMBER KIND @OFFSET]".
class TapeRecorder : public Tape_ns::TapeEventSink {
public:
  void blockStart(const Tape_ns::TapeBlock& block) override;
  void event(const Tape_ns::TapeEvent& tapeEvent) override;

  // Everything recorded, in order.
  const std::vector<std::string>& lines() const;
  // The blocks as announced.
  const std::vector<Tape_ns::TapeBlock>& blocks() const { return announced; }
  // Every event as sent.
  const std::vector<Tape_ns::TapeEvent>& events() const { return played; }

private:
  // One line: a block, or a run of events.
  struct Item {
    std::string block;          // the block's line; empty for a run
    std::uint64_t duration = 0; // T of each event of the run
    Tape_ns::Level first{};     // level of its first event
    Tape_ns::Level last{};      // level of its last event
    std::uint64_t count = 0;    // events in the run
    bool end = false;           // its last event ends a block
    bool stop = false;          // the tape stops after its last event
  };

  std::vector<Tape_ns::TapeBlock> announced;
  std::vector<Tape_ns::TapeEvent> played;
  std::vector<Item> items;
  mutable std::vector<std::string> text; // lines(), made when asked
};

// Events as the format sheets write pulse lists: L or H (T for a toggle)
// and the duration, then | when a block ends there and ! when the tape
// stops, separated by spaces: "L5 H3| L9".
std::string eventsText(const std::vector<Tape_ns::TapeEvent>& events);

// The lines of first followed by those of second.
std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second);

// The lines a ROM block of the standard timings plays as, from the level
// low and ending in pauseMs of pause, for the given bytes: pilot, syncs, a
// run per run of equal bits, the pause.
std::vector<std::string> romBlockLines(const Bytes& block, std::uint32_t pauseMs = 1000);

} // namespace test_support

#endif
