#ifndef SINUVANE_CLI_INTERRUPT_CLEANUP_H
#define SINUVANE_CLI_INTERRUPT_CLEANUP_H

// What the command-line converter does when it is stopped from outside
// (Ctrl-C, a kill, a closed terminal) while it converts: it removes the
// temporary file of the output being written and clears its progress line,
// then ends as the stop asks. The system's part (the signal handlers) is in
// Interrupt_cleanup_posix.cpp; a port adds its own counterpart.

#include <cstddef>

// While it lives, a stop removes the temporary output and clears the
// progress line; the stops' earlier handling comes back when it goes.
class InterruptCleanup {
public:
  InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
  // Restores the earlier handling; never throws.
  ~InterruptCleanup();

  // Tells how many characters the progress line on standard error holds
  // now (0: none), so that a stop can clear them.
  static void progressLineDrawn(std::size_t length) noexcept;
};

#endif
