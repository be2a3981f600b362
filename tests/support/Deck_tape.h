#ifndef SINUVANE_TESTS_SUPPORT_DECK_TAPE_H
#define SINUVANE_TESTS_SUPPORT_DECK_TAPE_H

// The tape the deck window's tests play: a TZX file of a header and its
// data, a stop of the tape, and another header and its data.

#include <optional>

#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace test_support {

// The tape in standard speed blocks, as the ROM saves them (16 s at
// 44100 Hz); with quick, in turbo speed blocks of those timings, which
// play in a moment with a short pilot.
inline Bytes tapeWithAStop(const std::optional<TzxTurbo>& quick = std::nullopt) {
  constexpr std::uint16_t pauseMs = 100;
  TzxBuilder tape;
  const auto block = [&](const Bytes& data, std::uint16_t pause) {
    if (quick) {
      TzxTurbo timing = *quick;
      timing.pauseMs = pause;
      tape.turbo(data, timing);
    } else {
      tape.standard(data, pause);
    }
  };
  block(romHeaderBytes(0, "deck", 3, 10, 3), pauseMs);
  block(romBlockBytes(0xFF, {0x12, 0x34, 0x56}), pauseMs);
  tape.pause(0);
  block(romHeaderBytes(3, "more", 2, 32768, 2), pauseMs);
  block(romBlockBytes(0xFF, {0xAB, 0xCD}), 0);
  return tape.bytes();
}

} // namespace test_support

#endif
