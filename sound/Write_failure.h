#ifndef SINUVANE_SOUND_WRITE_FAILURE_H
#define SINUVANE_SOUND_WRITE_FAILURE_H

// The reason the C library gives for a failed open, write or close of an
// output, as the errno value that names it on every system. A port to
// another system replaces Write_failure.cpp only.

// errno of the call that just failed, read at once after it.
int lastWriteFailure() noexcept;

#endif
