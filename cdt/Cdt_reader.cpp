#include "cdt/Cdt_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "cdt/Cdt_format.h"
#include "tape/Byte_order.h"
#include "tzx/Tzx_format.h"
#include "tzx/Tzx_player.h"
#include "tzx/Tzx_reader.h"
#include "tzx/Tzx_rows.h"
#include "tzx/Tzx_texts.h"

namespace Tape_ns {

namespace {

namespace fmt = tzx_format;
namespace ids = tzx_format::id;
namespace fw = cdt_format::firmware;

// The top bit of a CRC.
constexpr unsigned crcTopBit = 0x8000;
// Between the entries of a hardware type block in its report text.
constexpr const char* listSeparator = "; ";

// The CPCs among the computers of a 0x33 block.
struct CpcMachine {
  std::uint8_t id;  // its ID among the computers
  const char* name; // what the report calls it
};
constexpr std::array cpcMachines{
    CpcMachine{cdt_format::machine::cpc464, "Amstrad CPC 464"},
    CpcMachine{cdt_format::machine::cpc664, "Amstrad CPC 664"},
    CpcMachine{cdt_format::machine::cpc6128, "Amstrad CPC 6128"},
    CpcMachine{cdt_format::machine::cpc464Plus, "Amstrad CPC 464+"},
    CpcMachine{cdt_format::machine::cpc6128Plus, "Amstrad CPC 6128+"},
};

// How a tape runs on the machine of a 0x33 entry, by the entry's value.
constexpr std::array runsWords{"runs", "uses its hardware", "runs without its hardware",
                               "does not run"};

// The CPC firmware's CRC-16 of bytes, as stored: most significant bit
// first from 0xFFFF, then inverted.
std::uint16_t firmwareCrc(std::span<const std::uint8_t> bytes) {
  unsigned crc = fw::crcStart;
  for (const std::uint8_t byte : bytes) {
    crc ^= static_cast<unsigned>(byte) << byteBits;
    for (unsigned bit = 0; bit < byteBits; ++bit) {
      crc = (crc & crcTopBit) != 0 ? (crc << 1) ^ fw::crcPolynomial : crc << 1;
    }
  }
  return static_cast<std::uint16_t>((crc ^ fw::crcInverted) & fw::crcStart);
}

// A pause of 0 ms is no pause at all, and no stop.
void playCpcPause(TzxPlayer& player, TzxBody body) {
  player.pause(u16At(body.data() + fmt::pause::duration));
}

std::uint64_t cpcPauseTicks(TzxBody body) {
  return pauseTicksOf(u16At(body.data() + fmt::pause::duration));
}

// The machines of a 0x33 block and how the tape runs on each; the CPCs
// by name, any other machine or device by its type and ID.
void cpcHardwareText(TapeBlock& info, TzxBody body) {
  namespace h = fmt::hardware;
  for (std::size_t entry = 0; entry < body[h::count]; ++entry) {
    const std::uint8_t* p = body.data() + h::entries + h::entrySize * entry;
    const auto cpc =
        std::find_if(cpcMachines.begin(), cpcMachines.end(),
                     [p](const CpcMachine& machine) { return machine.id == p[h::id]; });
    const std::string machine =
        p[h::type] == h::computers && cpc != cpcMachines.end()
            ? std::string(cpc->name)
            : "hardware type " + hexByte(p[h::type]) + ", ID " + hexByte(p[h::id]);
    const std::string runs =
        p[h::value] < runsWords.size() ? runsWords[p[h::value]] : "value " + hexByte(p[h::value]);
    info.text += (entry > 0 ? listSeparator : "") + machine + ": " + runs;
  }
}

// A turbo block that holds a block of the CPC firmware is told as one:
// "CPC firmware block, sync byte 0x2C (a header), 1 segment, CRC ok: file
// GAME, block 1"; any other as TZX tells it.
void cpcTurboText(TapeBlock& info, TzxBody body) {
  namespace t = fmt::turbo;
  const std::uint8_t* p = body.data();
  const std::span data(p + t::data, u24At(p + t::length));
  constexpr std::size_t framing = fw::syncSize + fw::trailerSize;
  constexpr std::size_t perSegment = fw::segmentSize + fw::crcSize;
  if (p[t::usedBits] != fmt::maxUsedBits || data.size() < framing + perSegment ||
      (data.size() - framing) % perSegment != 0 ||
      !std::all_of(data.end() - fw::trailerSize, data.end(),
                   [](std::uint8_t byte) { return byte == fw::trailerByte; })) {
    turboSpeedText(info, body);
    return;
  }
  const std::size_t segments = (data.size() - framing) / perSegment;
  // The first segment whose CRC is wrong, counted from 1; 0 for none.
  std::size_t firstBad = 0;
  for (std::size_t segment = 0; segment < segments && firstBad == 0; ++segment) {
    const auto bytes = data.subspan(fw::syncSize + perSegment * segment, perSegment);
    const auto stored = static_cast<std::uint16_t>((bytes[fw::segmentSize] << byteBits) |
                                                   bytes[fw::segmentSize + 1]);
    if (firmwareCrc(bytes.first(fw::segmentSize)) != stored) {
      firstBad = segment + 1;
    }
  }
  const std::uint8_t sync = data[0];
  info.text = "CPC firmware block, sync byte " + hexByte(sync) +
              (sync == fw::headerSync ? " (a header)"
               : sync == fw::dataSync ? " (data)"
                                      : "") +
              ", " + std::to_string(segments) + (segments == 1 ? " segment" : " segments") + ", " +
              (firstBad != 0   ? "CRC of segment " + std::to_string(firstBad) + " bad"
               : segments == 1 ? "CRC ok"
                               : "CRCs ok");
  if (sync == fw::headerSync && segments == 1) {
    const std::uint8_t* name = data.data() + fw::syncSize;
    const std::size_t length =
        static_cast<std::size_t>(std::find(name, name + fw::nameSize, 0) - name);
    info.text +=
        ": file " + tzxText(name, length) + ", block " + std::to_string(name[fw::blockNumber]);
  }
}

// The row of TZX for id, changed by change.
template <class Change> TzxBlockRow changedRow(std::uint8_t id, Change change) {
  TzxBlockRow row = tzxRow(id);
  change(row);
  return row;
}

} // namespace

const TzxDialect& cdtDialect() {
  static const std::array rows{
      changedRow(ids::turboSpeed, [](TzxBlockRow& row) { row.text = cpcTurboText; }),
      changedRow(ids::pause,
                 [](TzxBlockRow& row) {
                   row.play = playCpcPause;
                   row.text = nullptr;
                   row.ticks = cpcPauseTicks;
                 }),
      changedRow(ids::stopIf48k,
                 [](TzxBlockRow& row) {
                   row.play = nullptr;
                   row.ticks = nullptr;
                 }),
      changedRow(ids::hardwareType, [](TzxBlockRow& row) { row.text = cpcHardwareText; }),
  };
  static const TzxDialect dialect{"CDT", rows};
  return dialect;
}

void readCdt(std::span<const std::uint8_t> file, TapeEventSink& sink) {
  readTzx(file, sink, cdtDialect());
}

} // namespace Tape_ns
