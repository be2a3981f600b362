#include "cli/Deck_play.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Interrupt_cleanup.h"
#include "cli/Terminal.h"
#include "cli/Terminal_line.h"
#include "conversion/Mainprogram.h"
#include "conversion/Tape_report.h"
#include "playback/Playback_errors.h"
#include "playback/Sound_output.h"
#include "playback/Tape_deck.h"
#include "playback/Tape_samples.h"
#include "wav/Wave_format.h"

namespace {

using Playback_ns::DeckEvent;
using Playback_ns::TapeDeck;

// The deck's keys.
constexpr char pauseKey = ' ';
constexpr char nextBlockKey = 'n';
constexpr char previousBlockKey = 'p';
constexpr char quitKey = 'q';
// What the keys do, said once before the status line.
constexpr std::string_view keysHelp =
    "Keys: space pauses and plays on, n next block, p this block's start (or the one "
    "before), q quits";
// What plays on after a stop of the tape, as the stop's notice names it.
constexpr std::string_view playKeyName = "space";
constexpr std::uint64_t fullPercent = 100;
// What stands for the end of a kind or a name cut short.
constexpr std::string_view cutMark = "...";
// Between the parts of the status line.
constexpr std::string_view gap = "  ";

// The deck's one status line on a terminal: the block playing by its
// number, of the highest number, its kind and name, then what has played
// and the tape's length as m:ss and the percentage, and whether the deck is
// paused. It fits the terminal's width: the kind and name give way first.
class StatusLine {
public:
  StatusLine(std::ostream& stream, std::size_t (*columns)(), bool shown)
      : line(stream, columns), showing(shown) {}

  // Draws the line of the deck standing at sample at, when it changed.
  void show(const TapeDeck& deck, std::uint64_t at) {
    if (!showing) {
      return;
    }
    std::string text = textOf(deck, at);
    if (text != drawn) {
      line.draw(text);
      drawn = std::move(text);
    }
  }
  // Removes the line for a message; the next show draws it again.
  void clear() {
    line.clear();
    drawn.clear();
  }
  // Leaves the line as it stands above what comes next.
  void keep() { line.keep(); }

private:
  std::string textOf(const TapeDeck& deck, std::uint64_t at) {
    const Playback_ns::DeckTape& tape = deck.tape();
    const Playback_ns::DeckBlock& block = tape.blocks[deck.blockAt(at)];
    if (highest == 0) {
      for (const Playback_ns::DeckBlock& each : tape.blocks) {
        highest = std::max(highest, each.number);
      }
    }
    const std::string head =
        "block " + std::to_string(block.number) + " of " + std::to_string(highest);
    const std::uint64_t percent = tape.length == 0 ? fullPercent : at * fullPercent / tape.length;
    std::string tail = minutesAndSeconds(at, tape.rate) + " of " +
                       minutesAndSeconds(tape.length, tape.rate) + std::string(gap) +
                       std::to_string(percent) + '%';
    if (!deck.isPlaying() && at < tape.length) {
      tail += std::string(gap) + "paused";
    }
    std::string middle = block.kind;
    if (!block.name.empty()) {
      middle += (middle.empty() ? "\"" : " \"") + block.name + '"';
    }
    const std::size_t room = line.room();
    const std::size_t fixed = head.size() + gap.size() + tail.size();
    std::string text = head + std::string(gap);
    if (!middle.empty() && fixed + gap.size() + cutMark.size() < room) {
      if (fixed + gap.size() + middle.size() > room) {
        middle.resize(room - fixed - gap.size() - cutMark.size());
        middle += cutMark;
      }
      text += middle + std::string(gap);
    }
    text += tail;
    text.resize(std::min(text.size(), room));
    return text;
  }

  TerminalLine line;
  bool showing;           // standard error is a terminal
  std::string drawn;      // the text the line shows
  std::size_t highest = 0; // the highest block number, once known
};

} // namespace

int playLoadedTape(const std::string& file, const DeckChoices& choices, std::ostream& err,
                   const Console& console) {
  const MainProgram_ns::TapeLoad& load = MainProgram_ns::lastLoad();
  const std::vector<std::uint32_t>& pulses = MainProgram_ns::loadedPulses();
  const MainProgram_ns::Rendering rendering{MainProgram_ns::loadedSampleRate(), choices.keepEdges,
                                            choices.level};
  Playback_ns::DeckTape tape = Playback_ns::deckTapeOf(load, pulses, rendering);
  std::size_t first = 0;
  if (choices.fromBlock) {
    const auto found = std::find_if(
        tape.blocks.begin(), tape.blocks.end(),
        [&](const Playback_ns::DeckBlock& block) { return block.number == *choices.fromBlock; });
    if (found == tape.blocks.end()) {
      err << cliProgramName << ": " << file << ": the tape has no block " << *choices.fromBlock
          << " (--info lists its blocks)\n";
      return exitFailed;
    }
    first = static_cast<std::size_t>(found - tape.blocks.begin());
  }
  if (tape.length == 0) {
    return exitConverted; // nothing to play
  }
  Playback_ns::TapeSamples samples(pulses, load.startsHigh != choices.negate, rendering);
  const std::uint16_t channels =
      choices.stereoInverted ? WaveFormat_ns::stereoChannels : WaveFormat_ns::monoChannels;
  StatusLine status(err, console.columns, console.showProgress);
  std::unique_ptr<Playback_ns::SoundOutput> output;
  try {
    output = Playback_ns::openSoundOutput({tape.rate, channels});
  } catch (const CodedError<Playback_ns::PlaybackError>& error) {
    err << cliProgramName << ": " << error.what() << '\n';
    return exitFailed;
  }
  // A stop from outside clears the status line; the keys' terminal comes
  // back before that.
  const InterruptCleanup cleanup;
  SingleKeyInput keys;
  TapeDeck deck(std::move(tape), samples, *output, keys.active());
  if (keys.active()) {
    err << keysHelp << '\n' << std::flush;
  }
  try {
    deck.playFrom(first);
    for (;;) {
      InterruptCleanup::takeStop();
      const DeckEvent event = deck.pump();
      if (event == DeckEvent::stopped) {
        status.clear();
        err << Playback_ns::stopNotice(*deck.stoppedAt(), playKeyName) << '\n' << std::flush;
      }
      const std::uint64_t at = deck.position();
      status.show(deck, at);
      // The end: the last sample has played, or the deck stands at the end
      // without playing (moved there while paused), with nothing queued.
      if (event == DeckEvent::ended || (!deck.isPlaying() && at >= deck.tape().length)) {
        status.keep();
        return exitConverted;
      }
      const std::optional<char> key = keys.nextKey(deckPumpInterval);
      if (!key) {
        continue;
      }
      switch (std::tolower(static_cast<unsigned char>(*key))) {
      case pauseKey:
        deck.togglePause();
        break;
      case nextBlockKey:
        deck.nextBlock();
        break;
      case previousBlockKey:
        deck.previousBlock();
        break;
      case quitKey:
        // The sound stops at once; the line shows where.
        deck.pause();
        status.show(deck, deck.position());
        status.keep();
        return exitConverted;
      default:
        break;
      }
    }
  } catch (const ConversionStopped&) {
    output->close();
    status.clear();
    InterruptCleanup::endAfterStop();
  } catch (const CodedError<Playback_ns::PlaybackError>& error) {
    status.clear();
    err << cliProgramName << ": " << error.what() << '\n';
    return exitFailed;
  }
}
