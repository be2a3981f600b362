#include "sound/Write_failure.h"

#include <cerrno>

#include <windows.h>

int lastWriteFailure() noexcept {
  // A write into a pipe whose reader has gone fails with ERROR_NO_DATA,
  // which the C runtime gives as EINVAL; only a writer already waiting in
  // the pipe when the reader goes gets EPIPE. Both are a broken pipe, as
  // they are elsewhere.
  if (errno == EINVAL && GetLastError() == ERROR_NO_DATA) {
    return EPIPE;
  }
  return errno;
}
