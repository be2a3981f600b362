// The deck window playing into a real sound server: ctest runs this program
// beside a private PulseAudio whose null sink's monitor is recorded
// (tests/support/with_sound_server.sh), at 44100 Hz in mono and in stereo,
// and pointed at a server that is not there. The Linux build plays through
// libpulse, the Windows build through waveOut under Wine, whose driver
// reaches the same server. The window's own timer feeds the output; the
// test waits for what the window shows and for the recording, which is
// compared with the WAV file the converter writes.

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Deck_tape.h"
#include "tests/support/Deck_window_fixture.h"
#include "tests/support/Sink_recording.h"
#include "tests/support/Wine.h"

namespace {

using test_support::Stream;

// The pilot of each block of the quick tape: a few hundredths of a second.
constexpr std::uint16_t quickPilot = 400;
// The silence after the sound that shows the sink has gone on without it.
constexpr std::size_t silenceFrames = 4410;
// The longest a sound output may take to say it is not there.
constexpr auto openLimit = std::chrono::seconds(5);

// The frames a stream of mono samples is on an output of channels: in
// stereo, each sample beside its inverse.
Stream onChannels(const Stream& mono, std::size_t channels) {
  if (channels == 1) {
    return mono;
  }
  Stream both;
  for (const std::int16_t sample : mono) {
    both.push_back(sample);
    both.push_back(sample == std::numeric_limits<std::int16_t>::min()
                       ? static_cast<std::int16_t>(std::numeric_limits<std::int8_t>::max() * 256)
                       : static_cast<std::int16_t>(-sample));
  }
  return both;
}

using DeckWindowSoundTest = test_support::DeckWindowFixture;

// Play to the tape's stop, the stop told, Play to its end: what the sink
// got is the WAV file's sound, without the stop's pause, sample for sample.
TEST_F(DeckWindowSoundTest, TheWindowPlaysTheTapeIntoTheMachine) {
  const auto sink = test_support::privateSink();
  if (!sink) {
    GTEST_SKIP() << "runs beside a private sound server: ctest starts one with "
                    "tests/support/with_sound_server.sh";
  }
  SKIP_UNDER_WINE_WITHOUT_DISPLAY("Wine's waveOut");
  test_support::TzxTurbo quick;
  quick.pilotCount = quickPilot;
  const std::string tape = dir.write("quick.tzx", test_support::tapeWithAStop(quick));
  const Playback_ns::DeckTape blocks = blocksOf(tape);
  const Stream wav = converted(tape);
  test_support::SinkRecording recording(*sink);
  playInDeck(tape);
  if (!dialogs.boxes.empty() && test_support::runsUnderWine() &&
      !test_support::wineHasPulseDriver()) {
    GTEST_SKIP() << "Wine has no driver for a PulseAudio server (winepulse.drv), so its "
                    "waveOut cannot reach the private one: "
                 << dialogs.boxes[0].text;
  }
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
  ASSERT_NE(deck(), nullptr);
  if (sink->channels == 2) {
    probe::click(deck()->stereoCheckBox);
  }

  probe::click(deck()->playButton);
  ASSERT_TRUE(probe::waitUntil([] { return !probe::text(deck()->messageLabel).empty(); }));
  EXPECT_EQ(probe::text(deck()->messageLabel),
            "The tape stops here, after block 3: press Play when the program asks for the tape");
  const std::uint64_t stopAt = blocks.stops[0].at;
  Stream expected = part(wav, 0, stopAt);
  const auto heard = [&](const Stream& mono) {
    const Stream sound = test_support::soundOf(onChannels(mono, sink->channels), sink->channels);
    EXPECT_TRUE(recording.waitForSoundThenSilence(sound.size() / sink->channels, silenceFrames));
    EXPECT_EQ(test_support::soundOf(recording.samples(), sink->channels), sound);
  };
  heard(expected);

  probe::click(deck()->playButton);
  ASSERT_TRUE(probe::waitUntil(
      [] { return probe::text(deck()->messageLabel) == "The tape has played to its end"; }));
  const Stream rest = part(wav, blocks.blocks[3].start, wav.size());
  expected.insert(expected.end(), rest.begin(), rest.end());
  heard(expected);
}

// Pointed at a server that is not there, the deck opens no window and one
// box says why, with the system's reason, within five seconds.
TEST_F(DeckWindowSoundTest, WithoutASoundServerOneBoxTellsTheReason) {
  if (!test_support::runsWithoutSoundServer()) {
    GTEST_SKIP() << "runs pointed at a sound server that is not there: ctest runs it under "
                    "tests/support/with_sound_server.sh none";
  }
  SKIP_UNDER_WINE_WITHOUT_DISPLAY("Wine's waveOut");
  const std::string tape = dir.write("stop.tzx", test_support::tapeWithAStop());
  const auto started = std::chrono::steady_clock::now();
  playInDeck(tape);
  EXPECT_LT(std::chrono::steady_clock::now() - started, openLimit);
  ASSERT_EQ(dialogs.boxes.size(), 1U);
  EXPECT_EQ(dialogs.boxes[0].kind, toolkit::MessageBoxKind::error);
  EXPECT_EQ(dialogs.boxes[0].file, tape);
#ifdef _WIN32
  // Wine finds no device without the server; its text is the system's.
  const std::string& text = dialogs.boxes[0].text;
  EXPECT_EQ(text.rfind("No sound output.\n", 0), 0U) << text;
  EXPECT_GT(text.size(), std::string("No sound output.\n.").size()) << text;
#else
  EXPECT_EQ(dialogs.boxes[0].text, "No sound output.\nConnection refused.");
#endif
  EXPECT_TRUE(deck() == nullptr || !probe::visible(deck()));
}

} // namespace
