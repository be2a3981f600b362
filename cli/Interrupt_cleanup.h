#ifndef SINUVANE_CLI_INTERRUPT_CLEANUP_H
#define SINUVANE_CLI_INTERRUPT_CLEANUP_H

// What the command-line converter does when it is stopped from outside
// (Ctrl-C, a kill, a closed terminal) while it converts: it removes the
// temporary file of the output being written and clears its progress line,
// then ends as the stop asks. The system's part is in
// Interrupt_cleanup_posix.cpp (signal handlers, which clean up where the
// stop arrives) and Interrupt_cleanup_windows.cpp (a console control
// handler, which runs on a thread of its own and has the conversion stop at
// its next progress step, so that the output is closed before it goes).

#include <cstddef>
#include <exception>

// Thrown by InterruptCleanup::takeStop: the conversion was stopped from
// outside. Of the error family, so the driver closes and removes the output.
class ConversionStopped : public std::exception {
public:
  const char* what() const noexcept override { return "stopped"; }
};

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

  // A point of the conversion where a stop that arrived on another thread
  // is taken: throws ConversionStopped once, after such a stop. Where stops
  // are handled as they arrive, it does nothing.
  static void takeStop();
  // Ends the program as the stop asked, after a ConversionStopped and the
  // removal of the output.
  [[noreturn]] static void endAfterStop() noexcept;
};

#endif
