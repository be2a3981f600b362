#include "tzx/Tzx_texts.h"

#include <algorithm>
#include <iterator>

#include "tape/Byte_order.h"
#include "tape/Rom_block.h"
#include "tzx/Tzx_format.h"

namespace Tape_ns {

namespace {

namespace fmt = tzx_format;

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

// The text of a list entry.
std::string textOf(const TzxListEntry& entry) { return tzxText(entry.text, entry.size); }

// The fewest bytes of a ROM block that has a checksum: its flag and it.
constexpr std::size_t minimumRomBlock = 2;

// An MSX file descriptor: its type byte ten times, then its name.
constexpr std::size_t msxDescriptorSize = 16;
constexpr std::size_t msxTypeSize = 10;

// The type bytes of an MSX file descriptor.
struct MsxFileType {
  std::uint8_t byte; // repeated ten times
  const char* name;  // what the file holds
};
constexpr MsxFileType msxFileTypes[] = {
    {0xD3, "BASIC"},
    {0xD0, "binary"},
    {0xEA, "ASCII"},
};

} // namespace

std::string tzxText(const std::uint8_t* p, std::size_t size) {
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

TapeBlock tzxBlockInfo(const TzxBlockTable& table, std::size_t index) {
  const TzxBlock& block = table[index];
  TapeBlock info;
  info.number = index + 1;
  info.offset = block.offset;
  info.kind = block.row->kind != nullptr ? block.row->kind : "Unknown block " + hexByte(block.id);
  if (block.row->text != nullptr) {
    block.row->text(info, table.body(index));
  }
  return info;
}

void standardSpeedText(TapeBlock& info, TzxBody body) {
  info.rom = describeRomBlock(body.data() + fmt::standard::data,
                              u16At(body.data() + fmt::standard::length));
}

// A turbo block holds the ROM's bytes (flag, payload, checksum) when it
// plays whole bytes at the ROM's bit timings, or when they end in the
// ROM's checksum.
void turboSpeedText(TapeBlock& info, TzxBody body) {
  namespace t = fmt::turbo;
  namespace rom = rom_encoding;
  const std::uint8_t* p = body.data();
  const std::size_t size = u24At(p + t::length);
  if (size == 0 || p[t::usedBits] != fmt::maxUsedBits) {
    return;
  }
  const RomBlockInfo block = describeRomBlock(p + t::data, size);
  const bool romBits =
      u16At(p + t::zeroPulse) == rom::zeroBitPulse && u16At(p + t::onePulse) == rom::oneBitPulse;
  if (romBits || (size >= minimumRomBlock && block.checksumOk)) {
    info.rom = block;
  }
}

// The MSX BIOS writes a file as a descriptor block, ten bytes of its type
// and six of its name, then the file's data blocks.
void kansasCityText(TapeBlock& info, TzxBody body) {
  const TzxBody data = kansasCityLayout(body).data;
  if (data.size() != msxDescriptorSize ||
      !std::all_of(data.begin(), data.begin() + msxTypeSize,
                   [&](std::uint8_t byte) { return byte == data[0]; })) {
    return;
  }
  const auto type = std::find_if(std::begin(msxFileTypes), std::end(msxFileTypes),
                                 [&](const MsxFileType& known) { return known.byte == data[0]; });
  if (type == std::end(msxFileTypes)) {
    return;
  }
  std::string name = tzxText(data.data() + msxTypeSize, msxDescriptorSize - msxTypeSize);
  name.erase(name.find_last_not_of(' ') + 1);
  info.text = std::string("MSX ") + type->name + " file " + name;
}

void pauseText(TapeBlock& info, TzxBody body) {
  if (u16At(body.data() + fmt::pause::duration) == 0) {
    info.kind = "Stop the tape";
  }
}

void namedText(TapeBlock& info, TzxBody body) {
  namespace l = fmt::lengthPrefixed;
  info.text = tzxText(body.data() + l::text, body[l::length]);
}

void messageText(TapeBlock& info, TzxBody body) {
  info.text = tzxText(body.data() + fmt::message::text, body[fmt::message::length]);
}

void customInfoText(TapeBlock& info, TzxBody body) {
  info.text = tzxText(body.data() + fmt::custom::name, fmt::custom::nameSize);
  info.text.erase(info.text.find_last_not_of(' ') + 1);
}

void selectText(TapeBlock& info, TzxBody body) {
  bool cut = false;
  const auto entries = selectEntries(body, cut);
  for (std::size_t entry = 0; entry < entries.size(); ++entry) {
    // The block's number is its index plus 1, and so is the target's.
    const auto target = static_cast<std::int64_t>(info.number) + s16At(entries[entry].header);
    info.text += (entry > 0 ? listSeparator : "") + std::string("Choice ") +
                 std::to_string(entry + 1) + ": " + textOf(entries[entry]) + " (block " +
                 std::to_string(target) + ")";
  }
}

void archiveInfoText(TapeBlock& info, TzxBody body) {
  bool cut = false;
  const auto entries = archiveEntries(body, cut);
  for (std::size_t entry = 0; entry < entries.size(); ++entry) {
    info.text += (entry > 0 ? listSeparator : "") + archiveTypeName(entries[entry].header[0]) +
                 ": " + textOf(entries[entry]);
  }
}

std::string kansasCityWarning(TzxBody body) {
  namespace k = fmt::kansasCity;
  const unsigned bits = body[k::bitConfig];
  const bool zero = (bits >> k::nibbleBits) == 0;
  const bool one = (bits & k::nibbleMask) == 0;
  if (!zero && !one) {
    return {};
  }
  const std::string sixteen = std::to_string(k::fullNibble);
  if (zero && one) {
    return "counts 0 pulses for a 0 bit and for a 1 bit, each played as " + sixteen;
  }
  return std::string("counts 0 pulses for a ") + (zero ? "0" : "1") + " bit, played as " + sixteen;
}

} // namespace Tape_ns
