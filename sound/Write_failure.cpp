/*
 * Returns errno as it stands, with no translation and no reset.
 */
#include "sound/Write_failure.h"

#include <cerrno>

int lastWriteFailure() noexcept { return errno; }
