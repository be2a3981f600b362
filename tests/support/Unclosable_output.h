#ifndef SINUVANE_TESTS_SUPPORT_UNCLOSABLE_OUTPUT_H
#define SINUVANE_TESTS_SUPPORT_UNCLOSABLE_OUTPUT_H

// An output name whose WAV file cannot be completed at its close, by the
// means each system has: on POSIX systems a link to /dev/full, which takes
// the bytes and fails the last write; on Windows a file of that name held
// open by another handle that lets nobody rename over it, so that putting
// the finished output in its place fails.

#include <string>

namespace test_support {

// While it lives, a WAV output to name fails at its close.
class UnclosableOutput {
public:
  explicit UnclosableOutput(const std::string& name);
  UnclosableOutput(const UnclosableOutput&) = delete;
  UnclosableOutput& operator=(const UnclosableOutput&) = delete;
  // Lets go of the name; never throws.
  ~UnclosableOutput();

  // False when the system gives no such name here (no /dev/full).
  bool ready() const { return made; }

  // The reason the system gives for the failed close.
  static const char* const reason;

private:
  void* held = nullptr; // Windows: the handle that holds the file open
  bool made = false;    // the name is in place
};

} // namespace test_support

#endif
