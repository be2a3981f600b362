/*
 * Runs tape2pulses on a tape and reduces its output and a reader's events to forms that can be
 * compared. tapeToPulses writes the tape to a temporary folder, runs the tool through the shell
 * and parses its text, while stretchesOf brings events to the same merged form through the shared
 * addStretch. For tapes whose stretches differ by design, readerEdges and toolEdges give sets of
 * edge times instead, in T-states from the start of the tape.
 */
#include "tests/support/Tape_to_pulses.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Test_support.h"

namespace test_support {

namespace {

using Tape_ns::Level;

// T-states of one millisecond: the shortest pause.
constexpr std::uint64_t oneMs = 3500;

// Appends a stretch, joining it to the last one when the level is the same.
void addStretch(std::vector<LevelStretch>& stretches, std::uint64_t duration, int level) {
  if (duration == 0) {
    return;
  }
  if (!stretches.empty() && stretches.back().second == level) {
    stretches.back().first += duration;
  } else {
    stretches.emplace_back(duration, level);
  }
}

// Whether the stretch ending at time is a pause (1 ms or longer).
bool endsPause(const std::vector<LevelStretch>& stretches, std::uint64_t time) {
  // Stretches have no zero lengths after addStretch, so at most one of them ends at time.
  std::uint64_t at = 0;
  for (const auto& stretch : stretches) {
    at += stretch.first;
    if (at == time) {
      return stretch.first >= oneMs;
    }
  }
  return false;
}

} // namespace

bool tapeToPulsesInstalled() { return std::system("command -v tape2pulses >/dev/null 2>&1") == 0; }

std::vector<LevelStretch> tapeToPulses(const Bytes& tape, std::string_view extension) {
  TempDir dir;
  const std::string in = dir.write("tape" + std::string(extension), tape);
  const std::string out = dir.file("pulses.txt");
  const std::string command = "tape2pulses '" + in + "' '" + out + "' >/dev/null 2>&1";
  // A failed run is recorded without leaving the function, which has a value to return.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream text(out);
  std::vector<LevelStretch> stretches;
  std::uint64_t duration = 0;
  char colon = 0;
  int level = 0;
  while (text >> duration >> colon >> level) {
    addStretch(stretches, duration, level);
  }
  return stretches;
}

std::vector<LevelStretch> stretchesOf(const std::vector<Tape_ns::TapeEvent>& events) {
  std::vector<LevelStretch> stretches;
  for (const Tape_ns::TapeEvent& event : events) {
    addStretch(stretches, event.duration, event.level == Level::high ? 1 : 0);
  }
  return stretches;
}

std::set<std::uint64_t> readerEdges(const std::vector<Tape_ns::TapeEvent>& events) {
  std::set<std::uint64_t> edges;
  std::uint64_t time = 0;
  std::optional<Level> previous;
  std::uint64_t previousDuration = 0;
  for (const Tape_ns::TapeEvent& event : events) {
    if (event.duration == 0) {
      continue;
    }
    if (previous && *previous != event.level) {
      // The first millisecond of a pause ends where the pause starts.
      const bool pauseStart = *previous == Level::high && previousDuration == oneMs;
      // A high 855 ending at 10000, a high 3500 and then a low change level at 13500; the edge is
      // put at 10000, where the pause began.
      edges.insert(pauseStart ? time - oneMs : time);
    }
    previous = event.level;
    previousDuration = event.duration;
    time += event.duration;
  }
  return edges;
}

std::set<std::uint64_t> toolEdges(const std::vector<LevelStretch>& stretches) {
  std::set<std::uint64_t> edges;
  std::uint64_t time = 0;
  for (const auto& stretch : stretches) {
    // Stretches of 2168, 5000 and 667 give an edge at 2168, none at 7168 because 5000 is a pause,
    // and the closing one at 7835.
    if (time > 0 && edges.count(time) == 0 && !endsPause(stretches, time)) {
      edges.insert(time);
    }
    time += stretch.first;
  }
  if (!stretches.empty() && stretches.back().first < oneMs) {
    edges.insert(time);
  }
  return edges;
}

} // namespace test_support
