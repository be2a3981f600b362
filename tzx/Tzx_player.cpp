/*
 * Turns the bodies of TZX blocks into pulses, levels and pauses, and separately works out from the
 * same fields how long each block lasts. playTzx hands the warnings and the expected length to the
 * sink, then lets the flow walk call playBlock for each index it reaches. playBlock announces the
 * block and passes it to playOnce, which calls the playing function of its row; that function
 * feeds pulses back through the player, which records them on their way to the level model. A
 * costly visit is stored per block and starting level and replayed from there. The functions
 * ending in Ticks sum the same fields without playing, so a change to how a block plays has to be
 * made in both.
 */
#include "tzx/Tzx_player.h"

#include <bit>
#include <limits>
#include <span>

#include "tape/Byte_order.h"
#include "tape/Rom_block.h"
#include "tzx/Tzx_csw_block.h"
#include "tzx/Tzx_flow.h"
#include "tzx/Tzx_format.h"
#include "tzx/Tzx_texts.h"

namespace Tape_ns {

namespace {

namespace fmt = tzx_format;

// The most significant bit of a byte.
constexpr unsigned topBit = 0x80;
// Every bit of a byte.
constexpr unsigned byteMask = 0xFF;
// Events of one block visit that are kept for later visits, at most.
constexpr std::size_t memoLimit = 4096;
// Steps per event above which a block visit is kept for later visits.
constexpr std::uint64_t memoWorkPerEvent = 64;

// The level of a sample bit.
Level levelOf(bool high) { return high ? Level::high : Level::low; }

// Durations are summed and multiplied up to the largest number, which a
// tape of that length never reaches.
constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

// a + b, or the largest number.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return b > largest - a ? largest : a + b; }

// a * b, or the largest number.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  // Dividing first finds the overflow without causing it, and the test for 0 keeps the division
  // valid. For a = 2 the limit is 2^63 - 1, so b = 2^63 gives the largest number.
  return a != 0 && b > largest / a ? largest : a * b;
}

// The T-states of bits of data as playBits plays them, two pulses a bit:
// the first bitsInLastByte bits of the last byte, all of the others.
std::uint64_t bitsTicks(std::span<const std::uint8_t> data, unsigned bitsInLastByte,
                        std::uint64_t zeroPulse, std::uint64_t onePulse) {
  // Without this, back() would have no byte to read and size() - 1 would wrap around.
  if (data.empty()) {
    return 0;
  }
  std::uint64_t ones = 0;
  // The last byte is left out here because its unused low bits must not be counted.
  for (std::size_t index = 0; index + 1 < data.size(); ++index) {
    ones += static_cast<unsigned>(std::popcount(data[index]));
  }
  // The bits played of the last byte are its top bitsInLastByte.
  const unsigned lastMask = (byteMask << (byteBits - bitsInLastByte)) & byteMask;
  // For 3 used bits the mask is 0xFF shifted left by 5 and cut to a byte, 0xE0, so set bits among
  // the lower five are ignored.
  ones += static_cast<unsigned>(std::popcount(static_cast<unsigned>(data.back() & lastMask)));
  const std::uint64_t bits = (data.size() - 1) * std::uint64_t{byteBits} + bitsInLastByte;
  // Only the number of ones and zeros matters, not their order. Three bytes with 3 bits used in
  // the last hold 2 * 8 + 3 = 19 bits; with 5 ones, 14 are zeros, and each bit counts its pulse
  // length twice.
  return rom_encoding::pulsesPerBit * (ones * onePulse + (bits - ones) * zeroPulse);
}

// The T-states of one 0x19 symbol: its pulses up to the first of 0 T.
std::uint64_t symbolTicks(const std::uint8_t* definition, std::size_t slots) {
  const std::uint8_t* lengths = definition + fmt::generalized::symbolFlagsSize;
  std::uint64_t ticks = 0;
  // Lengths behind the first 0 do not count, just as playSymbol stops there: slots of 500, 0 and
  // 700 give 500.
  for (std::size_t slot = 0; slot < slots && u16At(lengths + fmt::u16Size * slot) != 0; ++slot) {
    ticks += u16At(lengths + fmt::u16Size * slot);
  }
  return ticks;
}

// Plays one bit of a 0x4B block.
void playKansasCityBit(TzxPlayer& player, const KansasCityLayout& layout, bool one) {
  // A bit is a run of equal pulses, and both the pulse length and the number of pulses depend on
  // its value.
  player.pulses(one ? layout.onePulse : layout.zeroPulse,
                one ? layout.onePulses : layout.zeroPulses);
}

// Plays one 0x19 symbol count times.
void playSymbol(TzxPlayer& player, const std::uint8_t* definition, std::size_t slots,
                std::uint64_t count) {
  namespace g = fmt::generalized;
  const std::uint8_t flags = definition[0] & g::flagsMask;
  const std::uint8_t* lengths = definition + g::symbolFlagsSize;
  // Testing slots first avoids reading a length from a definition that has none.
  const bool silent = slots == 0 || u16At(lengths) == 0;
  for (std::uint64_t time = 0; time < count; ++time) {
    player.step();
    switch (flags) {
    // Nothing to do: the level was already inverted after the previous pulse, so the next pulse
    // makes an edge by itself.
    case g::flagEdge:
      break;
    case g::flagNoEdge:
      // Undoes the inversion that followed the previous pulse, so the next pulse goes on at the
      // same level and no edge appears.
      player.setLevel(opposite(player.currentLevel()));
      break;
    case g::flagLow:
      player.setLevel(Level::low);
      break;
    default:
      player.setLevel(Level::high);
      break;
    }
    if (silent) {
      // Only the flags act: once more is the same as once, or for an
      // inversion, the same as once for an odd count.
      if (flags == g::flagNoEdge && (count - time) % 2 == 0) {
        // A silent symbol returns in its first pass, so time is 0 here and count decides. A count
        // of 4 inverts above and again here, with no net change; a count of 3 inverts once.
        player.setLevel(opposite(player.currentLevel()));
      }
      return;
    }
    // The flags set the level of the first pulse only; the later ones alternate because each pulse
    // inverts the level.
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const std::uint64_t duration = u16At(lengths + fmt::u16Size * slot);
      if (duration == 0) {
        break;
      }
      player.pulse(duration);
    }
  }
}

} // namespace

// Warnings and the expected length reach the sink before any event, and finish comes after the
// whole flow because it hands out the last event.
void playTzx(const TzxBlockTable& table, std::uint64_t tapeTicks, TapeEventSink& sink) {
  TzxPlayer player(table, sink);
  for (std::size_t index = 0; index < table.size(); ++index) {
    // A row may have no warning function, and one that has it returns an empty text when there is
    // nothing to say.
    if (const TzxWarn warn = table[index].row->warn) {
      if (const std::string text = warn(table.body(index)); !text.empty()) {
        sink.warning(table.place(index) + " " + text);
      }
    }
  }
  sink.expectTicks(tapeTicks);
  walkTzxFlow(table, [&player](std::size_t index) { player.playBlock(index); });
  player.finish();
}

// The player.

TzxPlayer::TzxPlayer(const TzxBlockTable& table, TapeEventSink& sink)
    : tape(table), out(sink), infos(table.size()), memos(table.size()) {}

// Keeps up to memoLimit stretches. One more clears recording, which also tells playOnce that the
// record is incomplete and must not be kept.
void TzxPlayer::record(std::uint64_t duration, Level level) {
  if (recording) {
    if (recorded.stretches.size() < memoLimit) {
      recorded.stretches.emplace_back(duration, level);
    } else {
      recording = false;
    }
  }
}

// The level is recorded before the pulse is passed on, since passing it on inverts the level. A
// pulse of 0 T counts as work but is not recorded; its effect on the level survives through
// levelBeforePause.
void TzxPlayer::pulse(std::uint64_t duration) {
  ++work;
  if (duration > 0) {
    record(duration, out.currentLevel());
  }
  out.pulse(duration);
}

// Pulses of 0 T yield no stretch, so a whole run of them is passed on in one call and counts as
// one step. Other runs go through pulse one by one, so that each is recorded.
void TzxPlayer::pulses(std::uint64_t duration, std::uint32_t count) {
  if (duration == 0) {
    ++work;
    out.pulses(0, count);
    return;
  }
  for (std::uint32_t index = 0; index < count; ++index) {
    pulse(duration);
  }
}

// Adds nothing to work; a caller that reads samples counts them with step. Callers here set the
// level they want to leave behind with setLevel afterwards.
void TzxPlayer::stretch(std::uint64_t duration, Level level) {
  record(duration, level);
  out.stretch(duration, level);
}

// The level has to be read before the pause is passed on, because a pause leaves the level low and
// a replay needs the one before it.
void TzxPlayer::pause(std::uint64_t ms) {
  recorded.levelBeforePause = out.currentLevel();
  recorded.pauseMs = ms;
  out.pause(ms);
}

void TzxPlayer::playOnce(std::size_t index) {
  // Slot 1 is for a high starting level, slot 0 for a low one. This is a reference, so the
  // assignment at the end of the visit fills the table itself.
  std::optional<Memo>& memo = memos[index][out.currentLevel() == Level::high ? 1 : 0];
  if (memo) {
    // The replay goes straight to the level model, bypassing record and the work count.
    for (const auto& [duration, level] : memo->stretches) {
      out.stretch(duration, level);
    }
    // This must come before the pause, which ends the last pulse differently for a high and a low
    // level.
    out.setLevel(memo->levelBeforePause);
    out.pause(memo->pauseMs);
    return;
  }
  // Starts each recorded visit afresh, so nothing of an earlier block or of a visit cut short is
  // carried over.
  recorded = Memo{{}, out.currentLevel(), 0};
  recording = true;
  const std::uint64_t workBefore = work;
  tape[index].row->play(*this, tape.body(index));
  // With no pause of some length, the level at the end of the block is the one a replay must
  // restore.
  if (recorded.pauseMs == 0) {
    recorded.levelBeforePause = out.currentLevel();
  }
  // A visit that took many more steps than it yielded events (bits or
  // symbols of 0 T, silent blocks) is kept, so that loops and calls of it
  // cost no more than its events. Blocks that take no steps (pauses, stops,
  // levels) are never kept: a stop is no stretch.
  if (recording && work - workBefore >= memoWorkPerEvent * (recorded.stretches.size() + 1)) {
    // With 10 recorded stretches a visit is kept from 64 * 11 = 704 steps on, and with none from
    // 64 on. The added 1 keeps the threshold above zero, so a visit without steps never passes it.
    memo = recorded;
  }
  recording = false;
}

void TzxPlayer::playBlock(std::size_t index) {
  // A block's report is made once: a loop of a long block would otherwise
  // sum its checksum on every visit.
  std::optional<TapeBlock>& info = infos[index];
  if (!info) {
    info = tzxBlockInfo(tape, index);
  }
  // The announcement comes before the sound, and also for blocks whose row has no playing
  // function.
  out.block(*info);
  if (tape[index].row->play != nullptr) {
    playOnce(index);
  }
}

// The playing functions.

void playStandardSpeed(TzxPlayer& player, TzxBody body) {
  namespace s = fmt::standard;
  const std::uint8_t* p = body.data();
  // The span takes its length from the block's own field, so it relies on the table check for that
  // many bytes being there. The turbo and pure data blocks do the same.
  playRomBlock(player, std::span(p + s::data, u16At(p + s::length)), u16At(p + s::pause));
}

void playTurboSpeed(TzxPlayer& player, TzxBody body) {
  namespace t = fmt::turbo;
  const std::uint8_t* p = body.data();
  // Pilot, sync and data share one alternating level, so an odd pilot count changes the level at
  // which the sync pulses and the data begin.
  player.pulses(u16At(p + t::pilotPulse), u16At(p + t::pilotCount));
  player.pulse(u16At(p + t::firstSync));
  player.pulse(u16At(p + t::secondSync));
  playBits(player, std::span(p + t::data, u24At(p + t::length)), p[t::usedBits],
           u16At(p + t::zeroPulse), u16At(p + t::onePulse));
  player.pause(u16At(p + t::pause));
}

void playPureTone(TzxPlayer& player, TzxBody body) {
  // There is no pause here, so the level after the tone carries over into the next block.
  player.pulses(u16At(body.data() + fmt::tone::pulse), u16At(body.data() + fmt::tone::count));
}

void playPulseSequence(TzxPlayer& player, TzxBody body) {
  namespace s = fmt::sequence;
  // The count is a single byte, so a block holds at most 255 pulses.
  for (std::size_t index = 0; index < body[s::count]; ++index) {
    player.pulse(u16At(body.data() + s::pulses + fmt::u16Size * index));
  }
}

void playPureData(TzxPlayer& player, TzxBody body) {
  namespace d = fmt::pureData;
  const std::uint8_t* p = body.data();
  playBits(player, std::span(p + d::data, u24At(p + d::length)), p[d::usedBits],
           u16At(p + d::zeroPulse), u16At(p + d::onePulse));
  player.pause(u16At(p + d::pause));
}

void playDirectRecording(TzxPlayer& player, TzxBody body) {
  namespace d = fmt::direct;
  const std::uint8_t* p = body.data();
  const std::uint64_t period = u16At(p + d::samplePeriod);
  const std::size_t size = u24At(p + d::length);
  const std::uint8_t* data = p + d::data;
  if (size > 0) {
    // Two bytes with 4 bits used in the last give 1 * 8 + 4 = 12 samples.
    const std::uint64_t samples = (size - 1) * std::uint64_t{byteBits} + p[d::usedBits];
    // Taking the first sample as the level of the first run keeps the loop from closing a run of
    // length 0 at its start.
    bool runHigh = (data[0] & topBit) != 0;
    std::uint64_t run = 0;
    for (std::uint64_t sample = 0; sample < samples; ++sample) {
      player.step();
      // Shifts the wanted bit up to the top: sample 10 is in byte 1, shifted left by 2.
      const bool sampleHigh =
          ((static_cast<unsigned>(data[sample / byteBits]) << (sample % byteBits)) & topBit) != 0;
      if (sampleHigh != runHigh) {
        // With a period of 0 no stretch is passed on, but the level is still followed, since the
        // block leaves it behind.
        if (period > 0) {
          player.stretch(run * period, levelOf(runHigh));
        }
        runHigh = sampleHigh;
        run = 0;
      }
      ++run;
    }
    // A run is closed only by a change of level, so the last one has to be passed on after the
    // loop.
    if (period > 0) {
      player.stretch(run * period, levelOf(runHigh));
    }
    player.setLevel(levelOf(runHigh));
  }
  player.pause(u16At(p + d::pause));
}

void playCswRecording(TzxPlayer& player, TzxBody body) {
  CswPulseTiming timing(cswBlockSampleRate(body.data()), tStatesPerSecond);
  bool any = false;
  Level last = player.currentLevel();
  decodeCswBlock(body.data(), body.size(), [&](std::uint32_t samples) {
    const std::uint64_t duration = timing.next(samples);
    // Read before pulse, which inverts the level, so that last holds the level this pulse plays
    // at.
    last = player.currentLevel();
    any = true;
    player.pulse(duration);
  });
  if (any) {
    // Takes back the inversion after the last pulse. From a low start, three pulses play low,
    // high, low and would leave high; this restores low.
    player.setLevel(last);
  }
  player.pause(u16At(body.data() + fmt::csw::pause));
}

void playGeneralizedData(TzxPlayer& player, TzxBody body) {
  namespace g = fmt::generalized;
  const std::uint8_t* p = body.data();
  const GeneralizedLayout layout = generalizedLayout(p);
  // Each symbol takes its flags and then one 16-bit length per slot, used or not, so this is the
  // distance between neighbouring definitions.
  const std::size_t pilotSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.pilotSlots;
  const std::size_t dataSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.dataSlots;
  for (std::uint64_t entry = 0; entry < layout.pilotEntries; ++entry) {
    const std::uint8_t* prle = p + layout.pilotStream + g::prleSize * entry;
    // The first byte of an entry is the number of the symbol, and the value behind it says how
    // often to play it.
    playSymbol(player, p + layout.pilotTable + pilotSymbolSize * prle[0], layout.pilotSlots,
               u16At(prle + g::prleRepetitions));
  }
  if (layout.bitsPerSymbol == 0) {
    // An alphabet of one symbol: every data symbol is symbol 0.
    if (layout.dataSymbols > 0) {
      // Passing the total as the count lets a silent symbol finish in one pass.
      playSymbol(player, p + layout.dataTable, layout.dataSlots, layout.dataSymbols);
    }
  } else {
    for (std::uint64_t index = 0; index < layout.dataSymbols; ++index) {
      const std::size_t number = dataSymbolAt(p + layout.dataStream, layout.bitsPerSymbol, index);
      playSymbol(player, p + layout.dataTable + dataSymbolSize * number, layout.dataSlots, 1);
    }
  }
  player.pause(u16At(p + g::pause));
}

void playPause(TzxPlayer& player, TzxBody body) {
  const std::uint32_t ms = u16At(body.data() + fmt::pause::duration);
  if (ms == 0) {
    player.stop();
  } else {
    player.pause(ms);
  }
}

void playStop(TzxPlayer& player, TzxBody) { player.stop(); }

void playSetLevel(TzxPlayer& player, TzxBody body) {
  // Any value other than 0 means high.
  player.setLevel(body[fmt::extension::rest] != 0 ? Level::high : Level::low);
}

void playKansasCity(TzxPlayer& player, TzxBody body) {
  const KansasCityLayout layout = kansasCityLayout(body);
  // The pilot comes once; then each byte is framed by its own leading and trailing bits.
  player.pulses(layout.pilotPulse, layout.pilotCount);
  for (const std::uint8_t byte : layout.data) {
    for (unsigned bit = 0; bit < layout.leadingBits; ++bit) {
      playKansasCityBit(player, layout, layout.leadingOne);
    }
    for (unsigned bit = 0; bit < byteBits; ++bit) {
      // Bit 0 of the loop is shifted by 7 when the most significant bit goes first, and by 0
      // otherwise.
      const unsigned shift = layout.mostSignificantFirst ? byteBits - 1 - bit : bit;
      playKansasCityBit(player, layout, ((byte >> shift) & 1U) != 0);
    }
    for (unsigned bit = 0; bit < layout.trailingBits; ++bit) {
      playKansasCityBit(player, layout, layout.trailingOne);
    }
  }
  player.pause(layout.pauseMs);
}

// How long the blocks play.

std::uint64_t pauseTicksOf(std::uint64_t ms) { return ms * tStatesPerMs; }

std::uint64_t standardSpeedTicks(TzxBody body) {
  namespace s = fmt::standard;
  namespace rom = rom_encoding;
  const std::uint8_t* p = body.data();
  const std::span data(p + s::data, u16At(p + s::length));
  // The first data byte decides the number of pilot pulses, so the data must not be empty. All
  // bits of the last byte count.
  return rom::pilotPulse * romPilotPulses(data.front()) + rom::firstSyncPulse +
         rom::secondSyncPulse +
         bitsTicks(data, rom::bitsPerByte, rom::zeroBitPulse, rom::oneBitPulse) +
         pauseTicksOf(u16At(p + s::pause));
}

std::uint64_t turboSpeedTicks(TzxBody body) {
  namespace t = fmt::turbo;
  const std::uint8_t* p = body.data();
  // Widening comes first because 65535 * 65535 = 4294836225 does not fit a signed 32-bit number.
  return std::uint64_t{u16At(p + t::pilotPulse)} * u16At(p + t::pilotCount) +
         u16At(p + t::firstSync) + u16At(p + t::secondSync) +
         bitsTicks(std::span(p + t::data, u24At(p + t::length)), p[t::usedBits],
                   u16At(p + t::zeroPulse), u16At(p + t::onePulse)) +
         pauseTicksOf(u16At(p + t::pause));
}

std::uint64_t pureToneTicks(TzxBody body) {
  return std::uint64_t{u16At(body.data() + fmt::tone::pulse)} *
         u16At(body.data() + fmt::tone::count);
}

std::uint64_t pulseSequenceTicks(TzxBody body) {
  namespace s = fmt::sequence;
  std::uint64_t ticks = 0;
  for (std::size_t index = 0; index < body[s::count]; ++index) {
    ticks += u16At(body.data() + s::pulses + fmt::u16Size * index);
  }
  return ticks;
}

std::uint64_t pureDataTicks(TzxBody body) {
  namespace d = fmt::pureData;
  const std::uint8_t* p = body.data();
  return bitsTicks(std::span(p + d::data, u24At(p + d::length)), p[d::usedBits],
                   u16At(p + d::zeroPulse), u16At(p + d::onePulse)) +
         pauseTicksOf(u16At(p + d::pause));
}

std::uint64_t directRecordingTicks(TzxBody body) {
  namespace d = fmt::direct;
  const std::uint8_t* p = body.data();
  const std::uint64_t size = u24At(p + d::length);
  // The size is unsigned, so an empty recording needs its own case to keep size - 1 from wrapping.
  const std::uint64_t samples = size == 0 ? 0 : (size - 1) * byteBits + p[d::usedBits];
  // Joining equal samples into runs does not change their total time, so counting samples is
  // enough.
  return samples * u16At(p + d::samplePeriod) + pauseTicksOf(u16At(p + d::pause));
}

std::uint64_t cswRecordingTicks(TzxBody body) {
  // Uses a timing of its own and feeds it the same pulses in the same order as playCswRecording,
  // so both get the same durations.
  CswPulseTiming timing(cswBlockSampleRate(body.data()), tStatesPerSecond);
  std::uint64_t ticks = 0;
  decodeCswBlock(body.data(), body.size(),
                 [&](std::uint32_t samples) { ticks = plus(ticks, timing.next(samples)); });
  return plus(ticks, pauseTicksOf(u16At(body.data() + fmt::csw::pause)));
}

std::uint64_t generalizedDataTicks(TzxBody body) {
  namespace g = fmt::generalized;
  const std::uint8_t* p = body.data();
  const GeneralizedLayout layout = generalizedLayout(p);
  const std::size_t pilotSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.pilotSlots;
  const std::size_t dataSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.dataSlots;
  // The pause is added first because the function returns from several places below.
  std::uint64_t ticks = pauseTicksOf(u16At(p + g::pause));
  for (std::uint64_t entry = 0; entry < layout.pilotEntries; ++entry) {
    const std::uint8_t* prle = p + layout.pilotStream + g::prleSize * entry;
    ticks = plus(ticks, times(u16At(prle + g::prleRepetitions),
                              symbolTicks(p + layout.pilotTable + pilotSymbolSize * prle[0],
                                          layout.pilotSlots)));
  }
  if (layout.dataSymbols == 0) {
    return ticks;
  }
  if (layout.bitsPerSymbol == 0) {
    return plus(ticks,
                times(layout.dataSymbols, symbolTicks(p + layout.dataTable, layout.dataSlots)));
  }
  // The length of each symbol is worked out once, so that the loop over the data only looks it up.
  // Every number read from the data must be below dataAlphabet.
  std::vector<std::uint64_t> symbols(layout.dataAlphabet);
  for (std::size_t symbol = 0; symbol < symbols.size(); ++symbol) {
    symbols[symbol] = symbolTicks(p + layout.dataTable + dataSymbolSize * symbol, layout.dataSlots);
  }
  for (std::uint64_t index = 0; index < layout.dataSymbols; ++index) {
    ticks = plus(ticks, symbols[dataSymbolAt(p + layout.dataStream, layout.bitsPerSymbol, index)]);
  }
  return ticks;
}

std::uint64_t pauseTicks(TzxBody body) {
  const std::uint64_t ms = u16At(body.data() + fmt::pause::duration);
  // A duration of 0 counts as a stop, the same choice playPause makes.
  return ms == 0 ? stopTicks(body) : pauseTicksOf(ms);
}

// A stop yields an event of 0 T but is counted here with the time it is drawn with.
std::uint64_t stopTicks(TzxBody) { return pauseTicksOf(stopPauseMs); }

std::uint64_t kansasCityTicks(TzxBody body) {
  const KansasCityLayout layout = kansasCityLayout(body);
  const std::uint64_t zeroBit = std::uint64_t{layout.zeroPulse} * layout.zeroPulses;
  const std::uint64_t oneBit = std::uint64_t{layout.onePulse} * layout.onePulses;
  const std::uint64_t bytes = layout.data.size();
  std::uint64_t ones = 0;
  for (const std::uint8_t byte : layout.data) {
    ones += static_cast<unsigned>(std::popcount(byte));
  }
  // The framing bits are the same for every byte, so their time is worked out once and multiplied
  // by the number of bytes.
  const std::uint64_t framing = (layout.leadingOne ? oneBit : zeroBit) * layout.leadingBits +
                                (layout.trailingOne ? oneBit : zeroBit) * layout.trailingBits;
  // The order of the bits does not affect the sum. The bytes 0xF0 and 0x01 have 5 ones, which
  // leaves 2 * 8 - 5 = 11 zeros.
  return std::uint64_t{layout.pilotPulse} * layout.pilotCount + bytes * framing + ones * oneBit +
         (bytes * byteBits - ones) * zeroBit + pauseTicksOf(layout.pauseMs);
}

} // namespace Tape_ns
