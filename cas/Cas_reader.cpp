#include "cas/Cas_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tape/Byte_order.h"
#include "tape/Tape_place.h"
#include "tape/Tape_player.h"

namespace Cas_ns {

namespace {

using cas_format::Baud;
using Tape_ns::Level;

// The baud rate the others are counted at.
constexpr std::uint64_t baseBaud = static_cast<std::uint64_t>(Baud::b1200);

// One block of the file.
struct CasBlock {
  std::size_t offset;                 // of its marker
  std::span<const std::uint8_t> data; // its bytes after the marker
};

// The kinds of file a descriptor starts.
enum class FileType : std::uint8_t { basic, binary, ascii };

// The file a descriptor starts, if it is one: its first ten bytes equal
// and of a known type.
std::optional<FileType> descriptorType(std::span<const std::uint8_t> data) {
  if (data.size() < cas_format::typeBytes ||
      !std::all_of(data.begin(), data.begin() + cas_format::typeBytes,
                   [first = data[0]](std::uint8_t byte) { return byte == first; })) {
    return std::nullopt;
  }
  switch (data[0]) {
  case cas_format::basicType:
    return FileType::basic;
  case cas_format::binaryType:
    return FileType::binary;
  case cas_format::asciiType:
    return FileType::ascii;
  default:
    return std::nullopt;
  }
}

// The name of a kind of file.
std::string typeName(FileType type) {
  switch (type) {
  case FileType::basic:
    return "BASIC";
  case FileType::binary:
    return "Binary";
  case FileType::ascii:
    break;
  }
  return "ASCII";
}

// The kind of a data block of a file of type.
std::string dataKind(FileType type) {
  switch (type) {
  case FileType::basic:
    return "BASIC program";
  case FileType::binary:
    return "Binary data";
  case FileType::ascii:
    break;
  }
  return "ASCII data";
}

// What a binary file's data block says of itself: its three addresses,
// when it holds them.
std::string binaryText(std::span<const std::uint8_t> data) {
  if (data.size() < cas_format::binaryAddressBytes) {
    return {};
  }
  const auto address = [&data](std::size_t offset) {
    return Tape_ns::hexNumber(Tape_ns::u16At(data.data() + offset));
  };
  return "start " + address(cas_format::binaryStartOffset) + ", end " +
         address(cas_format::binaryEndOffset) + ", execution " +
         address(cas_format::binaryExecutionOffset);
}

// The blocks between the markers, checked: the file begins with a marker
// and holds more than markers.
std::vector<CasBlock> split(std::span<const std::uint8_t> file) {
  if (file.empty()) {
    throwError(CasError::empty);
  }
  const auto& marker = cas_format::marker;
  if (file.size() < marker.size() || !std::equal(marker.begin(), marker.end(), file.begin())) {
    throwError(CasError::noMarker);
  }
  std::vector<CasBlock> blocks;
  auto at = file.begin();
  while (at != file.end()) {
    const auto start = at + static_cast<std::ptrdiff_t>(marker.size());
    at = std::search(start, file.end(), marker.begin(), marker.end());
    const auto offset = static_cast<std::size_t>(start - file.begin()) - marker.size();
    blocks.push_back(CasBlock{
        offset, file.subspan(offset + marker.size(), static_cast<std::size_t>(at - start))});
  }
  if (std::all_of(blocks.begin(), blocks.end(),
                  [](const CasBlock& block) { return block.data.empty(); })) {
    throwError(CasError::markersOnly);
  }
  return blocks;
}

// Plays blocks as the BIOS writes them, at one baud rate.
class BlockPlayer {
public:
  BlockPlayer(Tape_ns::TapeEventSink& sink, Baud baud)
      : rate(static_cast<std::uint64_t>(baud)), player(sink, cas_format::ticksPerBit * rate) {}

  // A block after a long header (longHeader) or a short one.
  void block(const Tape_ns::TapeBlock& announced, std::span<const std::uint8_t> data,
             bool longHeader) {
    player.block(announced);
    const std::uint64_t seconds =
        longHeader ? cas_format::longSilenceSeconds : cas_format::shortSilenceSeconds;
    player.stretch(seconds * cas_format::ticksPerBit * rate, Level::low);
    const std::uint64_t bits =
        longHeader ? cas_format::longHeaderBits : cas_format::shortHeaderBits;
    for (std::uint64_t bit = 0; bit < bits * rate / baseBaud; ++bit) {
      oneBit();
    }
    for (const std::uint8_t byte : data) {
      playByte(byte);
    }
  }

  // The tape ends with the last stop bit.
  void end() { player.endOnLastPulse(); }

private:
  void cycle(std::uint64_t half) {
    player.stretch(half, Level::low);
    player.stretch(half, Level::high);
  }
  void oneBit() {
    cycle(cas_format::oneHalf);
    cycle(cas_format::oneHalf);
  }
  void playByte(std::uint8_t byte) {
    cycle(cas_format::zeroHalf);
    for (unsigned bit = 0; bit < cas_format::dataBits; ++bit) {
      if (((static_cast<unsigned>(byte) >> bit) & 1U) != 0) {
        oneBit();
      } else {
        cycle(cas_format::zeroHalf);
      }
    }
    for (unsigned stop = 0; stop < cas_format::stopBits; ++stop) {
      oneBit();
    }
  }

  std::uint64_t rate;         // bits per second
  Tape_ns::TapePlayer player; // where the stretches go
};

// What the blocks are: which files they make and which header each gets.
class FileTracker {
public:
  explicit FileTracker(Tape_ns::TapeEventSink& out) : sink(out) {}

  // The next block, announced as what it is and given its header.
  struct Told {
    Tape_ns::TapeBlock block; // the block as announced
    bool longHeader;          // it gets the long header
  };
  Told tell(const CasBlock& cas, std::size_t number, bool last) {
    Told told{Tape_ns::TapeBlock{}, !file.has_value()};
    told.block.number = number;
    told.block.offset = cas.offset;
    const std::span<const std::uint8_t> data = cas.data;
    if (file) {
      told.block.kind = dataKind(*file);
      if (*file == FileType::binary) {
        told.block.text = binaryText(data);
      }
      const bool ends = std::find(data.begin(), data.end(), cas_format::asciiEnd) != data.end();
      if (*file == FileType::ascii && ends) {
        told.block.text = "end of file";
      }
      if (*file != FileType::ascii || ends) {
        file.reset();
      }
    } else if (const auto type = descriptorType(data)) {
      told.block.kind = typeName(*type) + " descriptor";
      told.block.text = std::string(
          data.begin() + cas_format::typeBytes,
          data.begin() + static_cast<std::ptrdiff_t>(
                             std::min(data.size(), cas_format::typeBytes + cas_format::nameBytes)));
      file = type;
      if (last) {
        warn(told.block, "is the last block: the " + typeName(*type) + " file \"" +
                             Tape_ns::printableAscii(told.block.text) + "\" has no data");
      }
    } else {
      told.block.kind = "Custom block";
      if (data.size() < cas_format::typeBytes) {
        warn(told.block, "holds " + Tape_ns::byteCount(data.size()) +
                             ", fewer than a file descriptor's " +
                             std::to_string(cas_format::typeBytes) +
                             " type bytes: it plays as a block of its own");
      }
    }
    return told;
  }

private:
  void warn(const Tape_ns::TapeBlock& block, const std::string& text) {
    sink.warning(Tape_ns::blockPlace(cas_format::name, block.number, block.kind, block.offset) +
                 " " + text);
  }

  Tape_ns::TapeEventSink& sink;
  std::optional<FileType> file; // the file whose data come next; none between files
};

} // namespace

void readCasAt(std::span<const std::uint8_t> file, Baud baud, Tape_ns::TapeEventSink& sink) {
  const std::vector<CasBlock> blocks = split(file);
  BlockPlayer player(sink, baud);
  const std::string rate = std::to_string(static_cast<unsigned>(baud));
  sink.field(Tape_ns::bothField("baud rate", rate, "baudRate", rate));
  FileTracker files(sink);
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    const FileTracker::Told told = files.tell(blocks[index], index + 1, index + 1 == blocks.size());
    player.block(told.block, blocks[index].data, told.longHeader);
  }
  player.end();
}

void readCas(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  readCasAt(file, Baud::b1200, sink);
}

} // namespace Cas_ns
