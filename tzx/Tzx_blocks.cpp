#include "tzx/Tzx_blocks.h"

#include <algorithm>
#include <cstdio>

#include "tape/Byte_order.h"
#include "tape/Tape_place.h"
#include "tzx/Tzx_csw_block.h"
#include "tzx/Tzx_format.h"

namespace Tape_ns {

namespace {

namespace fmt = tzx_format;

// The lowest bit of a byte.
constexpr unsigned lowBit = 0x01;

// The number of size bytes (0 to 4) at p, low byte first.
std::uint64_t numberAt(const std::uint8_t* p, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t index = size; index > 0; --index) {
    value = (value << byteBits) | p[index - 1];
  }
  return value;
}

// The TZX text of a fault of a 0x18 block.
TzxError tzxErrorOf(CswBlockFault fault) {
  switch (fault) {
  case CswBlockFault::cutShort:
    return TzxError::cutShort;
  case CswBlockFault::sampleRateZero:
    return TzxError::sampleRateZero;
  case CswBlockFault::unknownCompression:
    return TzxError::unknownCompression;
  case CswBlockFault::brokenCompressedData:
    return TzxError::brokenCompressedData;
  case CswBlockFault::pulseDataCutShort:
    return TzxError::pulseDataCutShort;
  case CswBlockFault::wrongPulseCount:
    break;
  }
  return TzxError::wrongPulseCount;
}

// The fault of used bits of a last byte outside 1..8, or none.
std::optional<TzxError> usedBitsFault(std::uint8_t usedBits) {
  if (usedBits == 0 || usedBits > fmt::maxUsedBits) {
    return TzxError::usedBitsOutOfRange;
  }
  return std::nullopt;
}

// A block of data bytes: when it has any, the used bits of the last one
// lie in 1..8. (With none the field speaks of no byte.)
std::optional<TzxError> dataBitsFault(TzxBody body, std::size_t lengthOffset,
                                      std::size_t usedBitsOffset) {
  if (u24At(body.data() + lengthOffset) == 0) {
    return std::nullopt;
  }
  return usedBitsFault(body[usedBitsOffset]);
}

// The entries of a list: count entries from offset first, each headerSize
// bytes whose last is the length of the text that follows. A body that
// ends before its count byte counts one entry, which is then cut.
std::vector<TzxListEntry> listEntries(TzxBody body, std::size_t countOffset, std::size_t first,
                                      std::size_t headerSize, bool& cut) {
  const std::size_t count = body.size() > countOffset ? body[countOffset] : 1;
  std::vector<TzxListEntry> entries;
  std::size_t offset = first;
  cut = false;
  for (std::size_t entry = 0; entry < count; ++entry) {
    if (offset + headerSize > body.size() ||
        offset + headerSize + body[offset + headerSize - 1] > body.size()) {
      cut = true;
      return entries;
    }
    const std::size_t length = body[offset + headerSize - 1];
    entries.push_back(TzxListEntry{&body[offset], body.data() + offset + headerSize, length});
    offset += headerSize + length;
  }
  return entries;
}

// The fault of a list that runs past its body, or none.
std::optional<TzxError> listFault(bool cut) {
  return cut ? std::optional(TzxError::cutShort) : std::nullopt;
}

// An alphabet size byte: 0 stands for 256.
std::size_t alphabetSize(std::uint8_t value) {
  return value == 0 ? fmt::generalized::fullAlphabet : value;
}

// The refusal of error in a block of the given number (from 1), ID and
// file offset: "TZX block 7 (0x13) at offset 0x1F4 " and the error's text,
// then the reason in parentheses when there is one.
TzxException blockErrorAt(std::string_view format, TzxError error, std::size_t number,
                          std::uint8_t id, std::uint64_t offset, const std::string& reason = {}) {
  return TzxException(
      error, blockPlace(format, number, hexByte(id), offset) + " " + errorText(error), reason);
}

// Why a block of row is cut short, when its ID is unknown: a byte framed as
// an ID from inside another block most often is, so the refusal says so,
// and how much of its length (have of the need bytes what) is there.
std::string unknownCutReason(const TzxBlockRow& row, std::size_t have, std::uint64_t need,
                             const char* what) {
  if (&row != &unknownBlockRow) {
    return {};
  }
  return "an unknown block ID, with " + std::to_string(have) + " of the " + std::to_string(need) +
         " bytes " + what;
}

} // namespace

TzxRowLookup::TzxRowLookup(std::span<const TzxBlockRow> base, std::span<const TzxBlockRow> over) {
  rows.fill(&unknownBlockRow);
  for (const std::span<const TzxBlockRow> layer : {base, over}) {
    for (const TzxBlockRow& row : layer) {
      rows[row.id] = &row;
    }
  }
}

void TzxBlockTable::clear() {
  bytes = {};
  table.clear();
}

void TzxBlockTable::frame(std::span<const std::uint8_t> file, const TzxRowLookup& rows,
                          std::string_view formatName) {
  clear();
  bytes = file;
  format = formatName;
  try {
    readHeader();
    for (std::size_t offset = fmt::headerSize; offset < bytes.size();) {
      offset = frameBlock(offset, rows);
    }
    checkTargets();
  } catch (...) {
    bytes = {};
    table.clear();
    throw;
  }
}

void TzxBlockTable::readHeader() {
  const bool hasSignature = bytes.size() >= fmt::headerSize &&
                            std::equal(fmt::signature.begin(), fmt::signature.end(), bytes.begin(),
                                       [](char expected, std::uint8_t got) {
                                         return static_cast<std::uint8_t>(expected) == got;
                                       }) &&
                            bytes[fmt::signature.size()] == fmt::signatureEnd;
  if (!hasSignature) {
    throwError(TzxError::notTzx);
  }
  if (bytes[fmt::majorVersionOffset] != fmt::supportedMajorVersion) {
    throwError(TzxError::unsupportedVersion);
  }
}

std::size_t TzxBlockTable::frameBlock(std::size_t offset, const TzxRowLookup& rows) {
  const std::uint8_t id = bytes[offset];
  const TzxBlockRow& row = rows[id];
  const std::size_t start = offset + 1;
  const std::size_t available = bytes.size() - start;
  const std::size_t number = table.size() + 1;
  const TzxBodyLength& length = row.length;
  if (length.fixed > available) {
    throw blockErrorAt(format, TzxError::cutShort, number, id, offset,
                       unknownCutReason(row, available, length.fixed, "of its length"));
  }
  const std::uint64_t size =
      length.fixed +
      length.unit * numberAt(bytes.data() + start + length.fieldOffset, length.fieldSize);
  if (size > available) {
    throw blockErrorAt(
        format, TzxError::cutShort, number, id, offset,
        unknownCutReason(row, available - length.fixed, size - length.fixed, "its length states"));
  }
  table.push_back(TzxBlock{id, offset, static_cast<std::size_t>(size), &row});
  if (row.check != nullptr) {
    if (const std::optional<TzxError> fault = row.check(body(table.size() - 1))) {
      throw error(*fault, table.size() - 1);
    }
  }
  return start + static_cast<std::size_t>(size);
}

void TzxBlockTable::checkTargets() const {
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (table[index].row->targets == nullptr) {
      continue;
    }
    for (const std::int16_t offset : table[index].row->targets(body(index))) {
      const auto target = static_cast<std::int64_t>(index) + offset;
      if (target < 0 || target >= static_cast<std::int64_t>(table.size())) {
        throw error(TzxError::targetOutsideTape, index);
      }
    }
  }
}

TzxException TzxBlockTable::error(TzxError code, std::size_t index) const {
  return blockErrorAt(format, code, index + 1, table[index].id, table[index].offset);
}

std::string TzxBlockTable::place(std::size_t index) const {
  return blockPlace(format, index + 1, hexByte(table[index].id), table[index].offset);
}

// The checks.

std::optional<TzxError> checkStandardSpeed(TzxBody body) {
  // Its first byte chooses the pilot: without one the block cannot play.
  if (u16At(body.data() + fmt::standard::length) == 0) {
    return TzxError::noData;
  }
  return std::nullopt;
}

// A turbo or pure data block of no data bytes still plays: the turbo
// block's pilot and syncs are stated, and both have their pause.
std::optional<TzxError> checkTurboSpeed(TzxBody body) {
  return dataBitsFault(body, fmt::turbo::length, fmt::turbo::usedBits);
}

std::optional<TzxError> checkPureData(TzxBody body) {
  return dataBitsFault(body, fmt::pureData::length, fmt::pureData::usedBits);
}

std::optional<TzxError> checkDirectRecording(TzxBody body) {
  return dataBitsFault(body, fmt::direct::length, fmt::direct::usedBits);
}

std::optional<TzxError> refuseC64Data(TzxBody) { return TzxError::c64Data; }

std::optional<TzxError> checkCswRecording(TzxBody body) {
  try {
    decodeCswBlock(body.data(), body.size(), [](std::uint32_t) {});
  } catch (const CswBlockFault fault) {
    return tzxErrorOf(fault);
  }
  return std::nullopt;
}

std::optional<TzxError> checkGeneralizedData(TzxBody body) {
  namespace g = fmt::generalized;
  if (body.size() < g::tables) {
    return TzxError::cutShort;
  }
  const std::uint8_t* p = body.data();
  const GeneralizedLayout layout = generalizedLayout(p);
  if (layout.end != body.size()) {
    return TzxError::partsDoNotFit;
  }
  for (std::uint64_t entry = 0; entry < layout.pilotEntries; ++entry) {
    if (p[layout.pilotStream + g::prleSize * entry] >= layout.pilotAlphabet) {
      return TzxError::symbolOutsideAlphabet;
    }
  }
  if ((std::size_t{1} << layout.bitsPerSymbol) != layout.dataAlphabet) {
    for (std::uint64_t symbol = 0; symbol < layout.dataSymbols; ++symbol) {
      if (dataSymbolAt(p + layout.dataStream, layout.bitsPerSymbol, symbol) >=
          layout.dataAlphabet) {
        return TzxError::symbolOutsideAlphabet;
      }
    }
  }
  return std::nullopt;
}

std::optional<TzxError> checkJump(TzxBody body) {
  if (s16At(body.data() + fmt::flow::value) == 0) {
    return TzxError::jumpToItself;
  }
  return std::nullopt;
}

std::optional<TzxError> checkLoopStart(TzxBody body) {
  if (u16At(body.data() + fmt::flow::value) == 0) {
    return TzxError::loopCountZero;
  }
  return std::nullopt;
}

std::optional<TzxError> checkSelect(TzxBody body) {
  bool cut = false;
  selectEntries(body, cut);
  return listFault(cut);
}

std::optional<TzxError> checkArchiveInfo(TzxBody body) {
  bool cut = false;
  archiveEntries(body, cut);
  return listFault(cut);
}

std::optional<TzxError> checkSetLevel(TzxBody body) {
  if (body.size() <= fmt::extension::rest) {
    return TzxError::cutShort;
  }
  return std::nullopt;
}

std::optional<TzxError> checkGlue(TzxBody body) {
  if (body[fmt::glue::majorVersion] != fmt::supportedMajorVersion) {
    return TzxError::unsupportedGlue;
  }
  return std::nullopt;
}

// The reserved bit is refused, as a player that knows its meaning, if it
// ever gets one, would play the block otherwise.
std::optional<TzxError> checkKansasCity(TzxBody body) {
  namespace k = fmt::kansasCity;
  if (body.size() < k::data) {
    return TzxError::cutShort;
  }
  if ((body[k::byteConfig] & k::reservedBit) != 0) {
    return TzxError::reservedBitSet;
  }
  return std::nullopt;
}

// The targets.

std::vector<std::int16_t> jumpTargets(TzxBody body) {
  return {s16At(body.data() + fmt::flow::value)};
}

std::vector<std::int16_t> callTargets(TzxBody body) {
  std::vector<std::int16_t> targets;
  for (std::size_t call = 0; call < u16At(body.data() + fmt::call::count); ++call) {
    targets.push_back(s16At(body.data() + fmt::call::targets + fmt::call::targetSize * call));
  }
  return targets;
}

std::vector<std::int16_t> selectTargets(TzxBody body) {
  bool cut = false;
  std::vector<std::int16_t> targets;
  for (const TzxListEntry& entry : selectEntries(body, cut)) {
    targets.push_back(s16At(entry.header));
  }
  return targets;
}

// The parts of blocks.

std::string hexByte(std::uint8_t value) {
  constexpr std::size_t room = 8;
  char text[room];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

std::int16_t s16At(const std::uint8_t* p) { return static_cast<std::int16_t>(u16At(p)); }

std::vector<TzxListEntry> selectEntries(TzxBody body, bool& cut) {
  namespace s = fmt::select;
  return listEntries(body, s::count, s::entries, s::entryHeaderSize, cut);
}

std::vector<TzxListEntry> archiveEntries(TzxBody body, bool& cut) {
  namespace a = fmt::archive;
  return listEntries(body, a::count, a::entries, a::entryHeaderSize, cut);
}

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
  layout.end = layout.dataStream +
               (std::uint64_t{layout.bitsPerSymbol} * layout.dataSymbols + byteBits - 1) / byteBits;
  return layout;
}

std::size_t dataSymbolAt(const std::uint8_t* stream, unsigned bits, std::uint64_t index) {
  std::size_t symbol = 0;
  std::uint64_t bit = index * bits;
  for (unsigned count = 0; count < bits; ++count, ++bit) {
    const unsigned byte = stream[bit / byteBits];
    const unsigned value = (byte >> (byteBits - 1 - bit % byteBits)) & lowBit;
    symbol = (symbol << 1) | value;
  }
  return symbol;
}

KansasCityLayout kansasCityLayout(TzxBody body) {
  namespace k = fmt::kansasCity;
  const std::uint8_t* p = body.data();
  const auto pulsesOf = [](unsigned nibble) { return nibble == 0 ? k::fullNibble : nibble; };
  const unsigned bits = p[k::bitConfig];
  const unsigned framing = p[k::byteConfig];
  KansasCityLayout layout;
  layout.pilotPulse = u16At(p + k::pilotPulse);
  layout.pilotCount = u16At(p + k::pilotCount);
  layout.zeroPulse = u16At(p + k::zeroPulse);
  layout.onePulse = u16At(p + k::onePulse);
  layout.zeroPulses = pulsesOf(bits >> k::nibbleBits);
  layout.onePulses = pulsesOf(bits & k::nibbleMask);
  layout.leadingBits = (framing >> k::leadingShift) & k::framingCountMask;
  layout.leadingOne = (framing & k::leadingValue) != 0;
  layout.trailingBits = (framing >> k::trailingShift) & k::framingCountMask;
  layout.trailingOne = (framing & k::trailingValue) != 0;
  layout.mostSignificantFirst = (framing & k::mostSignificantFirst) != 0;
  layout.pauseMs = u16At(p + k::pause);
  layout.data = body.subspan(k::data);
  return layout;
}

} // namespace Tape_ns
