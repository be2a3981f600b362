/*
 * Keeps the reader's knowledge of each TZX block ID in one constant table and hands it out in two
 * ways: as a lookup that joins the table with a dialect's rows, and as the row of a single ID.
 * openTable passes the lookup to the framing of the block table, and from then on a block reaches
 * its row through a pointer, as tzxBlockInfo does for kind and text. A row names only the fields
 * its block needs; the rest keep their defaults, and tzxBlockInfo tests kind and text for null
 * before it uses them. The table is built at compile time and never changes.
 */
#include "tzx/Tzx_rows.h"

#include <algorithm>
#include <array>

#include "tzx/Tzx_format.h"
#include "tzx/Tzx_player.h"
#include "tzx/Tzx_texts.h"

namespace Tape_ns {

namespace {

namespace fmt = tzx_format;
namespace ids = tzx_format::id;

// A body of size bytes.
constexpr TzxBodyLength fixedBody(std::size_t size) { return {size}; }

// A body of fixed bytes and unit bytes per count of the fieldSize-byte
// number at fieldOffset.
constexpr TzxBodyLength countedBody(std::size_t fixed, std::size_t fieldOffset,
                                    std::size_t fieldSize, std::size_t unit = 1) {
  // The values are positional, so their order must match the members of TzxBodyLength. The number
  // in the field counts units, not always bytes: a pulse sequence passes a unit of fmt::u16Size,
  // so a count of 3 adds 3 * 2 = 6 bytes to fixed. With the default unit of 1 the field is a plain
  // byte length. In the select and archive rows the length also covers the entry count behind it,
  // so fixed ends at the offset of that count; ending it later would count those bytes twice.
  return {fixed, fieldOffset, fieldSize, unit};
}

// A body under the extension rule: a u32 length of the rest, then the rest.
constexpr TzxBodyLength extensionBody() { return unknownBlockRow.length; }

// The block IDs of TZX 1.20, and 0x4B of 1.21.
constexpr std::array rows{
    TzxBlockRow{.id = ids::standardSpeed,
                .kind = "Standard speed data",
                .length = countedBody(fmt::standard::data, fmt::standard::length, fmt::u16Size),
                .check = checkStandardSpeed,
                .play = playStandardSpeed,
                .text = standardSpeedText,
                .ticks = standardSpeedTicks},
    TzxBlockRow{.id = ids::turboSpeed,
                .kind = "Turbo speed data",
                .length = countedBody(fmt::turbo::data, fmt::turbo::length, fmt::u24Size),
                .check = checkTurboSpeed,
                .play = playTurboSpeed,
                .text = turboSpeedText,
                .ticks = turboSpeedTicks},
    TzxBlockRow{.id = ids::pureTone,
                .kind = "Pure tone",
                .length = fixedBody(fmt::tone::size),
                .play = playPureTone,
                .ticks = pureToneTicks},
    TzxBlockRow{.id = ids::pulseSequence,
                .kind = "Pulse sequence",
                .length = countedBody(fmt::sequence::pulses, fmt::sequence::count, fmt::u8Size,
                                      fmt::u16Size),
                .play = playPulseSequence,
                .ticks = pulseSequenceTicks},
    TzxBlockRow{.id = ids::pureData,
                .kind = "Pure data",
                .length = countedBody(fmt::pureData::data, fmt::pureData::length, fmt::u24Size),
                .check = checkPureData,
                .play = playPureData,
                .ticks = pureDataTicks},
    TzxBlockRow{.id = ids::directRecording,
                .kind = "Direct recording",
                .length = countedBody(fmt::direct::data, fmt::direct::length, fmt::u24Size),
                .check = checkDirectRecording,
                .play = playDirectRecording,
                .ticks = directRecordingTicks},
    // Commodore 64 audio is refused before its length is read.
    TzxBlockRow{.id = ids::c64RomData,
                .kind = "C64 ROM type data",
                .length = fixedBody(0),
                .check = refuseC64Data},
    TzxBlockRow{.id = ids::c64TurboData,
                .kind = "C64 turbo tape data",
                .length = fixedBody(0),
                .check = refuseC64Data},
    TzxBlockRow{.id = ids::cswRecording,
                .kind = "CSW recording",
                .length = extensionBody(),
                .check = checkCswRecording,
                .play = playCswRecording,
                .ticks = cswRecordingTicks},
    TzxBlockRow{.id = ids::generalizedData,
                .kind = "Generalized data",
                .length = extensionBody(),
                .check = checkGeneralizedData,
                .play = playGeneralizedData,
                .ticks = generalizedDataTicks},
    TzxBlockRow{.id = ids::pause,
                .kind = "Pause",
                .length = fixedBody(fmt::pause::size),
                .play = playPause,
                .text = pauseText,
                .ticks = pauseTicks},
    TzxBlockRow{
        .id = ids::groupStart,
        .kind = "Group start",
        .length = countedBody(fmt::lengthPrefixed::text, fmt::lengthPrefixed::length, fmt::u8Size),
        .text = namedText},
    TzxBlockRow{.id = ids::groupEnd, .kind = "Group end", .length = fixedBody(0)},
    TzxBlockRow{.id = ids::jump,
                .kind = "Jump to block",
                .length = fixedBody(fmt::flow::size),
                .check = checkJump,
                .flow = TzxFlow::jump,
                .targets = jumpTargets},
    TzxBlockRow{.id = ids::loopStart,
                .kind = "Loop start",
                .length = fixedBody(fmt::flow::size),
                .check = checkLoopStart,
                .flow = TzxFlow::loopStart},
    TzxBlockRow{
        .id = ids::loopEnd, .kind = "Loop end", .length = fixedBody(0), .flow = TzxFlow::loopEnd},
    TzxBlockRow{.id = ids::callSequence,
                .kind = "Call sequence",
                .length = countedBody(fmt::call::targets, fmt::call::count, fmt::u16Size,
                                      fmt::call::targetSize),
                .flow = TzxFlow::call,
                .targets = callTargets},
    TzxBlockRow{.id = ids::returnFromCall,
                .kind = "Return from sequence",
                .length = fixedBody(0),
                .flow = TzxFlow::returnFromCall},
    TzxBlockRow{.id = ids::select,
                .kind = "Select block",
                .length = countedBody(fmt::select::count, fmt::select::length, fmt::u16Size),
                .check = checkSelect,
                .text = selectText,
                .targets = selectTargets},
    TzxBlockRow{.id = ids::stopIf48k,
                .kind = "Stop the tape if in 48K mode",
                .length = extensionBody(),
                .play = playStop,
                .ticks = stopTicks},
    TzxBlockRow{.id = ids::setLevel,
                .kind = "Set signal level",
                .length = extensionBody(),
                .check = checkSetLevel,
                .play = playSetLevel},
    TzxBlockRow{
        .id = ids::text,
        .kind = "Text description",
        .length = countedBody(fmt::lengthPrefixed::text, fmt::lengthPrefixed::length, fmt::u8Size),
        .text = namedText},
    TzxBlockRow{.id = ids::message,
                .kind = "Message",
                .length = countedBody(fmt::message::text, fmt::message::length, fmt::u8Size),
                .text = messageText},
    TzxBlockRow{.id = ids::archiveInfo,
                .kind = "Archive info",
                .length = countedBody(fmt::archive::count, fmt::archive::length, fmt::u16Size),
                .check = checkArchiveInfo,
                .text = archiveInfoText},
    TzxBlockRow{.id = ids::hardwareType,
                .kind = "Hardware type",
                .length = countedBody(fmt::hardware::entries, fmt::hardware::count, fmt::u8Size,
                                      fmt::hardware::entrySize)},
    TzxBlockRow{.id = ids::emulationInfo,
                .kind = "Emulation info",
                .length = fixedBody(fmt::emulationInfoSize)},
    TzxBlockRow{.id = ids::customInfo,
                .kind = "Custom info",
                .length = countedBody(fmt::custom::data, fmt::custom::length, fmt::u32Size),
                .text = customInfoText},
    TzxBlockRow{.id = ids::snapshot,
                .kind = "Snapshot",
                .length = countedBody(fmt::snapshot::data, fmt::snapshot::length, fmt::u24Size)},
    // TZX 1.21's block, played in a file of any minor version.
    TzxBlockRow{.id = ids::kansasCity,
                .kind = "Kansas City Standard data",
                .length = extensionBody(),
                .check = checkKansasCity,
                .play = playKansasCity,
                .text = kansasCityText,
                .ticks = kansasCityTicks,
                .warn = kansasCityWarning},
    // Glue blocks count in the table like every other block.
    TzxBlockRow{
        .id = ids::glue, .kind = "Glue", .length = fixedBody(fmt::glue::size), .check = checkGlue},
};

} // namespace

// The TZX table goes first and the dialect's rows second, since the second set is the one that
// overrides. A dialect therefore lists only the IDs it changes or adds, and each other ID keeps
// its TZX row. For tsxDialect, whose own set is empty, the lookup gives the same rows as for plain
// TZX, and just the name passed to the framing differs.
TzxRowLookup tzxRowLookup(const TzxDialect& dialect) { return TzxRowLookup(rows, dialect.rows); }

// Searches the TZX table alone and knows nothing of dialects, so code that reads a tape under a
// dialect has to go through tzxRowLookup instead. The reference points at a constant that lives as
// long as the program, so it can be kept but not written through: a dialect that wants a changed
// row copies this one and alters the copy. An ID without a row is no error here.
const TzxBlockRow& tzxRow(std::uint8_t id) {
  // The search compares IDs and does not index by them, so the rows may stand in any order. The
  // first match wins: a second row with the same ID would never be found here.
  const auto found =
      std::find_if(rows.begin(), rows.end(), [id](const TzxBlockRow& row) { return row.id == id; });
  // The end iterator must be ruled out before it is dereferenced. The row given instead carries
  // the extension rule as its length, the same one extensionBody takes from it, so a block with an
  // unlisted ID still has a body length.
  return found != rows.end() ? *found : unknownBlockRow;
}

} // namespace Tape_ns
