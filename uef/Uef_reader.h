#ifndef SINUVANE_UEF_UEF_READER_H
#define SINUVANE_UEF_UEF_READER_H

// The UEF reader: inflates a gzip-compressed file, checks every chunk, then
// plays the chunks that make sound into a sink on a clock of 4 * F ticks a
// second (4 * the least common multiple of every base frequency used), and
// announces every chunk with what it says for the report.

#include <cstdint>
#include <span>

#include "tape/Tape_events.h"
#include "uef/Uef_errors.h"

namespace Uef_ns {

// Plays the UEF file's bytes (plain or one gzip stream) into sink. Throws
// UefReadError before the first block when the file or any chunk is bad.
void readUef(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Uef_ns

#endif
