#ifndef SINUVANE_TZX_TZX_FILE_HANDLER_H
#define SINUVANE_TZX_TZX_FILE_HANDLER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tape/Tape_events.h"
#include "tzx/Tzx_errors.h"

namespace Tape_ns {

// The reader of TZX tape images, version 1.x. The open reads the whole file,
// builds the table of block offsets and checks every block and the whole
// flow of jumps, loops, calls and returns, so that every refusal comes
// before anything is played. play then yields the tape in playing order.
//
// Levels follow the level model of the tape player (tape/Tape_player.h):
// the line starts low; the pulses of blocks 0x10-0x14 and 0x19 take the
// current pulse level, which inverts after each; 0x15 and 0x18 leave it at
// the level they played last; 0x2B sets it. A pause first finishes the last
// pulse with 1 ms high when the current pulse level is high (inside the
// stated pause) and leaves the level low. A tape that does not end on a
// pause gets 1 ms of pause. Every event states its level, and only a stop
// (0x20 with 0 ms, 0x2A) lasts 0 T: the tape does not really stop in a WAV
// file, so the pulse rule draws it as 2000 ms of pause, beginning at the
// stop's level.
//
// Every block played is announced to the sink with blockStart, each time
// the flow reaches it; a block that makes no sound (texts, jumps, groups)
// is announced and yields no event. The last event of a block has blockEnd
// set. Select blocks make no sound and the tape plays on in file order,
// through every choice in turn; their text lists the choices.
//
// Bounds: the flow may visit at most maxBlockVisits blocks, and jumps that
// come back to the same place in the same state of loops and calls are
// refused. A block visit that takes many steps for few events (bits of 0 T,
// silent symbols) is kept and yielded again on later visits from the same
// level, so repetitions cost what they yield. Loops and calls can still
// make a short file play for hours: the sink counts what it receives and
// may throw to stop; the reader holds nothing that such an exception would
// leave in a bad state.
class TZXTape {
public:
  // The most block visits a tape may make, loops and calls counted.
  static constexpr std::size_t maxBlockVisits = 1000000;

  // One block of the file.
  struct Block {
    std::uint8_t id = 0;      // the ID byte
    std::size_t offset = 0;   // file offset of the ID byte
    std::size_t bodySize = 0; // bytes after the ID
  };

  TZXTape() = default;
  TZXTape(const TZXTape&) = delete;
  TZXTape& operator=(const TZXTape&) = delete;
  // Holds no file open; never throws.
  ~TZXTape() = default;

  // Reads the named file whole and checks it as open does; a file that
  // cannot be opened or read is refused with the file holder's errors.
  void openInputFile(const std::string& name);
  // Takes the bytes of a TZX file, builds the block table and checks every
  // block and the flow; throws a TzxException naming the first fault.
  void open(std::vector<std::uint8_t> bytes);

  // The blocks, in file order.
  const std::vector<Block>& blocks() const { return table; }
  // The block of the given index (from 0) as the report shows it.
  TapeBlock blockInfo(std::size_t index) const;
  // Major version byte of the file header.
  std::uint8_t majorVersion() const { return major; }
  // Minor version byte of the file header.
  std::uint8_t minorVersion() const { return minor; }

  // Yields the whole tape into sink, in playing order.
  void play(TapeEventSink& sink) const;

private:
  class Player;

  // Frames every block after the header into table.
  void buildTable();
  // Checks the fields of one block that need no playing.
  void checkBlock(std::size_t index) const;
  // Checks the pulse data of a 0x18 block: it decodes to its stated count.
  void checkCswBlock(std::size_t index) const;
  // Decodes the pulse data of a checked 0x18 block, handing every pulse
  // length in samples to pulse; throws when the data break the block's rules.
  template <class PulseFn> void decodeCsw(std::size_t index, PulseFn& pulse) const;
  // Checks the sizes and symbols of a 0x19 block.
  void checkGeneralizedBlock(std::size_t index) const;
  // Checks that a target offset from block index lies within the tape.
  void checkTarget(std::size_t index, std::int16_t offset) const;
  // Walks the flow of the tape; with a player, plays every block reached.
  void walk(Player* player) const;
  // The exception for error in the block of the given index.
  TzxException blockError(TzxError error, std::size_t index) const;
  // The body bytes of a block.
  const std::uint8_t* body(std::size_t index) const;

  std::vector<std::uint8_t> file; // the whole file
  std::vector<Block> table;       // the blocks in file order
  std::uint8_t major = 0;         // major version byte
  std::uint8_t minor = 0;         // minor version byte
};

} // namespace Tape_ns

#endif
