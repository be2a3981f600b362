#ifndef SINUVANE_ZX81_ZX81_READER_H
#define SINUVANE_ZX81_ZX81_READER_H

// The reader of the ZX81's .P and the ZX80's .O files: checks that the file
// holds the memory its E_LINE gives, then plays it as the machine's SAVE
// does (Zx81_format.h) into a sink, on the T-state clock of 3.5 MHz. The
// line starts low; the tape ends with the gap after the last bit.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tape/Tape_events.h"
#include "zx81/Zx81_errors.h"

namespace Zx81_ns {

// The ZX81 program name made from a file's name: the name without its
// folders and its extension, upper-cased, with only its letters A-Z and
// digits 0-9, at most 127 of them, in the ZX81 character set, bit 7 set on
// the last; an inverse space when no character is left.
std::vector<std::uint8_t> tapeName(std::string_view fileName);

// Plays the ZX81 .P file's bytes into sink, after the name made from
// fileName. Throws Zx81ReadError before the first event when E_LINE is
// missing, too small, or asks for more bytes than the file holds; warns
// when the file holds more, which are not played.
void readZx81(std::span<const std::uint8_t> file, std::string_view fileName,
              Tape_ns::TapeEventSink& sink);

// readZx81 of a file whose name is not known: the name is an inverse space.
void readZx81Unnamed(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

// Plays the ZX80 .O file's bytes into sink, as readZx81 does but with no
// name before them.
void readZx80(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);

} // namespace Zx81_ns

#endif
