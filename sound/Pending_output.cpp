#include "sound/Pending_output.h"

#include <atomic>

namespace pending_output {

namespace {

// The path's text; changed only while current is null.
std::string text;
// text's characters while a temporary file is being written, else null.
std::atomic<const char*> current{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free,
              "a signal handler must read the path without a lock");

} // namespace

void publish(const std::string& path) {
  current.store(nullptr);
  text = path;
  current.store(text.c_str());
}

void withdraw() noexcept { current.store(nullptr); }

const char* path() noexcept { return current.load(); }

} // namespace pending_output
