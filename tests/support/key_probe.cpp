// Reads keys as the deck does, for the tests of single keys: prints
// "single keys" once they are in force on a terminal (or "no terminal"),
// then "key N" for each key pressed, N its character's code. q ends the
// program normally, x through std::exit (no destructor runs) and a through
// std::abort; standard input that is not a terminal ends it at once.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "cli/Terminal.h"

int main() {
  constexpr auto wait = std::chrono::milliseconds(100);
  constexpr int exitedAtOnce = 3;
  SingleKeyInput keys;
  std::puts(keys.active() ? "single keys" : "no terminal");
  std::fflush(stdout);
  if (!keys.active()) {
    return 0;
  }
  for (;;) {
    const auto key = keys.nextKey(wait);
    if (!key) {
      continue;
    }
    std::printf("key %d\n", *key);
    std::fflush(stdout);
    switch (*key) {
    case 'q':
      return 0;
    case 'x':
      std::exit(exitedAtOnce);
    case 'a':
      std::abort();
    default:
      break;
    }
  }
}
