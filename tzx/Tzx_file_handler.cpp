#include "tzx/Tzx_file_handler.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include <zlib.h>

#include "tape/Byte_order.h"
#include "tape/Rom_block.h"
#include "tape/Tape_file.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"
#include "tzx/Tzx_format.h"

namespace Tape_ns {

namespace {

namespace fmt = tzx_format;
namespace ids = tzx_format::id;

// No block: an empty loop or call, or no state saved yet.
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
// Bits per byte.
constexpr unsigned bitsPerByte = 8;
// The most significant bit of a byte.
constexpr unsigned topBit = 0x80;
// The lowest bit of a byte.
constexpr unsigned lowBit = 0x01;
// Events of one block visit that are kept for later visits, at most.
constexpr std::size_t memoLimit = 4096;
// Steps per event above which a block visit is kept for later visits.
constexpr std::uint64_t memoWorkPerEvent = 64;
// Bytes of inflated 0x18 data decoded at a time.
constexpr std::size_t inflateChunk = 4096;
// Between the entries of a list in a block's report text.
constexpr const char* listSeparator = "; ";
// The line-end character of TZX texts.
constexpr std::uint8_t textLineEnd = 0x0D;
// First character that needs two bytes in UTF-8.
constexpr std::uint8_t firstNonAscii = 0x80;
// UTF-8 lead byte of a two-byte character, and its payload bits.
constexpr unsigned utf8Lead2 = 0xC0;
constexpr unsigned utf8LeadShift = 6;
// UTF-8 continuation byte, and its payload bits.
constexpr unsigned utf8Continuation = 0x80;
constexpr unsigned utf8ContinuationMask = 0x3F;

std::int16_t s16At(const std::uint8_t* p) { return static_cast<std::int16_t>(u16At(p)); }

// A TZX text (ISO 8859-1, lines ending in 0x0D) as UTF-8 with '\n'.
std::string textOf(const std::uint8_t* p, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t index = 0; index < size; ++index) {
    const std::uint8_t c = p[index];
    if (c == textLineEnd) {
      out.push_back('\n');
    } else if (c < firstNonAscii) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(utf8Lead2 | (c >> utf8LeadShift)));
      out.push_back(static_cast<char>(utf8Continuation | (c & utf8ContinuationMask)));
    }
  }
  return out;
}

// The number as "0x" and two upper-case hexadecimal digits.
std::string hexByte(std::uint8_t value) {
  constexpr std::size_t room = 8;
  char text[room];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

// One entry of a 0x28 or 0x32 list: its fixed header and its text.
struct ListEntry {
  const std::uint8_t* header = nullptr; // the bytes before the text
  std::string text;                     // the text
};

// The kinds of blocks, in words, for the report.
std::string kindOf(std::uint8_t id, const std::uint8_t* body) {
  switch (id) {
  case ids::standardSpeed:
    return "Standard speed data";
  case ids::turboSpeed:
    return "Turbo speed data";
  case ids::pureTone:
    return "Pure tone";
  case ids::pulseSequence:
    return "Pulse sequence";
  case ids::pureData:
    return "Pure data";
  case ids::directRecording:
    return "Direct recording";
  case ids::cswRecording:
    return "CSW recording";
  case ids::generalizedData:
    return "Generalized data";
  case ids::pause:
    return u16At(body + fmt::pause::duration) == 0 ? "Stop the tape" : "Pause";
  case ids::groupStart:
    return "Group start";
  case ids::groupEnd:
    return "Group end";
  case ids::jump:
    return "Jump to block";
  case ids::loopStart:
    return "Loop start";
  case ids::loopEnd:
    return "Loop end";
  case ids::callSequence:
    return "Call sequence";
  case ids::returnFromCall:
    return "Return from sequence";
  case ids::select:
    return "Select block";
  case ids::stopIf48k:
    return "Stop the tape if in 48K mode";
  case ids::setLevel:
    return "Set signal level";
  case ids::text:
    return "Text description";
  case ids::message:
    return "Message";
  case ids::archiveInfo:
    return "Archive info";
  case ids::hardwareType:
    return "Hardware type";
  case ids::emulationInfo:
    return "Emulation info";
  case ids::customInfo:
    return "Custom info";
  case ids::snapshot:
    return "Snapshot";
  case ids::glue:
    return "Glue";
  default:
    return "Unknown block " + hexByte(id);
  }
}

// The name of an archive info entry's type.
std::string archiveTypeName(std::uint8_t type) {
  static constexpr const char* names[] = {"Title", "Publisher", "Author",     "Year",  "Language",
                                          "Type",  "Price",     "Protection", "Origin"};
  if (type < std::size(names)) {
    return names[type];
  }
  if (type == fmt::archive::comment) {
    return "Comment";
  }
  return "Info " + hexByte(type);
}

// The parts of a 0x19 block, as offsets in its body.
struct GeneralizedLayout {
  std::uint32_t pilotEntries = 0; // TOTP
  std::size_t pilotSlots = 0;     // NPP
  std::size_t pilotAlphabet = 0;  // ASP, 256 for 0
  std::uint32_t dataSymbols = 0;  // TOTD
  std::size_t dataSlots = 0;      // NPD
  std::size_t dataAlphabet = 0;   // ASD, 256 for 0
  unsigned bitsPerSymbol = 0;     // NB
  std::uint64_t pilotTable = 0;   // offset of the pilot SYMDEFs
  std::uint64_t pilotStream = 0;  // offset of the PRLE entries
  std::uint64_t dataTable = 0;    // offset of the data SYMDEFs
  std::uint64_t dataStream = 0;   // offset of the data stream
  std::uint64_t end = 0;          // offset one past the data stream
};

// An alphabet size byte: 0 stands for 256.
std::size_t alphabetSize(std::uint8_t value) {
  return value == 0 ? fmt::generalized::fullAlphabet : value;
}

// The layout of a 0x19 body of at least its fixed size.
GeneralizedLayout generalizedLayout(const std::uint8_t* body) {
  namespace g = fmt::generalized;
  GeneralizedLayout layout;
  layout.pilotEntries = u32At(body + g::pilotSymbols);
  layout.pilotSlots = body[g::pilotMaxPulses];
  layout.pilotAlphabet = alphabetSize(body[g::pilotAlphabet]);
  layout.dataSymbols = u32At(body + g::dataSymbols);
  layout.dataSlots = body[g::dataMaxPulses];
  layout.dataAlphabet = alphabetSize(body[g::dataAlphabet]);
  while ((std::size_t{1} << layout.bitsPerSymbol) < layout.dataAlphabet) {
    ++layout.bitsPerSymbol;
  }
  layout.pilotTable = g::tables;
  const std::uint64_t pilotSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.pilotSlots;
  const std::uint64_t dataSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.dataSlots;
  layout.pilotStream =
      layout.pilotTable + (layout.pilotEntries > 0 ? layout.pilotAlphabet * pilotSymbolSize : 0);
  layout.dataTable = layout.pilotStream + std::uint64_t{g::prleSize} * layout.pilotEntries;
  layout.dataStream =
      layout.dataTable + (layout.dataSymbols > 0 ? layout.dataAlphabet * dataSymbolSize : 0);
  layout.end =
      layout.dataStream +
      (std::uint64_t{layout.bitsPerSymbol} * layout.dataSymbols + bitsPerByte - 1) / bitsPerByte;
  return layout;
}

// The symbol number at position index of a 0x19 data stream.
std::size_t dataSymbolAt(const std::uint8_t* stream, unsigned bits, std::uint64_t index) {
  std::size_t symbol = 0;
  std::uint64_t bit = index * bits;
  for (unsigned count = 0; count < bits; ++count, ++bit) {
    const unsigned byte = stream[bit / bitsPerByte];
    const unsigned value = (byte >> (bitsPerByte - 1 - bit % bitsPerByte)) & lowBit;
    symbol = (symbol << 1) | value;
  }
  return symbol;
}

// Ends an inflation when it goes out of scope.
class InflateGuard {
public:
  explicit InflateGuard(z_stream& inflation) : stream(inflation) {}
  InflateGuard(const InflateGuard&) = delete;
  InflateGuard& operator=(const InflateGuard&) = delete;
  ~InflateGuard() { inflateEnd(&stream); }

private:
  z_stream& stream; // the inflation to end
};

// Decodes the RLE bytes of CSW pulse data, in pieces, into pulse lengths.
class RleDecoder {
public:
  // Hands every pulse completed by the bytes to pulse(samples).
  template <class PulseFn> void feed(const std::uint8_t* bytes, std::size_t size, PulseFn& pulse) {
    for (std::size_t index = 0; index < size; ++index) {
      const std::uint8_t byte = bytes[index];
      if (longBytes > 0) {
        longValue |= static_cast<std::uint32_t>(byte)
                     << (bitsPerByte * (fmt::csw::longPulseSize - longBytes));
        if (--longBytes == 0) {
          pulse(longValue);
        }
      } else if (byte == fmt::csw::longPulse) {
        longBytes = fmt::csw::longPulseSize;
        longValue = 0;
      } else {
        pulse(byte);
      }
    }
  }
  // Whether the bytes so far end inside a long pulse.
  bool insideLongPulse() const { return longBytes > 0; }

private:
  std::size_t longBytes = 0;   // length bytes of a long pulse still to come
  std::uint32_t longValue = 0; // the long pulse's length so far
};

// The refusal of error in the block of the given number (from 1), ID and
// file offset: "TZX block 7 (0x13) at offset 0x1F4 " and the error's text.
TzxException blockErrorAt(TzxError error, std::size_t number, std::uint8_t id,
                          std::uint64_t offset) {
  return TzxException(error,
                      blockPlace("TZX", number, hexByte(id), offset) + " " + errorText(error));
}

// The entries of a 0x28 or 0x32 block: count entries from offset first,
// each headerSize bytes whose last is the length of the text that follows.
std::vector<ListEntry> listEntries(const std::uint8_t* body, std::size_t bodySize,
                                   std::size_t first, std::size_t count, std::size_t headerSize,
                                   bool& cut) {
  std::vector<ListEntry> entries;
  std::size_t offset = first;
  cut = false;
  for (std::size_t entry = 0; entry < count; ++entry) {
    if (offset + headerSize > bodySize ||
        offset + headerSize + body[offset + headerSize - 1] > bodySize) {
      cut = true;
      return entries;
    }
    const std::size_t length = body[offset + headerSize - 1];
    entries.push_back(ListEntry{body + offset, textOf(body + offset + headerSize, length)});
    offset += headerSize + length;
  }
  return entries;
}

} // namespace

// Plays blocks into a sink under the level model of the shared tape
// player, and keeps visits that cost much for later ones.
class TZXTape::Player {
public:
  Player(const TZXTape& played, TapeEventSink& receiver)
      : tape(played), out(receiver), infos(played.table.size()), memos(played.table.size()) {}

  // Announces the block of the given index and plays it.
  void playBlock(std::size_t index);
  // Ends the tape on a pause and hands out the last event.
  void finish() { out.endTape(); }

  // A pulse at the current pulse level, which inverts after it.
  void pulse(std::uint64_t duration);
  // count pulses of one duration.
  void pulses(std::uint64_t duration, std::uint32_t count);
  // The pause after a block, the last of its sound.
  void pause(std::uint64_t ms);

private:
  // What one visit of a block yielded, to be yielded again on later visits
  // from the same level: a block's sound depends on that level alone.
  struct Memo {
    std::vector<std::pair<std::uint64_t, Level>> stretches; // its pulses of some time
    Level levelBeforePause = Level::low; // the current pulse level before its pause
    std::uint64_t pauseMs = 0;           // its pause
  };
  // A block's memos, for a low and a high level before it.
  using Memos = std::array<std::optional<Memo>, 2>;

  // Plays a sound block, or yields its memo again.
  void playSoundOnce(std::size_t index);
  // Yields the block's sound; the level is its current pulse level.
  void playSound(std::size_t index);
  // A pulse of some time at a stated level.
  void stretch(std::uint64_t duration, Level level);
  // The 0x15 samples.
  void directRecording(const std::uint8_t* body);
  // The 0x18 pulses.
  void cswRecording(std::size_t index);
  // The 0x19 streams.
  void generalizedData(const std::uint8_t* body);
  // Plays one 0x19 symbol count times.
  void symbol(const std::uint8_t* definition, std::size_t slots, std::uint64_t count);
  // Keeps a pulse of this visit for its memo.
  void record(std::uint64_t duration, Level level);

  const TZXTape& tape;                         // the tape played
  TapePlayer out;                              // the level model, into the sink
  std::vector<std::optional<TapeBlock>> infos; // per block, its report once made
  std::vector<Memos> memos;                    // per block, of visits that cost much
  std::uint64_t work = 0;                      // pulses, samples and symbols played so far
  Memo recorded;                               // what this visit yielded so far
  bool recording = false;                      // this visit goes into recorded
};

void TZXTape::Player::record(std::uint64_t duration, Level level) {
  if (recording) {
    if (recorded.stretches.size() < memoLimit) {
      recorded.stretches.emplace_back(duration, level);
    } else {
      recording = false;
    }
  }
}

void TZXTape::Player::pulse(std::uint64_t duration) {
  ++work;
  if (duration > 0) {
    record(duration, out.currentLevel());
  }
  out.pulse(duration);
}

void TZXTape::Player::pulses(std::uint64_t duration, std::uint32_t count) {
  if (duration == 0) {
    ++work;
    out.pulses(0, count);
    return;
  }
  for (std::uint32_t index = 0; index < count; ++index) {
    pulse(duration);
  }
}

void TZXTape::Player::stretch(std::uint64_t duration, Level level) {
  record(duration, level);
  out.stretch(duration, level);
}

void TZXTape::Player::pause(std::uint64_t ms) {
  recorded.levelBeforePause = out.currentLevel();
  recorded.pauseMs = ms;
  out.pause(ms);
}

void TZXTape::Player::directRecording(const std::uint8_t* body) {
  namespace d = fmt::direct;
  const std::uint64_t period = u16At(body + d::samplePeriod);
  const std::size_t size = u24At(body + d::length);
  const std::uint8_t* data = body + d::data;
  if (size > 0) {
    const std::uint64_t samples = (size - 1) * std::uint64_t{bitsPerByte} + body[d::usedBits];
    bool runHigh = (data[0] & topBit) != 0;
    const auto level = [](bool isHigh) { return isHigh ? Level::high : Level::low; };
    std::uint64_t run = 0;
    for (std::uint64_t sample = 0; sample < samples; ++sample) {
      ++work;
      const bool sampleHigh =
          ((static_cast<unsigned>(data[sample / bitsPerByte]) << (sample % bitsPerByte)) &
           topBit) != 0;
      if (sampleHigh != runHigh) {
        if (period > 0) {
          stretch(run * period, level(runHigh));
        }
        runHigh = sampleHigh;
        run = 0;
      }
      ++run;
    }
    if (period > 0) {
      stretch(run * period, level(runHigh));
    }
    out.setLevel(level(runHigh));
  }
  pause(u16At(body + d::pause));
}

void TZXTape::Player::cswRecording(std::size_t index) {
  const std::uint8_t* body = tape.body(index);
  const std::uint64_t rate = u24At(body + fmt::csw::sampleRate);
  // The running total of samples as whole T-state seconds (quotient) and
  // samples left over (remainder); each edge falls on the running total in
  // T, rounded to the nearest, so the pulses never drift.
  std::uint64_t remainder = 0;
  auto roundedT = [rate](std::uint64_t samples) {
    return (2 * samples * tStatesPerSecond + rate) / (2 * rate);
  };
  bool any = false;
  Level last = out.currentLevel();
  auto onPulse = [&](std::uint32_t samples) {
    const std::uint64_t sum = remainder + samples;
    const std::uint64_t wholeSeconds = sum / rate;
    const std::uint64_t left = sum % rate;
    const std::uint64_t duration =
        wholeSeconds * tStatesPerSecond + roundedT(left) - roundedT(remainder);
    remainder = left;
    last = out.currentLevel();
    any = true;
    pulse(duration);
  };
  tape.decodeCsw(index, onPulse);
  if (any) {
    out.setLevel(last);
  }
  pause(u16At(body + fmt::csw::pause));
}

void TZXTape::Player::symbol(const std::uint8_t* definition, std::size_t slots,
                             std::uint64_t count) {
  namespace g = fmt::generalized;
  const std::uint8_t flags = definition[0] & g::flagsMask;
  const std::uint8_t* lengths = definition + g::symbolFlagsSize;
  const bool silent = slots == 0 || u16At(lengths) == 0;
  for (std::uint64_t time = 0; time < count; ++time) {
    ++work;
    switch (flags) {
    case g::flagEdge:
      break;
    case g::flagNoEdge:
      out.setLevel(opposite(out.currentLevel()));
      break;
    case g::flagLow:
      out.setLevel(Level::low);
      break;
    default:
      out.setLevel(Level::high);
      break;
    }
    if (silent) {
      // Only the flags act: once more is the same as once, or for an
      // inversion, the same as once for an odd count.
      if (flags == g::flagNoEdge && (count - time) % 2 == 0) {
        out.setLevel(opposite(out.currentLevel()));
      }
      return;
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const std::uint64_t duration = u16At(lengths + fmt::u16Size * slot);
      if (duration == 0) {
        break;
      }
      pulse(duration);
    }
  }
}

void TZXTape::Player::generalizedData(const std::uint8_t* body) {
  namespace g = fmt::generalized;
  const GeneralizedLayout layout = generalizedLayout(body);
  const std::size_t pilotSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.pilotSlots;
  const std::size_t dataSymbolSize = g::symbolFlagsSize + fmt::u16Size * layout.dataSlots;
  for (std::uint64_t entry = 0; entry < layout.pilotEntries; ++entry) {
    const std::uint8_t* prle = body + layout.pilotStream + g::prleSize * entry;
    symbol(body + layout.pilotTable + pilotSymbolSize * prle[0], layout.pilotSlots,
           u16At(prle + g::prleRepetitions));
  }
  if (layout.bitsPerSymbol == 0) {
    // An alphabet of one symbol: every data symbol is symbol 0.
    if (layout.dataSymbols > 0) {
      symbol(body + layout.dataTable, layout.dataSlots, layout.dataSymbols);
    }
  } else {
    for (std::uint64_t index = 0; index < layout.dataSymbols; ++index) {
      const std::size_t number =
          dataSymbolAt(body + layout.dataStream, layout.bitsPerSymbol, index);
      symbol(body + layout.dataTable + dataSymbolSize * number, layout.dataSlots, 1);
    }
  }
  pause(u16At(body + g::pause));
}

void TZXTape::Player::playSound(std::size_t index) {
  const std::uint8_t* body = tape.body(index);
  switch (tape.table[index].id) {
  case ids::standardSpeed: {
    namespace s = fmt::standard;
    playRomBlock(*this, std::span(body + s::data, u16At(body + s::length)), u16At(body + s::pause));
    break;
  }
  case ids::turboSpeed: {
    namespace t = fmt::turbo;
    pulses(u16At(body + t::pilotPulse), u16At(body + t::pilotCount));
    pulse(u16At(body + t::firstSync));
    pulse(u16At(body + t::secondSync));
    playBits(*this, std::span(body + t::data, u24At(body + t::length)), body[t::usedBits],
             u16At(body + t::zeroPulse), u16At(body + t::onePulse));
    pause(u16At(body + t::pause));
    break;
  }
  case ids::pureTone:
    pulses(u16At(body + fmt::tone::pulse), u16At(body + fmt::tone::count));
    break;
  case ids::pulseSequence:
    for (std::size_t pulseIndex = 0; pulseIndex < body[fmt::sequence::count]; ++pulseIndex) {
      pulse(u16At(body + fmt::sequence::pulses + fmt::u16Size * pulseIndex));
    }
    break;
  case ids::pureData: {
    namespace p = fmt::pureData;
    playBits(*this, std::span(body + p::data, u24At(body + p::length)), body[p::usedBits],
             u16At(body + p::zeroPulse), u16At(body + p::onePulse));
    pause(u16At(body + p::pause));
    break;
  }
  case ids::directRecording:
    directRecording(body);
    break;
  case ids::cswRecording:
    cswRecording(index);
    break;
  case ids::generalizedData:
    generalizedData(body);
    break;
  default:
    break;
  }
}

void TZXTape::Player::playSoundOnce(std::size_t index) {
  std::optional<Memo>& memo = memos[index][out.currentLevel() == Level::high ? 1 : 0];
  if (memo) {
    for (const auto& [duration, level] : memo->stretches) {
      out.stretch(duration, level);
    }
    out.setLevel(memo->levelBeforePause);
    out.pause(memo->pauseMs);
    return;
  }
  recorded = Memo{{}, out.currentLevel(), 0};
  recording = true;
  const std::uint64_t workBefore = work;
  playSound(index);
  if (recorded.pauseMs == 0) {
    recorded.levelBeforePause = out.currentLevel();
  }
  // A visit that took many more steps than it yielded events (bits or
  // symbols of 0 T, silent blocks) is kept, so that loops and calls of it
  // cost no more than its events.
  if (recording && work - workBefore >= memoWorkPerEvent * (recorded.stretches.size() + 1)) {
    memo = recorded;
  }
  recording = false;
}

void TZXTape::Player::playBlock(std::size_t index) {
  // A block's report is made once: a loop of a long block would otherwise
  // sum its checksum on every visit.
  std::optional<TapeBlock>& info = infos[index];
  if (!info) {
    info = tape.blockInfo(index);
  }
  out.block(*info);
  const std::uint8_t* body = tape.body(index);
  switch (tape.table[index].id) {
  case ids::pause: {
    const std::uint32_t ms = u16At(body + fmt::pause::duration);
    if (ms == 0) {
      out.stop();
    } else {
      out.pause(ms);
    }
    break;
  }
  case ids::stopIf48k:
    out.stop();
    break;
  case ids::setLevel:
    out.setLevel(body[fmt::extension::rest] != 0 ? Level::high : Level::low);
    break;
  default:
    playSoundOnce(index);
    break;
  }
}

// The tape.

void TZXTape::openInputFile(const std::string& name) { open(readTapeFile(name)); }

void TZXTape::open(std::vector<std::uint8_t> bytes) {
  file = std::move(bytes);
  table.clear();
  major = 0;
  minor = 0;
  try {
    const bool hasSignature = file.size() >= fmt::headerSize &&
                              std::equal(fmt::signature.begin(), fmt::signature.end(), file.begin(),
                                         [](char expected, std::uint8_t got) {
                                           return static_cast<std::uint8_t>(expected) == got;
                                         }) &&
                              file[fmt::signature.size()] == fmt::signatureEnd;
    if (!hasSignature) {
      throwError(TzxError::notTzx);
    }
    major = file[fmt::majorVersionOffset];
    minor = file[fmt::minorVersionOffset];
    if (major != fmt::supportedMajorVersion) {
      throwError(TzxError::unsupportedVersion);
    }
    buildTable();
    for (std::size_t index = 0; index < table.size(); ++index) {
      checkBlock(index);
    }
    walk(nullptr);
  } catch (...) {
    file.clear();
    table.clear();
    throw;
  }
}

TzxException TZXTape::blockError(TzxError error, std::size_t index) const {
  return blockErrorAt(error, index + 1, table[index].id, table[index].offset);
}

const std::uint8_t* TZXTape::body(std::size_t index) const {
  return file.data() + table[index].offset + 1;
}

void TZXTape::buildTable() {
  std::size_t offset = fmt::headerSize;
  while (offset < file.size()) {
    const std::uint8_t id = file[offset];
    const std::size_t start = offset + 1;
    const std::size_t available = file.size() - start;
    const std::uint8_t* p = file.data() + start;
    const auto cut = [&] { return blockErrorAt(TzxError::cutShort, table.size() + 1, id, offset); };
    // Throws unless the body has at least size bytes.
    const auto need = [&](std::uint64_t size) {
      if (size > available) {
        throw cut();
      }
    };
    std::uint64_t size = 0;
    switch (id) {
    case ids::standardSpeed:
      need(fmt::standard::data);
      size = fmt::standard::data + u16At(p + fmt::standard::length);
      break;
    case ids::turboSpeed:
      need(fmt::turbo::data);
      size = fmt::turbo::data + u24At(p + fmt::turbo::length);
      break;
    case ids::pureTone:
      size = fmt::tone::size;
      break;
    case ids::pulseSequence:
      need(fmt::sequence::pulses);
      size = fmt::sequence::pulses + fmt::u16Size * p[fmt::sequence::count];
      break;
    case ids::pureData:
      need(fmt::pureData::data);
      size = fmt::pureData::data + u24At(p + fmt::pureData::length);
      break;
    case ids::directRecording:
      need(fmt::direct::data);
      size = fmt::direct::data + u24At(p + fmt::direct::length);
      break;
    case ids::c64RomData:
    case ids::c64TurboData:
      throw blockErrorAt(TzxError::c64Data, table.size() + 1, id, offset);
    case ids::pause:
      size = fmt::pause::size;
      break;
    case ids::groupStart:
    case ids::text:
      need(fmt::lengthPrefixed::text);
      size = fmt::lengthPrefixed::text + p[fmt::lengthPrefixed::length];
      break;
    case ids::groupEnd:
    case ids::loopEnd:
    case ids::returnFromCall:
      size = 0;
      break;
    case ids::jump:
    case ids::loopStart:
      size = fmt::flow::size;
      break;
    case ids::callSequence:
      need(fmt::call::targets);
      size = fmt::call::targets + fmt::call::targetSize * u16At(p + fmt::call::count);
      break;
    case ids::select:
      need(fmt::select::count);
      size = fmt::select::count + u16At(p + fmt::select::length);
      break;
    case ids::message:
      need(fmt::message::text);
      size = fmt::message::text + p[fmt::message::length];
      break;
    case ids::archiveInfo:
      need(fmt::archive::count);
      size = fmt::archive::count + u16At(p + fmt::archive::length);
      break;
    case ids::hardwareType:
      need(fmt::hardware::entries);
      size = fmt::hardware::entries + fmt::hardware::entrySize * p[fmt::hardware::count];
      break;
    case ids::emulationInfo:
      size = fmt::emulationInfoSize;
      break;
    case ids::customInfo:
      need(fmt::custom::data);
      size = fmt::custom::data + std::uint64_t{u32At(p + fmt::custom::length)};
      break;
    case ids::snapshot:
      need(fmt::snapshot::data);
      size = fmt::snapshot::data + u24At(p + fmt::snapshot::length);
      break;
    case ids::glue:
      size = fmt::glue::size;
      break;
    default:
      // 0x18, 0x19, 0x2A, 0x2B and every unknown ID: a u32 length first.
      // (Glue blocks, above, count in the table like every other block.)
      need(fmt::extension::rest);
      size = fmt::extension::rest + std::uint64_t{u32At(p + fmt::extension::length)};
      break;
    }
    need(size);
    table.push_back(Block{id, offset, static_cast<std::size_t>(size)});
    offset = start + static_cast<std::size_t>(size);
  }
}

void TZXTape::checkTarget(std::size_t index, std::int16_t offset) const {
  const auto target = static_cast<std::int64_t>(index) + offset;
  if (target < 0 || target >= static_cast<std::int64_t>(table.size())) {
    throw blockError(TzxError::targetOutsideTape, index);
  }
}

void TZXTape::checkBlock(std::size_t index) const {
  const Block& block = table[index];
  const std::uint8_t* p = body(index);
  // Throws unless the used bits of a last byte lie in 1..8.
  const auto checkUsedBits = [&](std::uint8_t usedBits) {
    if (usedBits == 0 || usedBits > fmt::maxUsedBits) {
      throw blockError(TzxError::usedBitsOutOfRange, index);
    }
  };
  bool cut = false;
  switch (block.id) {
  case ids::standardSpeed:
    if (u16At(p + fmt::standard::length) == 0) {
      throw blockError(TzxError::noData, index);
    }
    break;
  case ids::turboSpeed:
    if (u24At(p + fmt::turbo::length) == 0) {
      throw blockError(TzxError::noData, index);
    }
    checkUsedBits(p[fmt::turbo::usedBits]);
    break;
  case ids::pureData:
    if (u24At(p + fmt::pureData::length) == 0) {
      throw blockError(TzxError::noData, index);
    }
    checkUsedBits(p[fmt::pureData::usedBits]);
    break;
  case ids::directRecording:
    if (u24At(p + fmt::direct::length) > 0) {
      checkUsedBits(p[fmt::direct::usedBits]);
    }
    break;
  case ids::cswRecording:
    checkCswBlock(index);
    break;
  case ids::generalizedData:
    checkGeneralizedBlock(index);
    break;
  case ids::jump: {
    const std::int16_t offset = s16At(p + fmt::flow::value);
    if (offset == 0) {
      throw blockError(TzxError::jumpToItself, index);
    }
    checkTarget(index, offset);
    break;
  }
  case ids::loopStart:
    if (u16At(p + fmt::flow::value) == 0) {
      throw blockError(TzxError::loopCountZero, index);
    }
    break;
  case ids::callSequence:
    for (std::size_t call = 0; call < u16At(p + fmt::call::count); ++call) {
      checkTarget(index, s16At(p + fmt::call::targets + fmt::call::targetSize * call));
    }
    break;
  case ids::select: {
    const auto entries =
        listEntries(p, block.bodySize, fmt::select::entries,
                    block.bodySize > fmt::select::count ? p[fmt::select::count] : 1,
                    fmt::select::entryHeaderSize, cut);
    if (cut) {
      throw blockError(TzxError::cutShort, index);
    }
    for (const ListEntry& entry : entries) {
      checkTarget(index, s16At(entry.header));
    }
    break;
  }
  case ids::archiveInfo:
    listEntries(p, block.bodySize, fmt::archive::entries,
                block.bodySize > fmt::archive::count ? p[fmt::archive::count] : 1,
                fmt::archive::entryHeaderSize, cut);
    if (cut) {
      throw blockError(TzxError::cutShort, index);
    }
    break;
  case ids::setLevel:
    if (block.bodySize <= fmt::extension::rest) {
      throw blockError(TzxError::cutShort, index);
    }
    break;
  case ids::glue:
    if (p[fmt::glue::majorVersion] != fmt::supportedMajorVersion) {
      throw blockError(TzxError::unsupportedGlue, index);
    }
    break;
  default:
    break;
  }
}

void TZXTape::checkCswBlock(std::size_t index) const {
  const std::uint8_t* p = body(index);
  if (table[index].bodySize < fmt::csw::data) {
    throw blockError(TzxError::cutShort, index);
  }
  if (u24At(p + fmt::csw::sampleRate) == 0) {
    throw blockError(TzxError::sampleRateZero, index);
  }
  const std::uint8_t compression = p[fmt::csw::compression];
  if (compression != fmt::csw::rle && compression != fmt::csw::zrle) {
    throw blockError(TzxError::unknownCompression, index);
  }
  auto ignore = [](std::uint32_t) {};
  decodeCsw(index, ignore);
}

void TZXTape::checkGeneralizedBlock(std::size_t index) const {
  namespace g = fmt::generalized;
  const std::uint8_t* p = body(index);
  if (table[index].bodySize < g::tables) {
    throw blockError(TzxError::cutShort, index);
  }
  const GeneralizedLayout layout = generalizedLayout(p);
  if (layout.end != table[index].bodySize) {
    throw blockError(TzxError::partsDoNotFit, index);
  }
  for (std::uint64_t entry = 0; entry < layout.pilotEntries; ++entry) {
    if (p[layout.pilotStream + g::prleSize * entry] >= layout.pilotAlphabet) {
      throw blockError(TzxError::symbolOutsideAlphabet, index);
    }
  }
  if ((std::size_t{1} << layout.bitsPerSymbol) != layout.dataAlphabet) {
    for (std::uint64_t symbol = 0; symbol < layout.dataSymbols; ++symbol) {
      if (dataSymbolAt(p + layout.dataStream, layout.bitsPerSymbol, symbol) >=
          layout.dataAlphabet) {
        throw blockError(TzxError::symbolOutsideAlphabet, index);
      }
    }
  }
}

template <class PulseFn> void TZXTape::decodeCsw(std::size_t index, PulseFn& pulse) const {
  const std::uint8_t* p = body(index);
  const std::uint8_t* data = p + fmt::csw::data;
  const std::size_t size = table[index].bodySize - fmt::csw::data;
  const std::uint64_t stated = u32At(p + fmt::csw::pulseCount);
  std::uint64_t found = 0;
  auto counted = [&](std::uint32_t samples) {
    if (++found > stated) {
      throw blockError(TzxError::wrongPulseCount, index);
    }
    pulse(samples);
  };
  RleDecoder decoder;
  if (p[fmt::csw::compression] == fmt::csw::rle) {
    decoder.feed(data, size, counted);
  } else {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
      throw blockError(TzxError::brokenCompressedData, index);
    }
    InflateGuard guard(stream);
    // Every pulse needs at most five RLE bytes: more inflated bytes than
    // that cannot hold the stated count, so inflation stops there.
    const std::uint64_t limit = stated * fmt::csw::maxBytesPerPulse;
    std::uint64_t inflated = 0;
    std::array<std::uint8_t, inflateChunk> chunk{};
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      result = inflate(&stream, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) {
        // Z_BUF_ERROR: the stream is cut short; the others: broken data.
        throw blockError(TzxError::brokenCompressedData, index);
      }
      const std::size_t got = chunk.size() - stream.avail_out;
      inflated += got;
      if (inflated > limit) {
        throw blockError(TzxError::wrongPulseCount, index);
      }
      decoder.feed(chunk.data(), got, counted);
    }
    if (stream.avail_in != 0) {
      throw blockError(TzxError::brokenCompressedData, index);
    }
  }
  if (decoder.insideLongPulse()) {
    throw blockError(TzxError::pulseDataCutShort, index);
  }
  if (found != stated) {
    throw blockError(TzxError::wrongPulseCount, index);
  }
}

TapeBlock TZXTape::blockInfo(std::size_t index) const {
  const Block& block = table[index];
  const std::uint8_t* p = body(index);
  TapeBlock info;
  info.number = index + 1;
  info.offset = block.offset;
  info.kind = kindOf(block.id, p);
  bool cut = false;
  switch (block.id) {
  case ids::standardSpeed:
    info.rom = describeRomBlock(p + fmt::standard::data, u16At(p + fmt::standard::length));
    break;
  case ids::groupStart:
  case ids::text:
    info.text = textOf(p + fmt::lengthPrefixed::text, p[fmt::lengthPrefixed::length]);
    break;
  case ids::message:
    info.text = textOf(p + fmt::message::text, p[fmt::message::length]);
    break;
  case ids::customInfo:
    info.text = textOf(p + fmt::custom::name, fmt::custom::nameSize);
    info.text.erase(info.text.find_last_not_of(' ') + 1);
    break;
  case ids::select: {
    const auto entries = listEntries(p, block.bodySize, fmt::select::entries, p[fmt::select::count],
                                     fmt::select::entryHeaderSize, cut);
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
      const auto target = static_cast<std::int64_t>(index) + s16At(entries[entry].header) + 1;
      info.text += (entry > 0 ? listSeparator : "") + std::string("Choice ") +
                   std::to_string(entry + 1) + ": " + entries[entry].text + " (block " +
                   std::to_string(target) + ")";
    }
    break;
  }
  case ids::archiveInfo: {
    const auto entries = listEntries(p, block.bodySize, fmt::archive::entries,
                                     p[fmt::archive::count], fmt::archive::entryHeaderSize, cut);
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
      info.text += (entry > 0 ? listSeparator : "") + archiveTypeName(entries[entry].header[0]) +
                   ": " + entries[entry].text;
    }
    break;
  }
  default:
    break;
  }
  return info;
}

void TZXTape::walk(Player* player) const {
  // The state of the flow: where it is, and which loop and call are open.
  struct FlowState {
    std::size_t index = 0;        // the block reached
    std::size_t loopBlock = none; // the open loop's 0x24
    std::uint32_t loopLeft = 0;   // its repetitions still to play
    std::size_t callBlock = none; // the open call's 0x26
    std::size_t callEntry = 0;    // its entry being played
    bool operator==(const FlowState&) const = default;
  };
  FlowState state;
  // The flow is a function of its state alone, so the tape never ends once
  // a state comes round again. A saved state, renewed after 1, 2, 4, ...
  // visits, finds every such circle within a few times its length.
  FlowState saved;
  saved.index = none;
  std::size_t power = 1;
  std::size_t sinceSaved = 1;
  std::size_t lastJump = none;
  std::size_t visits = 0;
  const auto callTarget = [&](std::size_t call, std::size_t entry) {
    const std::uint8_t* p = body(call);
    return static_cast<std::size_t>(static_cast<std::int64_t>(call) +
                                    s16At(p + fmt::call::targets + fmt::call::targetSize * entry));
  };
  while (state.index < table.size()) {
    if (++visits > maxBlockVisits) {
      throw blockError(TzxError::tooManyBlocks, state.index);
    }
    if (state == saved) {
      throw blockError(TzxError::jumpNeverEnds, lastJump == none ? state.index : lastJump);
    }
    if (sinceSaved == power) {
      saved = state;
      power *= 2;
      sinceSaved = 0;
    }
    ++sinceSaved;
    if (player != nullptr) {
      player->playBlock(state.index);
    }
    const std::uint8_t* p = body(state.index);
    switch (table[state.index].id) {
    case ids::jump:
      lastJump = state.index;
      state.index = static_cast<std::size_t>(static_cast<std::int64_t>(state.index) +
                                             s16At(p + fmt::flow::value));
      continue;
    case ids::loopStart:
      if (state.loopBlock != none) {
        throw blockError(TzxError::loopInsideLoop, state.index);
      }
      state.loopBlock = state.index;
      state.loopLeft = u16At(p + fmt::flow::value);
      break;
    case ids::loopEnd:
      if (state.loopBlock == none) {
        throw blockError(TzxError::loopEndWithoutStart, state.index);
      }
      if (--state.loopLeft > 0) {
        state.index = state.loopBlock + 1;
        continue;
      }
      state.loopBlock = none;
      break;
    case ids::callSequence:
      if (state.callBlock != none) {
        throw blockError(TzxError::callInsideCall, state.index);
      }
      if (u16At(p + fmt::call::count) == 0) {
        break;
      }
      state.callBlock = state.index;
      state.callEntry = 0;
      state.index = callTarget(state.callBlock, 0);
      continue;
    case ids::returnFromCall:
      if (state.callBlock == none) {
        throw blockError(TzxError::returnWithoutCall, state.index);
      }
      if (++state.callEntry < u16At(body(state.callBlock) + fmt::call::count)) {
        state.index = callTarget(state.callBlock, state.callEntry);
        continue;
      }
      state.index = state.callBlock + 1;
      state.callBlock = none;
      state.callEntry = 0;
      continue;
    default:
      break;
    }
    ++state.index;
  }
  if (state.callBlock != none) {
    throw blockError(TzxError::callNeverReturns, state.callBlock);
  }
  if (state.loopBlock != none) {
    throw blockError(TzxError::loopNeverEnds, state.loopBlock);
  }
  if (player != nullptr) {
    player->finish();
  }
}

void TZXTape::play(TapeEventSink& sink) const {
  Player player(*this, sink);
  walk(&player);
}

} // namespace Tape_ns
