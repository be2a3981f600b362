#ifndef SINUVANE_UEF_UEF_TEXTS_H
#define SINUVANE_UEF_UEF_TEXTS_H

// What the chunks of a UEF file say, for the report: the kind of each in
// words with its ID, its text, and the warning a chunk gives.

#include <optional>
#include <string>

#include "uef/Uef_chunks.h"

namespace Uef_ns {

// "Carrier tone (0x0110)"; "Unknown chunk (0x1234)" for a kind not known.
std::string kindOf(const Chunk& chunk);

// What a checked chunk says: its text, the machine it names, the cycles,
// bytes or bits it plays, the frequency or baud it sets; empty for a chunk
// that says nothing more than its kind.
std::string chunkText(const Chunk& chunk);

// The warning a chunk gives (of a kind not known, naming no machine
// known), or nothing.
std::optional<std::string> chunkWarning(const Chunk& chunk);

} // namespace Uef_ns

#endif
