#include "tzx/Tzx_texts.h"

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

} // namespace Tape_ns
