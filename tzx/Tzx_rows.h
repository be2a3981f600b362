#ifndef SINUVANE_TZX_TZX_ROWS_H
#define SINUVANE_TZX_TZX_ROWS_H

// What the TZX reader knows of each block ID, as one table of rows (see
// TzxBlockRow in tzx/Tzx_blocks.h): its kind, the rule of its body length,
// its check, its playing function, its report text and its flow. A new
// block ID is one row here and, when it sounds, one playing function in
// tzx/Tzx_player.h. A dialect of TZX is a name and the rows in which it
// differs (TzxDialect).

#include <cstdint>
#include <span>

#include "tzx/Tzx_blocks.h"

namespace Tape_ns {

// The TZX row of id, or the unknown row: for a dialect that changes a few
// of its fields.
const TzxBlockRow& tzxRow(std::uint8_t id);

// TZX itself: no rows of its own.
inline constexpr TzxDialect tzxDialect{};

// TSX, the MSX's name for a TZX file of version 1.21, made for its block
// 0x4B: TZX's rows, 0x4B among them, under its own name.
inline constexpr TzxDialect tsxDialect{"TSX", {}};

// The row of every ID under dialect: its own rows over the rows of TZX.
TzxRowLookup tzxRowLookup(const TzxDialect& dialect);

} // namespace Tape_ns

#endif
