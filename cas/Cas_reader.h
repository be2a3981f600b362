#ifndef SINUVANE_CAS_CAS_READER_H
#define SINUVANE_CAS_CAS_READER_H

// The MSX CAS reader: splits the file into blocks at its markers, tells
// each block's header from the files they make (Cas_format.h), and plays
// them into a sink on a clock of four ticks a bit. The line starts low;
// the tape ends with the last stop bit.

#include <cstdint>
#include <span>

#include "cas/Cas_errors.h"
#include "cas/Cas_format.h"
#include "tape/Tape_events.h"

namespace Cas_ns {

// Plays the CAS file's bytes into sink at baud: every block announced with
// what it is, its silence, its header and its bytes. Throws CasReadError
// before the first event when the file is empty, does not begin with the
// marker or holds nothing else; warns of a descriptor with no data after
// it and of a block between files too short to be a descriptor.
void readCasAt(std::span<const std::uint8_t> file, cas_format::Baud baud,
               Tape_ns::TapeEventSink& sink);

// readCasAt at 1200 baud, the BIOS's default.
void readCas(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Cas_ns

#endif
