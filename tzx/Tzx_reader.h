#ifndef SINUVANE_TZX_TZX_READER_H
#define SINUVANE_TZX_TZX_READER_H

// The reader of TZX tape images, version 1.x, and of its dialects. Opening
// a tape reads the whole file, frames its blocks and checks each as it is
// framed (tzx/Tzx_blocks.h), then checks every target and the whole flow of
// jumps, loops, calls and returns (tzx/Tzx_flow.h), so that every refusal
// comes before anything is played. Playing yields the tape in playing
// order under the level model (tzx/Tzx_player.h). What the reader knows of
// each block ID is one row of tzx/Tzx_rows.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tape/Tape_events.h"
#include "tzx/Tzx_blocks.h"
#include "tzx/Tzx_errors.h"
#include "tzx/Tzx_flow.h"
#include "tzx/Tzx_rows.h"

namespace Tape_ns {

// Plays the TZX file's bytes into sink. Throws a TzxException naming the
// first fault before the first event when the file is broken.
void readTzx(std::span<const std::uint8_t> file, TapeEventSink& sink);
// The same under dialect (no default argument above: a table of readers
// takes readTzx as a function of the file and the sink).
void readTzx(std::span<const std::uint8_t> file, TapeEventSink& sink, const TzxDialect& dialect);
// Plays the bytes of a TSX file (tsxDialect).
void readTsx(std::span<const std::uint8_t> file, TapeEventSink& sink);

// A TZX tape, open for as long as it is wanted: its blocks, their reports,
// and its playing, as many times as asked.
class TzxTape {
public:
  // One block of the file.
  using Block = TzxBlock;

  // A tape read as TZX, or as dialect, whose rows must outlive the tape.
  explicit TzxTape(const TzxDialect& dialect = tzxDialect) : rules(dialect) {}
  TzxTape(const TzxTape&) = delete;
  TzxTape& operator=(const TzxTape&) = delete;
  // Holds no file open; never throws.
  ~TzxTape() = default;

  // Reads the named file whole and checks it as open does; a file that
  // cannot be opened or read is refused with the file holder's errors.
  void openInputFile(const std::string& name);
  // Takes the bytes of a TZX file, builds the block table and checks every
  // block and the flow; throws a TzxException naming the first fault.
  void open(std::vector<std::uint8_t> bytes);

  // The blocks, in file order.
  const std::vector<Block>& blocks() const { return table.blocks(); }
  // The block of the given index (from 0) as the report shows it.
  TapeBlock blockInfo(std::size_t index) const;

  // Yields the whole tape into sink, in playing order.
  void play(TapeEventSink& sink) const;

private:
  TzxDialect rules;               // the dialect read
  std::vector<std::uint8_t> file; // the whole file
  TzxBlockTable table;            // its blocks, over file
  std::uint64_t ticks = 0;        // the ticks the tape lasts at least
};

} // namespace Tape_ns

#endif
