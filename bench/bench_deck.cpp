// The tape deck's costs on a long tape, on the sound server the environment
// names (the user's own, or a private one:
// tests/support/with_sound_server.sh 44100 1 build/release/bench/bench_deck):
//   - the memory of loading the tape and of playing it, beside its pulse
//     list and beside what its samples would take;
//   - from Play to the first sample at the sink, and from a resume, as a
//     recorder of the sink's monitor hears it, the deck pumped as the
//     command line pumps it;
//   - the processor time of playing, in this process and in the real
//     sinuvane-cli --play on a terminal of its own (keys and status line).
//
//   bench_deck [MINUTES [RUNS]]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/Conversion_timing.h"
#include "bench/Monitor_recorder.h"
#include "bench/Rom_tape.h"
#include "cli/Deck_play.h"
#include "conversion/Mainprogram.h"
#include "playback/Sound_output.h"
#include "playback/Tape_deck.h"
#include "playback/Tape_samples.h"
#include "tests/support/Test_plumbing.h"

namespace {

using Clock = RecorderClock;
using Playback_ns::DeckEvent;

constexpr std::uint64_t defaultMinutes = 60;
constexpr int defaultRuns = 10;
constexpr std::uint64_t secondsPerMinute = 60;
// The command line pumps the deck this often.
constexpr auto pumpInterval = deckPumpInterval;
// How long the processor time is measured over.
constexpr auto playingTime = std::chrono::seconds(5);
// Silence before a start is timed, so that the sound heard comes after it.
constexpr auto settle = std::chrono::milliseconds(200);
constexpr double bytesPerMiB = 1024.0 * 1024.0;
constexpr double bytesPerKiB = 1024.0;
// The nanoseconds of a second, the unit of the scheduler's account.
constexpr double nanosecondsPerSecond = 1e9;

// MiB of bytes.
double mebibytes(std::uint64_t bytes) { return static_cast<double>(bytes) / bytesPerMiB; }

// Pumps the deck as the command line does until the recorder hears sound;
// the milliseconds from start, or nothing when none came.
std::optional<double> pumpUntilHeard(Playback_ns::TapeDeck& deck, MonitorRecorder& recorder,
                                     Clock::time_point start) {
  const Clock::time_point deadline = Clock::now() + recorderPatience;
  std::optional<Clock::time_point> heard;
  while (Clock::now() < deadline) {
    deck.pump();
    heard = recorder.heardSince();
    if (heard) {
      return millisecondsBetween(start, *heard);
    }
    std::this_thread::sleep_for(pumpInterval);
  }
  return std::nullopt;
}

// The processor time a process's threads have had, in seconds, as the
// scheduler counts it (/proc/PID/task/*/schedstat); nothing when unknown.
std::optional<double> processorSecondsOf(pid_t process) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    double nanoseconds = 0;
    if (!(stat >> nanoseconds)) {
      return std::nullopt;
    }
    total += nanoseconds / nanosecondsPerSecond;
  }
  return error ? std::nullopt : std::optional(total);
}

// The peak resident memory of a process (VmHWM), in bytes; 0 when unknown.
std::uint64_t peakResidentOf(pid_t process) {
  constexpr std::uint64_t bytesPerKiBInt = 1024;
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      std::uint64_t kib = 0;
      status >> kib;
      return kib * bytesPerKiBInt;
    }
  }
  return 0;
}

// Reads what the terminal shows, so that the program never waits for room
// on it, for at most wait.
void drainTerminal(int terminal, std::chrono::milliseconds wait) {
  const Clock::time_point end = Clock::now() + wait;
  char bytes[4096];
  while (Clock::now() < end) {
    pollfd input{terminal, POLLIN, 0};
    if (poll(&input, 1, 1) > 0 && read(terminal, bytes, sizeof(bytes)) <= 0) {
      return;
    }
  }
}

// The real sinuvane-cli --play of tape on a pseudo-terminal of its own: how
// soon it is heard after it starts (the tape's load included), its
// processor time while it plays, its peak memory, and its end at q.
bool measureCommandLine(const std::string& tape, MonitorRecorder& recorder,
                        std::uint64_t pulseListBytes) {
  int terminal = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  recorder.arm();
  const Clock::time_point start = Clock::now();
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    execl(SINUVANE_CLI_PATH, SINUVANE_CLI_PATH, "--play", tape.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) {
    std::fprintf(stderr, "bench_deck: no pseudo-terminal\n");
    return false;
  }
  std::optional<Clock::time_point> heard;
  const Clock::time_point deadline = Clock::now() + recorderPatience;
  while (!heard && Clock::now() < deadline) {
    drainTerminal(terminal, std::chrono::milliseconds(1));
    heard = recorder.heardSince();
  }
  if (!heard) {
    std::fprintf(stderr, "bench_deck: sinuvane-cli was not heard\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(terminal);
    return false;
  }
  const std::optional<double> before = processorSecondsOf(child);
  const Clock::time_point measured = Clock::now();
  drainTerminal(terminal, std::chrono::duration_cast<std::chrono::milliseconds>(playingTime));
  const std::optional<double> after = processorSecondsOf(child);
  const double wall = std::chrono::duration<double>(Clock::now() - measured).count();
  const std::uint64_t peak = peakResidentOf(child);
  const char quit = 'q';
  const bool typed = write(terminal, &quit, 1) == 1;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    drainTerminal(terminal, std::chrono::milliseconds(10));
  }
  close(terminal);
  std::printf("sinuvane-cli --play: first sample heard %.1f ms after the start (the load "
              "included)\n",
              millisecondsBetween(start, *heard));
  if (before && after) {
    std::printf("sinuvane-cli --play: %.2f%% of one core while playing %.1f s (goal under "
                "%.0f%%)\n",
                100.0 * (*after - *before) / wall, wall, cpuGoalPercent);
  }
  std::printf("sinuvane-cli --play: peak resident %.1f MiB, the pulse list %.1f MiB; q %s, "
              "exit status %d\n",
              mebibytes(peak), mebibytes(pulseListBytes), typed ? "typed" : "not typed",
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const std::uint64_t minutes =
      argc > 1 ? std::max<std::uint64_t>(1, std::strtoull(argv[1], nullptr, 10)) : defaultMinutes;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRuns;
  const std::filesystem::path folder = benchmarkFolder();
  const std::string tape = (folder / "long.tzx").string();
  const test_support::Bytes file = romTapeTzx(minutes * secondsPerMinute);
  if (!test_support::writeFile(tape, file)) {
    std::fprintf(stderr, "bench_deck: cannot write %s\n", tape.c_str());
    return 1;
  }

  // The load, and the memory it takes.
  test_support::resetPeakResident();
  const std::uint64_t residentBefore = test_support::residentBytes();
  MainProgram_ns::loadPulses(tape);
  const std::uint64_t loadPeak = test_support::peakResidentBytes();
  const MainProgram_ns::dataType& pulses = MainProgram_ns::loadedPulses();
  const std::uint64_t pulseListBytes = pulses.capacity() * sizeof(std::uint32_t);
  const MainProgram_ns::Rendering rendering{MainProgram_ns::loadedSampleRate(), true};
  Playback_ns::DeckTape deckTape =
      Playback_ns::deckTapeOf(MainProgram_ns::lastLoad(), pulses, rendering);
  const std::uint64_t length = deckTape.length;
  const std::uint32_t rate = deckTape.rate;
  std::printf("tape: %llu:%02llu at %u Hz, %zu blocks, %zu pulses, %llu samples; TZX %.1f KiB\n",
              static_cast<unsigned long long>(length / rate / secondsPerMinute),
              static_cast<unsigned long long>(length / rate % secondsPerMinute), rate,
              deckTape.blocks.size(), pulses.size(), static_cast<unsigned long long>(length),
              static_cast<double>(file.size()) / bytesPerKiB);
  std::printf("load: peak resident %.1f MiB above the start; the pulse list %.1f MiB, the "
              "samples would be %.1f MiB\n",
              mebibytes(loadPeak > residentBefore ? loadPeak - residentBefore : 0),
              mebibytes(pulseListBytes), mebibytes(length));

  Playback_ns::TapeSamples samples(pulses, MainProgram_ns::lastLoad().startsHigh, rendering);
  const auto output = Playback_ns::openSoundOutput({rate, 1});
  Playback_ns::TapeDeck deck(std::move(deckTape), samples, *output, true);
  // The recorder goes before the processor time is measured: it takes 1000
  // fragments a second.
  auto recording = std::make_unique<MonitorRecorder>(rate);
  MonitorRecorder& recorder = *recording;
  if (!recorder.records()) {
    std::fprintf(stderr, "bench_deck: cannot record the default sink's monitor\n");
    return 1;
  }
  // Play from a block, then pause and play on, as the keys do.
  const std::size_t block = std::min<std::size_t>(1, deck.tape().blocks.size() - 1);
  std::vector<double> afterPlay;
  std::vector<double> afterResume;
  for (int run = 0; run < runs; ++run) {
    deck.stop();
    std::this_thread::sleep_for(settle);
    recorder.arm();
    const Clock::time_point played = Clock::now();
    deck.playFrom(block);
    const std::optional<double> heard = pumpUntilHeard(deck, recorder, played);
    // Into the pilot, then paused with the stream full.
    for (int pump = 0; pump < 20; ++pump) {
      deck.pump();
      std::this_thread::sleep_for(pumpInterval);
    }
    deck.pause();
    std::this_thread::sleep_for(settle);
    recorder.arm();
    const Clock::time_point resumed = Clock::now();
    deck.play();
    const std::optional<double> heardAgain = pumpUntilHeard(deck, recorder, resumed);
    if (!heard || !heardAgain) {
      std::fprintf(stderr, "bench_deck: the recorder heard nothing\n");
      return 1;
    }
    afterPlay.push_back(*heard);
    afterResume.push_back(*heardAgain);
  }
  deck.stop();
  std::this_thread::sleep_for(settle);
  reportTimes("deck: Play to the first sample heard", afterPlay);
  reportTimes("deck: resume to the next sample heard", afterResume);

  if (!measureCommandLine(tape, recorder, pulseListBytes)) {
    return 1;
  }
  recording.reset();

  // Playing in this process as the command line plays, a pump every 10 ms.
  test_support::resetPeakResident();
  const std::uint64_t residentPlaying = test_support::residentBytes();
  deck.playFrom(0);
  const double processorBefore = processorSeconds();
  const Clock::time_point start = Clock::now();
  std::uint64_t pumps = 0;
  while (Clock::now() - start < playingTime) {
    if (deck.pump() != DeckEvent::none) {
      deck.play();
    }
    deck.position();
    ++pumps;
    std::this_thread::sleep_for(pumpInterval);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double processor = processorSeconds() - processorBefore;
  const std::uint64_t playedTo = deck.position();
  deck.pause();
  const std::uint64_t peak = test_support::peakResidentBytes();
  std::printf("deck: %.2f%% of one core while playing %.1f s (%.1f s played, %llu pumps; goal "
              "under %.0f%%)\n",
              100.0 * processor / wall, wall, static_cast<double>(playedTo) / rate,
              static_cast<unsigned long long>(pumps), cpuGoalPercent);
  std::printf("deck: peak resident %.1f KiB above the loaded tape while playing\n",
              static_cast<double>(peak > residentPlaying ? peak - residentPlaying : 0) /
                  bytesPerKiB);
  std::filesystem::remove_all(folder);
  return 0;
}
