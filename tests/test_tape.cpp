// The rule from T-states to samples, the pulse list it builds, and the
// level model every tape reader plays through: pauses, stops, the tape's end.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tape/Rom_block.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"
#include "tape/Tape_pulses.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Test_support.h"
#include "tests/support/Tzx_builder.h"

namespace {

using Tape_ns::Level;
using Tape_ns::PulseRenderer;
using Tape_ns::TapeEvent;
using Tape_ns::TapePlayer;
using test_support::TapeRecorder;
using Pulses = std::vector<std::uint32_t>;
using Lines = std::vector<std::string>;

constexpr std::uint64_t tPerSecond = 3500000;
constexpr std::uint64_t noLimit = ~std::uint64_t{0};
constexpr std::uint32_t cdRate = 44100;

// The rates the rule is measured at.
const std::vector<std::uint32_t> measuredRates{22050, 44100, 48000, 96000};

// Renders stretches of T at the levels given, at rate.
PulseRenderer render(const std::vector<TapeEvent>& events, std::uint32_t rate = cdRate) {
  PulseRenderer renderer(rate, noLimit);
  for (const TapeEvent& tapeEvent : events) {
    renderer.event(tapeEvent);
  }
  renderer.finish();
  return renderer;
}

TapeEvent low(std::uint64_t t) { return TapeEvent{t, Level::low}; }
TapeEvent high(std::uint64_t t) { return TapeEvent{t, Level::high}; }
TapeEvent toggle(std::uint64_t t) { return TapeEvent{t, Level::toggle}; }

// A tape of about 9 s: a header block and a data block of 2 KB with the
// ROM's timings and their pauses, as the TAP reader plays it.
std::vector<std::uint64_t> nineSecondTapeTimes() {
  struct Times : Tape_ns::TapeEventSink {
    std::vector<std::uint64_t> pulses;
    bool lastHigh = false;
    void event(const TapeEvent& tapeEvent) override {
      const bool isHigh = tapeEvent.level == Level::high;
      if (!pulses.empty() && isHigh == lastHigh) {
        pulses.back() += tapeEvent.duration;
      } else if (tapeEvent.duration > 0) {
        pulses.push_back(tapeEvent.duration);
        lastHigh = isHigh;
      }
    }
  } times;
  TapePlayer player(times);
  std::vector<std::uint8_t> data(2048);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  const auto header = test_support::romHeaderBytes(3, "tape", 2048, 0, 32768);
  Tape_ns::playRomBlock(player, header, 1000);
  Tape_ns::playRomBlock(player, test_support::romBlockBytes(0xFF, data), 1000);
  player.endTape();
  return times.pulses;
}

// Every edge the rule places lies on the sample nearest its exact time
// (half a sample at most), for a tape whose pulses are not whole samples.
TEST(TapeRule, EveryEdgeIsTheNearestSampleOfItsExactTime) {
  const std::vector<std::uint64_t> times = nineSecondTapeTimes();
  std::uint64_t tapeT = 0;
  for (const std::uint64_t t : times) {
    tapeT += t;
  }
  ASSERT_GT(tapeT, 8 * tPerSecond);
  for (const std::uint32_t rate : measuredRates) {
    SCOPED_TRACE(rate);
    std::vector<TapeEvent> events;
    bool isHigh = false;
    for (const std::uint64_t t : times) {
      events.push_back(TapeEvent{t, isHigh ? Level::high : Level::low});
      isHigh = !isHigh;
    }
    const PulseRenderer renderer = render(events, rate);
    // At these rates no pulse of the tape comes to 0 samples, so edge k
    // of the pulses is edge k of the tape.
    ASSERT_EQ(renderer.pulses().size(), times.size());
    std::uint64_t edge = 0;
    std::uint64_t exactT = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
      edge += renderer.pulses()[k];
      exactT += times[k];
      // |edge - exactT * rate / 3.5 MHz| <= 1/2, in whole numbers; a tie
      // goes to the later sample.
      const auto scaledEdge = static_cast<std::int64_t>(edge * tPerSecond);
      const auto scaledTime = static_cast<std::int64_t>(exactT * rate);
      ASSERT_LE(2 * (scaledEdge - scaledTime), static_cast<std::int64_t>(tPerSecond)) << k;
      ASSERT_GT(2 * (scaledEdge - scaledTime), -static_cast<std::int64_t>(tPerSecond)) << k;
    }
    EXPECT_EQ(renderer.samples(), Tape_ns::edgeSample(tapeT, tPerSecond, rate));
  }
}

TEST(TapeRule, EdgeSamplesRoundHalfUpAndStayExactForHugeTimes) {
  struct Row {
    std::uint64_t time;
    std::uint64_t clock;
    std::uint64_t rate;
    std::uint64_t sample;
  };
  const std::vector<Row> rows{
      {0, tPerSecond, cdRate, 0},
      {2168, tPerSecond, cdRate, 27}, // 27.32
      {855, tPerSecond, cdRate, 11},  // 10.77
      {3500, tPerSecond, cdRate, 44}, // 44.1
      {tPerSecond, tPerSecond, cdRate, 44100},
      {875000, tPerSecond, 2, 1}, // exactly 0.5: the later sample
      {874999, tPerSecond, 2, 0},
      {3, 2, 1, 2}, // 1.5 up
      {~std::uint64_t{0}, tPerSecond, 192000, 1011935674900638260},
      {~std::uint64_t{0}, 1, 2, ~std::uint64_t{0}}, // saturates
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.time) + " at " + std::to_string(row.rate));
    EXPECT_EQ(Tape_ns::edgeSample(row.time, row.clock, row.rate), row.sample);
  }
}

TEST(TapeRule, RunsMergeAndPulsesOfNoSamplesVanish) {
  struct Row {
    const char* name;
    std::vector<TapeEvent> events;
    Pulses pulses;
    bool startsHigh;
  };
  const std::vector<Row> rows{
      {"alternating pulses", {low(3500), high(7000), low(3500)}, {44, 88, 44}, false},
      {"a first high pulse starts high", {high(3500), low(3500)}, {44, 44}, true},
      {"equal levels merge", {low(1750), low(1750), high(3500)}, {44, 44}, false},
      {"stretches of no time vanish", {low(3500), high(0), low(3500), high(3500)}, {88, 44}, false},
      {"toggles alternate from a low line", {toggle(3500), toggle(3500)}, {44, 44}, true},
      {"a toggle after a stated level", {high(0), toggle(3500), toggle(3500)}, {44, 44}, false},
      // 10 T is 0.126 samples: its edges fall on one sample, so it vanishes
      // and the pulses either side join.
      {"a pulse of no samples joins its neighbours", {low(3500), high(10), low(3500)}, {88}, false},
      {"a first pulse of no samples", {low(10), high(3490), low(3500)}, {44, 44}, true},
      {"nothing", {}, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PulseRenderer renderer = render(row.events);
    EXPECT_EQ(renderer.pulses(), row.pulses);
    EXPECT_EQ(renderer.startsHigh(), row.startsHigh);
  }
}

TEST(TapeRule, AStopIsDrawnAsTwoSecondsOfPause) {
  // After a low pulse the pause begins with 1 ms high; after a high one it
  // is low throughout, and joins a low stretch that follows.
  const TapeEvent stopHigh{0, Level::high, false, true};
  const TapeEvent stopLow{0, Level::low, false, true};
  EXPECT_EQ(render({low(3500), stopHigh, low(3500)}).pulses(), (Pulses{44, 44, 88200}));
  EXPECT_EQ(render({high(3500), stopLow, low(3500)}).pulses(), (Pulses{44, 88200 + 44}));
  const PulseRenderer renderer = render({low(3500), stopHigh});
  EXPECT_EQ(renderer.stops(), std::vector<std::uint64_t>{3500});
  EXPECT_EQ(renderer.time(), 3500 + 2 * tPerSecond);
}

TEST(TapeRule, ATapePastTheLimitIsTooLong) {
  PulseRenderer renderer(cdRate, 100);
  renderer.event(low(100 * tPerSecond / cdRate));
  renderer.event(high(tPerSecond));
  renderer.finish();
  EXPECT_TRUE(renderer.tooLong());
  EXPECT_EQ(renderer.pulses(), Pulses{100});

  PulseRenderer fits(cdRate, 100);
  fits.event(low(100 * tPerSecond / cdRate));
  fits.finish();
  EXPECT_FALSE(fits.tooLong());
}

TEST(TapeRule, ResampledRecordingsFollowTheSameRule) {
  // 4, 4, 2 samples at 44100 Hz are at 22050 Hz edges 2, 4, 5.
  const auto half = test_support::resamplePulses({4, 4, 2}, true, cdRate, cdRate / 2, noLimit);
  EXPECT_EQ(half.pulses, (Pulses{2, 2, 1}));
  EXPECT_TRUE(half.startsHigh);
  // A pulse of one sample at 48000 Hz falls to no samples at 8000 Hz.
  const auto low8k = test_support::resamplePulses({6, 1, 6, 12}, false, 48000, 8000, noLimit);
  EXPECT_EQ(low8k.pulses, (Pulses{2, 2}));
  EXPECT_FALSE(low8k.startsHigh);
  const auto same = test_support::resamplePulses({5, 7, 1}, false, cdRate, cdRate, noLimit);
  EXPECT_EQ(same.pulses, (Pulses{5, 7, 1}));
}

// A reader names its clock: the same rule places the edges on it, a stop's
// two seconds are two seconds of that clock, and a tape drawn at its own
// clock's rate keeps every pulse as it is. The stretches of a 4800 Hz
// clock, a 66-tick tape of 2400 and 1200 Hz cycles, at 44100 Hz: one tick is
// 9.1875 samples.
TEST(TapeRule, EachTapeIsDrawnOnTheClockItsReaderNames) {
  const std::vector<std::uint64_t> ticks{1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1,
                                         1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 21, 1};
  constexpr std::uint64_t clock = 4800;
  const auto drawn = [&](std::uint32_t rate) {
    PulseRenderer renderer(rate, noLimit);
    renderer.tapeClock(clock);
    bool isHigh = false;
    for (const std::uint64_t t : ticks) {
      renderer.event(isHigh ? high(t) : low(t));
      isHigh = !isHigh;
    }
    renderer.event(TapeEvent{0, Level::low, true, true});
    renderer.finish();
    return renderer;
  };
  const PulseRenderer atCdRate = drawn(cdRate);
  EXPECT_EQ(atCdRate.clock(), clock);
  EXPECT_EQ(atCdRate.rate(), cdRate);
  // The last pulse is high, so the stop's pause is 2 s of low of its own.
  EXPECT_EQ(atCdRate.pulses(),
            (Pulses{9, 9, 10, 9, 18, 19, 18, 18, 9, 10, 9, 9, 18, 19, 9, 9, 9, 10, 18, 18, 9, 10,
                    9, 9, 18, 19, 18, 19, 9, 9, 9, 9, 193, 9, 88200}));
  EXPECT_EQ(atCdRate.stops(), std::vector<std::uint64_t>{66});
  const PulseRenderer atItsOwnRate = drawn(PulseRenderer::atTheTapesClock);
  EXPECT_EQ(atItsOwnRate.rate(), clock);
  Pulses own(ticks.begin(), ticks.end());
  own.push_back(2 * clock);
  EXPECT_EQ(atItsOwnRate.pulses(), own);
}

// The stretches no loader times (a pause's, its first millisecond's, a
// block's tail, a stop's pause) make untimed pulses, and the renderer lists
// them: the report counts no edge lost at their ends.
TEST(TapeRenderer, ListsThePulsesNoLoaderTimes) {
  PulseRenderer renderer(PulseRenderer::atTheTapesClock, noLimit);
  TapePlayer player(renderer);
  player.pulse(100); // 0: low
  player.pause(1);   // 1: 1 ms high that finishes the edge
  player.pulse(50);  // 2: low
  player.tail(70);   // 3: high
  player.pulse(80);  // 4: low
  player.stop();     // 5: 1 ms high, 6: the rest of 2 s low
  player.pulse(60);  // joins 6
  player.pulse(40);  // 7: high
  player.endTape();  // 8: 1 ms low
  renderer.finish();
  EXPECT_EQ(renderer.pulses(), (Pulses{100, 3500, 50, 70, 80, 3500, 6996500 + 60, 40, 3500}));
  EXPECT_EQ(renderer.untimedPulses(), (std::vector<std::size_t>{1, 3, 5, 6, 8}));
}

TEST(TapeRenderer, KeepsWhereBlocksLieAndWhereTheTapeStops) {
  PulseRenderer renderer(cdRate, noLimit);
  Tape_ns::TapeBlock first;
  first.number = 1;
  renderer.blockStart(first);
  renderer.event(low(1000));
  renderer.event(TapeEvent{500, Level::high, true, true});
  Tape_ns::TapeBlock second;
  second.number = 2;
  renderer.blockStart(second);
  renderer.event(low(250));
  renderer.finish();
  ASSERT_EQ(renderer.blocks().size(), 2U);
  EXPECT_EQ(renderer.blocks()[0].start, 0U);
  EXPECT_EQ(renderer.blocks()[0].duration, 1500U);
  EXPECT_EQ(renderer.blocks()[0].stops, 1U);
  EXPECT_EQ(renderer.blocks()[1].start, 1500U);
  EXPECT_EQ(renderer.blocks()[1].duration, 250U);
  EXPECT_EQ(renderer.stops(), std::vector<std::uint64_t>{1500});
  EXPECT_EQ(renderer.time(), 1750U);
}

// What the player sends for a few calls, block 1 announced first.
template <class Play> Lines played(Play play) {
  TapeRecorder recorder;
  TapePlayer player(recorder);
  Tape_ns::TapeBlock block;
  block.number = 1;
  block.kind = "test";
  player.block(block);
  play(player);
  player.endTape();
  return recorder.lines();
}

TEST(TapePlayer, PausesStopsAndTheTapeEndFollowTheLevelModel) {
  struct Row {
    const char* name;
    void (*play)(TapePlayer&);
    Lines lines;
  };
  const std::vector<Row> rows{
      {"the first pulse is low; a pause after a low pulse begins with 1 ms high",
       [](TapePlayer& p) {
         p.pulse(100);
         p.pause(10);
       },
       {"[1 test @0]", "100 L", "3500 H", "31500 L end"}},
      {"a pause after a high pulse is low throughout",
       [](TapePlayer& p) {
         p.pulses(100, 2);
         p.pause(10);
       },
       {"[1 test @0]", "100x2 L", "35000 L end"}},
      {"a pause of 1 ms after a low pulse is 1 ms high",
       [](TapePlayer& p) {
         p.pulse(100);
         p.pause(1);
         p.pulse(200);
         p.pause(1);
       },
       {"[1 test @0]", "100 L", "3500 H", "200 L", "3500 H end"}},
      {"a pause of 0 is none, and the level stays",
       [](TapePlayer& p) {
         p.pulse(100);
         p.pause(0);
         p.pulse(200);
       },
       {"[1 test @0]", "100 L", "200 H", "3500 L end"}},
      {"the first pulse after a pause is low",
       [](TapePlayer& p) {
         p.pulse(100);
         p.pause(2);
         p.pulse(300);
       },
       // The pause's 1 ms high and 1 ms low make one run of the record.
       {"[1 test @0]", "100 L", "3500x2 H", "300 L", "3500 H end"}},
      {"a stop is an event of 0 T at the level its pause begins with",
       [](TapePlayer& p) {
         p.pulse(100);
         p.stop();
         p.pulse(200);
         p.stop();
       },
       {"[1 test @0]", "100 L", "0 H stop", "200 L", "0 H end stop"}},
      {"a tape not ending on a pause gets 1 ms of it",
       [](TapePlayer& p) { p.pulses(100, 2); },
       {"[1 test @0]", "100x2 L", "3500 L end"}},
      {"pulses of 0 T only invert the level",
       [](TapePlayer& p) {
         p.pulses(0, 3);
         p.pulse(100);
         p.pulses(0, 2);
         p.pulse(100);
       },
       {"[1 test @0]", "100x2 H", "3500 H end"}},
      {"a stated level sets the next pulse",
       [](TapePlayer& p) {
         p.setLevel(Level::high);
         p.pulse(100);
         p.stretch(200, Level::high);
         p.statedPause(700, Level::high);
       },
       {"[1 test @0]", "100 H", "200 H", "700 H end"}},
      {"a tape that plays nothing gets nothing", [](TapePlayer&) {}, {"[1 test @0]"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(played(row.play), row.lines);
  }
}

TEST(TapePlace, NamesFormatBlockKindAndOffset) {
  EXPECT_EQ(Tape_ns::blockPlace("TZX", 7, "0x13", 0x1F4), "TZX block 7 (0x13) at offset 0x1F4");
  EXPECT_EQ(Tape_ns::blockPlace("TAP", 1, "", 0), "TAP block 1 at offset 0x0");
  EXPECT_EQ(Tape_ns::hexNumber(0xABCDEF0123ULL), "0xABCDEF0123");
}

} // namespace
