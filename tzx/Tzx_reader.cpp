#include "tzx/Tzx_reader.h"

#include <utility>

#include "tape/Tape_file.h"
#include "tzx/Tzx_flow.h"
#include "tzx/Tzx_player.h"
#include "tzx/Tzx_texts.h"

namespace Tape_ns {

namespace {

// Frames and checks file into table under dialect, the flow included;
// gives the ticks the tape lasts at least (tzxTapeTicks), whose walk of the
// flow is its check. Leaves the table empty when it throws.
std::uint64_t openTable(TzxBlockTable& table, std::span<const std::uint8_t> file,
                        const TzxDialect& dialect) {
  table.frame(file, tzxRowLookup(dialect), dialect.name);
  try {
    return tzxTapeTicks(table);
  } catch (...) {
    table.clear();
    throw;
  }
}

} // namespace

void readTzx(std::span<const std::uint8_t> file, TapeEventSink& sink) {
  readTzx(file, sink, tzxDialect);
}

void readTzx(std::span<const std::uint8_t> file, TapeEventSink& sink, const TzxDialect& dialect) {
  TzxBlockTable table;
  const std::uint64_t ticks = openTable(table, file, dialect);
  playTzx(table, ticks, sink);
}

void readTsx(std::span<const std::uint8_t> file, TapeEventSink& sink) {
  readTzx(file, sink, tsxDialect);
}

void TzxTape::openInputFile(const std::string& name) { open(readTapeFile(name)); }

void TzxTape::open(std::vector<std::uint8_t> bytes) {
  table.clear();
  ticks = 0;
  file = std::move(bytes);
  try {
    ticks = openTable(table, file, rules);
  } catch (...) {
    file.clear();
    throw;
  }
}

TapeBlock TzxTape::blockInfo(std::size_t index) const { return tzxBlockInfo(table, index); }

void TzxTape::play(TapeEventSink& sink) const { playTzx(table, ticks, sink); }

} // namespace Tape_ns
