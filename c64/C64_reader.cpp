#include "c64/C64_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "c64/C64_format.h"
#include "tape/Byte_order.h"
#include "tape/Tape_fields.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"

namespace C64_ns {

namespace {

using namespace c64_format;

// The halves of a full cycle.
constexpr std::uint64_t halvesPerCycle = 2;
// What the one block of the tape is.
constexpr std::string_view blockKind = "Pulse data";

// The header's fields, checked.
struct Header {
  std::uint8_t version = 0;
  std::uint8_t machine = 0;
  std::uint8_t video = 0;
  std::uint32_t size = 0; // bytes of pulse data declared
};

// "Commodore TAP THING at offset 0xOFFSET".
std::string placeOf(std::string_view thing, std::size_t offset) {
  return std::string(name) + " " + std::string(thing) + " at offset " + Tape_ns::hexNumber(offset);
}

[[noreturn]] void refuseHeader(C64TapError error, std::size_t offset,
                               const std::string& detail = "") {
  throw C64TapReadError(error, placeOf("header", offset) + " " + errorText(error) + detail);
}

[[noreturn]] void refuseValue(C64TapError error, std::size_t offset) {
  throw C64TapReadError(error, placeOf("value", offset) + " " + errorText(error));
}

// The header of file, every field checked against the file.
Header checkedHeader(std::span<const std::uint8_t> file) {
  if (file.size() < headerSize) {
    throw C64TapReadError(C64TapError::tooShort, errorText(C64TapError::tooShort));
  }
  if (!std::equal(signature.begin(), signature.end(), file.begin(),
                  [](char expected, std::uint8_t got) {
                    return static_cast<std::uint8_t>(expected) == got;
                  })) {
    throw C64TapReadError(C64TapError::noSignature, errorText(C64TapError::noSignature));
  }
  Header header;
  header.version = file[versionOffset];
  header.machine = file[machineOffset];
  header.video = file[videoOffset];
  header.size = Tape_ns::u32At(file.data() + sizeOffset);
  if (header.version > lastVersion) {
    refuseHeader(C64TapError::unsupportedVersion, versionOffset, std::to_string(header.version));
  }
  if (header.machine >= machines.size()) {
    refuseHeader(C64TapError::unknownMachine, machineOffset, std::to_string(header.machine));
  }
  if (header.video >= videoStandards.size()) {
    refuseHeader(C64TapError::unknownVideo, videoOffset, std::to_string(header.video));
  }
  if (header.size == 0) {
    refuseHeader(C64TapError::noData, sizeOffset);
  }
  if (const std::size_t present = file.size() - headerSize; header.size > present) {
    refuseHeader(C64TapError::dataPastEnd, sizeOffset,
                 " (" + std::to_string(header.size) + " bytes, " + std::to_string(present) +
                     " present)");
  }
  return header;
}

// The machine cycles of the value at byte at of data, at moved past it;
// refuses a long value that is cut short or lasts no time.
std::uint64_t nextValue(std::span<const std::uint8_t> data, std::size_t& at, std::uint8_t version) {
  const std::size_t start = at++;
  if (const std::uint8_t step = data[start]; step != 0) {
    return cyclesPerStep * step;
  }
  if (version == version0) {
    return overflowCycles;
  }
  if (data.size() - at < longValueSize) {
    refuseValue(C64TapError::longValueCut, headerSize + start);
  }
  const std::uint32_t cycles = Tape_ns::u24At(data.data() + at);
  at += longValueSize;
  if (cycles == 0) {
    refuseValue(C64TapError::zeroLongValue, headerSize + start);
  }
  return cycles;
}

// Refuses data of which a value is bad; in version 0 every byte is good.
void checkValues(std::span<const std::uint8_t> data, std::uint8_t version) {
  if (version == version0) {
    return;
  }
  for (std::size_t at = 0; at < data.size();) {
    nextValue(data, at, version);
  }
}

// The header's facts for the report.
void logFields(const Header& header, std::uint64_t clock, Tape_ns::TapeEventSink& sink) {
  using Tape_ns::bothField;
  using Tape_ns::jsonString;
  const std::string version = std::to_string(header.version);
  sink.field(bothField("version", version + " (" + std::string(versionKinds[header.version]) + ")",
                       "version", version));
  const std::string machine(machines[header.machine].name);
  sink.field(bothField("machine", machine, "machine", jsonString(machine)));
  const std::string video(videoStandards[header.video]);
  sink.field(bothField("video standard", video, "videoStandard", jsonString(video)));
  sink.field(bothField("machine clock", std::to_string(clock) + " Hz", "machineClock",
                       std::to_string(clock)));
  const std::string size = std::to_string(header.size);
  sink.field(bothField("data size", Tape_ns::byteCount(header.size), "dataSize", size));
}

// The warning for bytes after the declared data: "Commodore TAP header at
// offset 0x10 gives a data size of 6, but 10 bytes follow the header;
// those past the size are not played".
std::string unplayedBytesWarning(std::uint32_t size, std::size_t present) {
  return placeOf("header", sizeOffset) + " gives a data size of " + std::to_string(size) +
         ", but " + std::to_string(present) +
         " bytes follow the header; those past the size are not played";
}

} // namespace

void readC64Tap(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  const Header header = checkedHeader(file);
  const auto data = file.subspan(headerSize, header.size);
  checkValues(data, header.version);

  const Machine& machine = machines[header.machine];
  const std::uint64_t clock = header.video == pal ? machine.palClock : machine.ntscClock;
  Tape_ns::TapePlayer player(sink, ticksPerCycle * clock);
  logFields(header, clock, sink);
  if (const std::size_t present = file.size() - headerSize; present > header.size) {
    sink.warning(unplayedBytesWarning(header.size, present));
  }
  Tape_ns::TapeBlock block;
  block.number = 1;
  block.offset = headerSize;
  block.kind = blockKind;
  player.block(block);
  // Levels alternate from low: in version 2 every value is one half-wave;
  // before, every value is a full cycle of two equal halves, low first.
  for (std::size_t at = 0; at < data.size();) {
    const std::uint64_t ticks = ticksPerCycle * nextValue(data, at, header.version);
    if (header.version == version2) {
      player.pulse(ticks);
    } else {
      player.pulse(ticks / halvesPerCycle);
      player.pulse(ticks / halvesPerCycle);
    }
  }
  player.endOnLastPulse();
}

} // namespace C64_ns
