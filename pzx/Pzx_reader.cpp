#include "pzx/Pzx_reader.h"

#include <string>
#include <string_view>
#include <vector>

#include "pzx/Pzx_format.h"
#include "tape/Byte_order.h"
#include "tape/Rom_block.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"

namespace Pzx_ns {

namespace {

using namespace pzx_format;
using Tape_ns::Level;

constexpr unsigned bitsPerByte = 8;

// One block of the file.
struct Block {
  std::size_t number;                 // counted from 1
  std::size_t offset;                 // of its tag
  std::string tag;                    // its four letters, as stored
  std::span<const std::uint8_t> data; // its data, after the header
};

// The tag as text for people: bytes that are not printable become '?'.
std::string printableTag(std::span<const std::uint8_t> tag) {
  return Tape_ns::printableAscii(
      std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
}

[[noreturn]] void refuse(PzxError error, const Block& block, const std::string& detail = "") {
  throw PzxReadError(error, Tape_ns::blockPlace(name, block.number, block.tag, block.offset) + " " +
                                errorText(error) + detail);
}

// The word at byte at of bytes.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(Tape_ns::u16At(bytes.data() + at));
}

// The double word at byte at of bytes.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Tape_ns::u32At(bytes.data() + at);
}

// One PULS entry: count pulses of duration T.
struct PulseEntry {
  std::uint64_t count;
  std::uint64_t duration;
};

// Reads the PULS entry at word index at, advancing it; false when the
// block ends inside the entry.
bool nextEntry(std::span<const std::uint8_t> data, std::size_t& at, PulseEntry& entry) {
  const auto word = [&](std::uint16_t& value) {
    if (data.size() - at < wordSize) {
      return false;
    }
    value = le16(data, at);
    at += wordSize;
    return true;
  };
  std::uint16_t w = 0;
  if (!word(w)) {
    return false;
  }
  entry.count = 1;
  if (w > longOrCount) {
    entry.count = w & wordLowBits;
    if (!word(w)) {
      return false;
    }
  }
  entry.duration = w;
  if (w >= longOrCount) {
    std::uint16_t low = 0;
    if (!word(low)) {
      return false;
    }
    entry.duration = std::uint64_t{static_cast<std::uint16_t>(w & wordLowBits)} << wordBits | low;
  }
  return true;
}

// Where the fields of a DATA block lie; its fixed fields must be there.
struct DataLayout {
  std::uint32_t bits;    // the bits it plays
  std::size_t zeroCount; // pulses of a 0 bit
  std::size_t oneCount;  // pulses of a 1 bit
  std::size_t zeroTable; // offset of the 0 bit's pulses
  std::size_t oneTable;  // offset of the 1 bit's pulses
  std::size_t bytes;     // offset of the bits' bytes
};

DataLayout layoutOf(std::span<const std::uint8_t> data) {
  DataLayout layout{};
  layout.bits = le32(data, 0) & ~levelBit;
  layout.zeroCount = data[dataZeroCountOffset];
  layout.oneCount = data[dataOneCountOffset];
  layout.zeroTable = dataFixedSize;
  layout.oneTable = layout.zeroTable + wordSize * layout.zeroCount;
  layout.bytes = layout.oneTable + wordSize * layout.oneCount;
  return layout;
}

// The bytes a DATA block's fields need.
std::size_t dataNeeds(std::span<const std::uint8_t> data) {
  const DataLayout layout = layoutOf(data);
  return layout.bytes + (std::size_t{layout.bits} + bitsPerByte - 1) / bitsPerByte;
}

// Refuses a block whose fields do not fit its data.
void check(const Block& block) {
  const auto size = block.data.size();
  if (block.tag == headerTag) {
    if (size < headerVersionSize) {
      refuse(PzxError::tooSmall, block);
    }
    if (block.data[0] != supportedMajor) {
      refuse(PzxError::unsupportedVersion, block, std::to_string(block.data[0]));
    }
  } else if (block.tag == pulsesTag) {
    PulseEntry entry{};
    for (std::size_t at = 0; at < size;) {
      if (!nextEntry(block.data, at, entry)) {
        refuse(PzxError::entryCut, block);
      }
    }
  } else if (block.tag == dataTag) {
    if (size < dataFixedSize || size < dataNeeds(block.data)) {
      refuse(PzxError::tooSmall, block);
    }
  } else if ((block.tag == pauseTag && size < pauseSize) ||
             (block.tag == stopTag && size < stopSize)) {
    refuse(PzxError::tooSmall, block);
  }
}

// The blocks of the file, each checked.
std::vector<Block> blocksOf(std::span<const std::uint8_t> file) {
  std::vector<Block> blocks;
  for (std::size_t at = 0; at < file.size();) {
    Block block{blocks.size() + 1, at, "", {}};
    const std::size_t left = file.size() - at;
    block.tag = printableTag(file.subspan(at, std::min(left, tagSize)));
    if (block.number == 1 && block.tag != headerTag) {
      throw PzxReadError(PzxError::noHeader, errorText(PzxError::noHeader));
    }
    if (left < blockHeaderSize) {
      refuse(PzxError::cutShort, block);
    }
    const std::uint32_t size = le32(file, at + tagSize);
    if (left - blockHeaderSize < size) {
      refuse(PzxError::cutShort, block);
    }
    block.data = file.subspan(at + blockHeaderSize, size);
    check(block);
    blocks.push_back(block);
    at += blockHeaderSize + size;
  }
  if (blocks.empty()) {
    throw PzxReadError(PzxError::noHeader, errorText(PzxError::noHeader));
  }
  return blocks;
}

// The strings of a PZXT after its version: the title, then "; key: value"
// for each pair.
std::string headerText(std::span<const std::uint8_t> data) {
  std::vector<std::string> strings;
  std::string current;
  for (std::size_t i = headerVersionSize; i < data.size(); ++i) {
    if (data[i] == 0) {
      strings.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) {
    strings.push_back(current);
  }
  std::string text = strings.empty() ? "" : strings.front();
  for (std::size_t i = 1; i < strings.size(); i += 2) {
    text += "; " + strings[i] + ": " + (i + 1 < strings.size() ? strings[i + 1] : "");
  }
  return text;
}

// The ROM's bytes of a DATA block that holds them in the ROM's encoding:
// each bit two pulses of the ROM's zero or one, whole bytes, at least one.
// Empty for any other DATA block.
std::span<const std::uint8_t> romBytes(std::span<const std::uint8_t> data) {
  namespace rom = Tape_ns::rom_encoding;
  const DataLayout layout = layoutOf(data);
  const auto isBitOf = [&](std::size_t table, std::size_t count, std::uint64_t pulse) {
    if (count != rom::pulsesPerBit) {
      return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (le16(data, table + wordSize * k) != pulse) {
        return false;
      }
    }
    return true;
  };
  if (layout.bits == 0 || layout.bits % bitsPerByte != 0 ||
      !isBitOf(layout.zeroTable, layout.zeroCount, rom::zeroBitPulse) ||
      !isBitOf(layout.oneTable, layout.oneCount, rom::oneBitPulse)) {
    return {};
  }
  return data.subspan(layout.bytes, layout.bits / bitsPerByte);
}

void playPulses(Tape_ns::TapePlayer& player, std::span<const std::uint8_t> data) {
  player.setLevel(Level::low);
  PulseEntry entry{};
  for (std::size_t at = 0; at < data.size() && nextEntry(data, at, entry);) {
    player.pulses(entry.duration, entry.count);
  }
}

void playData(Tape_ns::TapePlayer& player, std::span<const std::uint8_t> data) {
  constexpr unsigned topBit = 0x80;
  const DataLayout layout = layoutOf(data);
  player.setLevel((le32(data, 0) & levelBit) != 0 ? Level::high : Level::low);
  for (std::uint32_t bit = 0; bit < layout.bits; ++bit) {
    const std::uint8_t byte = data[layout.bytes + bit / bitsPerByte];
    const bool one = ((static_cast<unsigned>(byte) << (bit % bitsPerByte)) & topBit) != 0;
    const std::size_t table = one ? layout.oneTable : layout.zeroTable;
    const std::size_t count = one ? layout.oneCount : layout.zeroCount;
    for (std::size_t k = 0; k < count; ++k) {
      player.pulse(le16(data, table + wordSize * k));
    }
  }
  if (const std::uint16_t tail = le16(data, dataTailOffset); tail != 0) {
    player.tail(tail);
  }
}

void play(Tape_ns::TapePlayer& player, const Block& block) {
  Tape_ns::TapeBlock tapeBlock;
  tapeBlock.number = block.number;
  tapeBlock.offset = block.offset;
  tapeBlock.kind = block.tag;
  if (block.tag == headerTag) {
    tapeBlock.text = headerText(block.data);
  } else if (block.tag == browseTag) {
    tapeBlock.text.assign(block.data.begin(), block.data.end());
  } else if (block.tag == dataTag) {
    // The ROM's bytes are told as a ROM block's are.
    if (const std::span<const std::uint8_t> rom = romBytes(block.data); !rom.empty()) {
      tapeBlock.rom = Tape_ns::describeRomBlock(rom.data(), rom.size());
    }
  }
  player.block(tapeBlock);
  if (block.tag == pulsesTag) {
    playPulses(player, block.data);
  } else if (block.tag == dataTag) {
    playData(player, block.data);
  } else if (block.tag == pauseTag) {
    const std::uint32_t pause = le32(block.data, 0);
    player.statedPause(pause & ~levelBit, (pause & levelBit) != 0 ? Level::high : Level::low);
  } else if (block.tag == stopTag) {
    player.stop();
  }
}

} // namespace

void readPzx(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  const std::vector<Block> blocks = blocksOf(file);
  Tape_ns::TapePlayer player(sink);
  for (const Block& block : blocks) {
    play(player, block);
  }
  player.endTape();
}

} // namespace Pzx_ns
