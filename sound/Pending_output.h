#ifndef SINUVANE_SOUND_PENDING_OUTPUT_H
#define SINUVANE_SOUND_PENDING_OUTPUT_H

// The temporary file an output is being written to, told to whoever has to
// remove it when the program is stopped from outside (a signal handler):
// reading it takes no lock and allocates nothing.

#include <string>

namespace pending_output {

// Records path as the temporary file being written; not for signal handlers.
void publish(const std::string& path);
// Forgets the temporary file; not for signal handlers.
void withdraw() noexcept;
// The temporary file being written, or nullptr; safe in a signal handler.
const char* path() noexcept;

} // namespace pending_output

#endif
