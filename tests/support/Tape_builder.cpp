/*
 * Assembles tape images from small byte-producing functions and turns played tape events into
 * short lines of text. The plain block builders take the size from their data and pass it to the
 * Claiming variants, which write whatever size they are given. pzxRomBlock joins a pulse, a data
 * and a pause block into one standard block. On the other side, TapeRecorder folds events into
 * items as they arrive and lines() formats them, while romBlockLines computes the same notation
 * straight from a block's bytes, so the two can be compared.
 */
#include "tests/support/Tape_builder.h"

#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

using Tape_ns::Level;

constexpr unsigned bitsPerByte = 8;
// The top bit of a 32-bit field holds the starting level, which leaves 31 bits for the bit count
// or duration beside it.
constexpr std::uint32_t pzxLevelBit = 0x80000000U;
constexpr std::uint32_t pzxCountWord = 0x8000;
constexpr std::uint32_t pzxShortLimit = 0x8000;
constexpr unsigned wordBits = 16;
constexpr std::uint32_t wordMask = 0xFFFF;

char levelLetter(Level level) {
  switch (level) {
  case Level::low:
    return 'L';
  case Level::high:
    return 'H';
  case Level::toggle:
    break;
  }
  return 'T';
}

// Whether an event of level next continues a run that ended at level last.
bool alternates(Level last, Level next) {
  // A toggle continues only a run of toggles. Its level is relative, so it can't be said to
  // alternate with a fixed low or high.
  if (last == Level::toggle || next == Level::toggle) {
    return last == Level::toggle && next == Level::toggle;
  }
  return last != next;
}

Bytes bytesOfText(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace

Bytes tapBlock(const Bytes& body) {
  // The length field has 16 bits, so body may hold at most 65535 bytes; 65536 would be written as
  // 0.
  return tapBlockClaiming(static_cast<std::uint16_t>(body.size()), body);
}

Bytes tapBlockClaiming(std::uint16_t claimedLength, const Bytes& body) {
  return le16(claimedLength) + body;
}

Bytes pzxBlock(std::string_view tag, const Bytes& data) {
  return pzxBlockClaiming(tag, static_cast<std::uint32_t>(data.size()), data);
}

Bytes pzxBlockClaiming(std::string_view tag, std::uint32_t size, const Bytes& data) {
  return bytesOfText(tag) + le32(size) + data;
}

Bytes pzxHeader(std::uint8_t major, std::uint8_t minor, const std::vector<std::string>& strings) {
  Bytes data{major, minor};
  for (const std::string& text : strings) {
    data = data + bytesOfText(text) + Bytes{0};
  }
  return pzxBlock("PZXT", data);
}

Bytes pzxPulses(const std::vector<PzxPulse>& entries) {
  Bytes data;
  for (const PzxPulse& entry : entries) {
    // A repeated pulse puts a word with bit 15 set and the count before its duration. Durations
    // from 0x8000 up take two words, the upper bits first, again marked by bit 15. Three pulses of
    // 100000 (0x186A0) become 0x8003, 0x8001, 0x86A0.
    if (entry.count > 1) {
      data = data + le16(static_cast<std::uint16_t>(pzxCountWord | entry.count));
    }
    if (entry.duration < pzxShortLimit) {
      data = data + le16(static_cast<std::uint16_t>(entry.duration));
    } else {
      data = data + le16(static_cast<std::uint16_t>(pzxCountWord | entry.duration >> wordBits)) +
             le16(static_cast<std::uint16_t>(entry.duration & wordMask));
    }
  }
  return pzxBlock("PULS", data);
}

Bytes pzxPulseWords(const std::vector<std::uint16_t>& words) {
  Bytes data;
  for (const std::uint16_t word : words) {
    data = data + le16(word);
  }
  return pzxBlock("PULS", data);
}

Bytes pzxData(std::uint32_t bits, bool high, std::uint16_t tail,
              const std::vector<std::uint16_t>& zero, const std::vector<std::uint16_t>& one,
              const Bytes& data) {
  // The numbers of pulses per 0 and 1 bit are single bytes, so each list may hold up to 255
  // entries. bits is written as given and not compared with the size of data.
  Bytes body = le32(bits | (high ? pzxLevelBit : 0)) + le16(tail) +
               Bytes{static_cast<std::uint8_t>(zero.size()), static_cast<std::uint8_t>(one.size())};
  for (const std::uint16_t pulse : zero) {
    body = body + le16(pulse);
  }
  for (const std::uint16_t pulse : one) {
    body = body + le16(pulse);
  }
  return pzxBlock("DATA", body + data);
}

Bytes pzxPause(std::uint32_t duration, bool high) {
  return pzxBlock("PAUS", le32(duration | (high ? pzxLevelBit : 0)));
}

Bytes pzxStop(std::uint16_t flags) { return pzxBlock("STOP", le16(flags)); }

Bytes pzxRomBlock(const Bytes& block) {
  constexpr std::uint16_t romTail = 945;
  constexpr std::uint32_t secondOfPause = 3500000;
  constexpr std::uint8_t firstDataFlag = 0x80;
  constexpr std::uint16_t headerPilot = 8063;
  constexpr std::uint16_t dataPilot = 3223;
  // The flag is the first byte, so block must not be empty. Both pilot counts are odd: a pilot
  // that starts low also ends low, and the two syncs then bring the data to its high start.
  const std::uint16_t pilot = block.front() < firstDataFlag ? headerPilot : dataPilot;
  return pzxPulses({{2168, pilot}, {667}, {735}}) +
         pzxData(static_cast<std::uint32_t>(bitsPerByte * block.size()), true, romTail,
                 {855, 855}, {1710, 1710}, block) +
         pzxPause(secondOfPause, false);
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

void TapeRecorder::blockStart(const Tape_ns::TapeBlock& block) {
  announced.push_back(block);
  Item item;
  item.block = "[" + std::to_string(block.number) + " " + block.kind + " @" +
               std::to_string(block.offset) + "]";
  items.push_back(item);
}

void TapeRecorder::event(const Tape_ns::TapeEvent& tapeEvent) {
  played.push_back(tapeEvent);
  if (!items.empty()) {
    Item& last = items.back();
    // An item that is a block line, or that already ends a block or stops the tape, can't grow.
    // This keeps marks on the last event of a run only. The events 2168 L, 2168 H, 2168 L end"
    // fold into one item, "2168x3 L end".
    if (last.block.empty() && !last.end && !last.stop && last.duration == tapeEvent.duration &&
        alternates(last.last, tapeEvent.level)) {
      ++last.count;
      last.last = tapeEvent.level;
      last.end = tapeEvent.blockEnd;
      last.stop = tapeEvent.stop;
      return;
    }
  }
  Item item;
  item.duration = tapeEvent.duration;
  item.first = tapeEvent.level;
  item.last = tapeEvent.level;
  item.count = 1;
  item.end = tapeEvent.blockEnd;
  item.stop = tapeEvent.stop;
  items.push_back(item);
}

const std::vector<std::string>& TapeRecorder::lines() const {
  // The text is rebuilt on each call in the same member, so a reference from an earlier call shows
  // the new content.
  text.clear();
  for (const Item& item : items) {
    if (!item.block.empty()) {
      text.push_back(item.block);
      continue;
    }
    std::string line = std::to_string(item.duration);
    if (item.count > 1) {
      line += "x" + std::to_string(item.count);
    }
    line += std::string(" ") + levelLetter(item.first);
    line += item.end ? " end" : "";
    line += item.stop ? " stop" : "";
    text.push_back(line);
  }
  return text;
}

std::vector<std::string> romBlockLines(const Bytes& block, std::uint32_t pauseMs) {
  constexpr std::uint8_t dataFlagStart = 0x80;
  constexpr unsigned topBit = 0x80;
  constexpr std::uint64_t tPerMs = 3500;
  std::vector<std::string> lines{block.front() < dataFlagStart ? "2168x8063 L" : "2168x3223 L",
                                 "667 H", "735 L"};
  // Runs of equal bits; every bit starts high.
  int runBit = -1;
  std::uint64_t runLength = 0;
  const auto closeRun = [&] {
    if (runLength > 0) {
      // A bit is two pulses, high then low, so n equal bits make 2n alternating pulses that start
      // high. The byte 0xF0 alone gives "1710x8 H" and "855x8 H".
      lines.push_back((runBit == 1 ? "1710x" : "855x") + std::to_string(2 * runLength) + " H");
    }
  };
  for (const std::uint8_t byte : block) {
    for (unsigned bit = 0; bit < bitsPerByte; ++bit) {
      const int value = ((static_cast<unsigned>(byte) << bit) & topBit) != 0 ? 1 : 0;
      // runBit is kept from byte to byte, so a run can cross byte boundaries. The first bit
      // differs from -1, and closeRun adds nothing then because runLength is still 0.
      if (value != runBit) {
        closeRun();
        runBit = value;
        runLength = 0;
      }
      ++runLength;
    }
  }
  closeRun();
  lines.push_back(std::to_string(tPerMs) + " H");
  // The first millisecond of the pause is the high line above and the rest is low: 1000 ms gives
  // 3500 H and 3496500 L. pauseMs must be at least 1, as the subtraction is unsigned.
  lines.push_back(std::to_string((pauseMs - 1) * tPerMs) + " L end");
  return lines;
}

std::string eventsText(const std::vector<Tape_ns::TapeEvent>& events) {
  std::string text;
  for (const Tape_ns::TapeEvent& event : events) {
    if (!text.empty()) {
      text += ' ';
    }
    text += levelLetter(event.level);
    text += std::to_string(event.duration);
    text += event.blockEnd ? "|" : "";
    text += event.stop ? "!" : "";
  }
  return text;
}

} // namespace test_support
