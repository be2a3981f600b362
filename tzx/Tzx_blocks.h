#ifndef SINUVANE_TZX_TZX_BLOCKS_H
#define SINUVANE_TZX_TZX_BLOCKS_H

// The bottom layer of the TZX reader: the table of a file's blocks (ID,
// offset, body size), framed from its bytes, every block checked as it is
// framed, so that a refusal names the block whose own fields are wrong and
// not one framed from inside it.
//
// What the reader knows of a block ID is one row (TzxBlockRow): its kind in
// words, how its body length is found, its check, how it plays, what its
// report shows and what it does to the flow. The rows of TZX are in
// tzx/Tzx_rows.h; a dialect (TzxDialect) replaces some of them or adds IDs.
// An ID without a row follows the extension rule: a u32 length of the rest,
// then the rest, skipped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tzx/Tzx_errors.h"
#include "tzx/Tzx_format.h"

namespace Tape_ns {

struct TapeBlock;
class TzxPlayer;

// The bytes of a block after its ID.
using TzxBody = std::span<const std::uint8_t>;

// How a block's body length is found: fixed bytes, then unit bytes for
// each count of the fieldSize-byte number at fieldOffset, which lies inside
// the fixed bytes; a fieldSize of 0 is a body of the fixed bytes alone.
struct TzxBodyLength {
  std::size_t fixed = 0;       // bytes before the counted part
  std::size_t fieldOffset = 0; // offset of the count
  std::size_t fieldSize = 0;   // bytes of the count: 0 to 4
  std::size_t unit = 1;        // bytes per count
};

// What a block does to the flow of the tape.
enum class TzxFlow : std::uint8_t {
  next,           // the flow goes on to the next block
  jump,           // 0x23
  loopStart,      // 0x24
  loopEnd,        // 0x25
  call,           // 0x26
  returnFromCall, // 0x27
};

// The first fault of a block's fields, or none; the body has its framed length.
using TzxCheck = std::optional<TzxError> (*)(TzxBody body);
// The targets of a checked block, as offsets from the block's own index.
using TzxTargets = std::vector<std::int16_t> (*)(TzxBody body);
// Plays a checked block.
using TzxPlay = void (*)(TzxPlayer& player, TzxBody body);
// Adds what a checked block's report shows to info, whose number, offset
// and kind are set.
using TzxText = void (*)(TapeBlock& info, TzxBody body);
// The T-states one visit of a checked block lasts as it plays, a stop
// counted as the pause that stands for it (tape/Tape_player.h).
using TzxTicks = std::uint64_t (*)(TzxBody body);
// What is odd in a checked block but does not stop it, for the user to
// hear of; empty when nothing is.
using TzxWarn = std::string (*)(TzxBody body);

// What the reader knows of one block ID.
struct TzxBlockRow {
  std::uint8_t id = 0;          // the ID byte
  const char* kind = nullptr;   // in words, for the report; none for an unknown ID
  TzxBodyLength length;         // how the body length is found
  TzxCheck check = nullptr;     // its check, if any
  TzxPlay play = nullptr;       // how it plays; none for a block that makes no sound
  TzxText text = nullptr;       // more than its kind for the report, if any
  TzxFlow flow = TzxFlow::next; // what it does to the flow
  TzxTargets targets = nullptr; // the blocks it points to, if any
  TzxTicks ticks = nullptr;     // how long it plays; none for a block of no time
  TzxWarn warn = nullptr;       // its warning, if it can have one
};

// The row of every ID that has none: the extension rule, a u32 length of
// the rest, then the rest.
inline constexpr TzxBlockRow unknownBlockRow{
    .length = {tzx_format::extension::rest, tzx_format::extension::length, tzx_format::u32Size}};

// A variant of TZX: its name and the rows it has instead of TZX's or beside
// them. Its rows must outlive every tape read with it.
struct TzxDialect {
  std::string_view name = "TZX";     // the format, in front of every block's refusal
  std::span<const TzxBlockRow> rows; // rows replacing TZX's of their IDs, or of new IDs
};

// The row of each of the 256 IDs: the rows given, later ones over earlier
// ones, and the unknown row for the rest.
class TzxRowLookup {
public:
  // The rows of base with those of over in their place.
  TzxRowLookup(std::span<const TzxBlockRow> base, std::span<const TzxBlockRow> over);
  // The row of id.
  const TzxBlockRow& operator[](std::uint8_t id) const { return *rows[id]; }

private:
  static constexpr std::size_t idCount = 256;
  std::array<const TzxBlockRow*, idCount> rows{}; // per ID
};

// One block of the file.
struct TzxBlock {
  std::uint8_t id = 0;              // the ID byte
  std::size_t offset = 0;           // file offset of the ID byte
  std::size_t bodySize = 0;         // bytes after the ID
  const TzxBlockRow* row = nullptr; // what the reader knows of its ID
};

// The blocks of a TZX file, framed and checked.
class TzxBlockTable {
public:
  // Checks the file header and frames every block of file (which must
  // outlive the table) by rows, checking each as it is framed, then checks
  // every block's targets. A refusal names its block as the dialect's
  // format; it leaves the table empty.
  void frame(std::span<const std::uint8_t> file, const TzxRowLookup& rows, std::string_view format);
  // Forgets the file.
  void clear();

  // The blocks, in file order.
  const std::vector<TzxBlock>& blocks() const { return table; }
  // The block of the given index, from 0.
  const TzxBlock& operator[](std::size_t index) const { return table[index]; }
  // The number of blocks.
  std::size_t size() const { return table.size(); }
  // The body of the block of the given index.
  TzxBody body(std::size_t index) const {
    return bytes.subspan(table[index].offset + 1, table[index].bodySize);
  }
  // The refusal of error in the block of the given index.
  TzxException error(TzxError error, std::size_t index) const;
  // The block of the given index as the refusals name it: "TZX block 7
  // (0x13) at offset 0x1F4".
  std::string place(std::size_t index) const;

private:
  // Checks the file header.
  void readHeader();
  // Frames the block whose ID is at offset; returns the offset after it.
  std::size_t frameBlock(std::size_t offset, const TzxRowLookup& rows);
  // Throws unless every target of every block lies within the tape.
  void checkTargets() const;

  std::span<const std::uint8_t> bytes; // the whole file
  std::vector<TzxBlock> table;         // the blocks in file order
  std::string format = "TZX";          // the name in front of a refusal
};

// Checks of the rows (see TzxCheck): the data blocks, 0x16/0x17, 0x18, 0x19,
// the jump, the loop, the lists, 0x2B, the glue and 0x4B.
std::optional<TzxError> checkStandardSpeed(TzxBody body);
std::optional<TzxError> checkTurboSpeed(TzxBody body);
std::optional<TzxError> checkPureData(TzxBody body);
std::optional<TzxError> checkDirectRecording(TzxBody body);
std::optional<TzxError> refuseC64Data(TzxBody body);
std::optional<TzxError> checkCswRecording(TzxBody body);
std::optional<TzxError> checkGeneralizedData(TzxBody body);
std::optional<TzxError> checkJump(TzxBody body);
std::optional<TzxError> checkLoopStart(TzxBody body);
std::optional<TzxError> checkSelect(TzxBody body);
std::optional<TzxError> checkArchiveInfo(TzxBody body);
std::optional<TzxError> checkSetLevel(TzxBody body);
std::optional<TzxError> checkGlue(TzxBody body);
std::optional<TzxError> checkKansasCity(TzxBody body);

// Targets of the rows (see TzxTargets): 0x23, 0x26 and 0x28.
std::vector<std::int16_t> jumpTargets(TzxBody body);
std::vector<std::int16_t> callTargets(TzxBody body);
std::vector<std::int16_t> selectTargets(TzxBody body);

// The number as "0x" and two upper-case hexadecimal digits.
std::string hexByte(std::uint8_t value);

// The s16 at p.
std::int16_t s16At(const std::uint8_t* p);

// One entry of a 0x28 or 0x32 list: its fixed header and its text.
struct TzxListEntry {
  const std::uint8_t* header = nullptr; // the bytes before the text
  const std::uint8_t* text = nullptr;   // its characters
  std::size_t size = 0;                 // how many
};

// The entries of a 0x28 (select) or 0x32 (archive info) body that lie
// within it, up to its stated count; cut is set when an entry runs past it.
std::vector<TzxListEntry> selectEntries(TzxBody body, bool& cut);
std::vector<TzxListEntry> archiveEntries(TzxBody body, bool& cut);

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

// The layout of a 0x19 body of at least its fixed size.
GeneralizedLayout generalizedLayout(const std::uint8_t* body);

// The symbol number at position index of a 0x19 data stream.
std::size_t dataSymbolAt(const std::uint8_t* stream, unsigned bits, std::uint64_t index);

// The fields of a 0x4B block, its pulse counts and framing bits unpacked.
struct KansasCityLayout {
  std::uint32_t pilotPulse = 0;      // T
  std::uint32_t pilotCount = 0;      // pulses
  std::uint32_t zeroPulse = 0;       // T of each pulse of a 0 bit
  std::uint32_t onePulse = 0;        // T of each pulse of a 1 bit
  unsigned zeroPulses = 0;           // pulses of a 0 bit, 1 to 16
  unsigned onePulses = 0;            // pulses of a 1 bit, 1 to 16
  unsigned leadingBits = 0;          // bits before each byte, 0 to 3
  bool leadingOne = false;           // their value
  unsigned trailingBits = 0;         // bits after each byte, 0 to 3
  bool trailingOne = false;          // their value
  bool mostSignificantFirst = false; // the order of a byte's eight bits
  std::uint32_t pauseMs = 0;         // the pause after the block
  TzxBody data;                      // the bytes
};

// The layout of a checked 0x4B body; a pulse count nibble of 0 stands for 16.
KansasCityLayout kansasCityLayout(TzxBody body);

} // namespace Tape_ns

#endif
