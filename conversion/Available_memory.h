#ifndef SINUVANE_CONVERSION_AVAILABLE_MEMORY_H
#define SINUVANE_CONVERSION_AVAILABLE_MEMORY_H

// How much memory the system can still give the program. The system's
// figures are read in Available_memory.cpp; a port replaces that file.

#include <cstdint>
#include <optional>

// The memory available without pushing other programs out, plus the free
// swap, in bytes; nothing when the system does not tell.
std::optional<std::uint64_t> systemAvailableMemory();

#endif
