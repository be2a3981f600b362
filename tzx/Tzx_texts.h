#ifndef SINUVANE_TZX_TZX_TEXTS_H
#define SINUVANE_TZX_TZX_TEXTS_H

// What the report shows of a TZX block: its kind in words, and the texts it
// carries (group names, descriptions, messages, custom info names, archive
// info, the choices of a select block), converted from ISO 8859-1 with
// 0x0D line ends to UTF-8 with '\n'.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tape/Tape_events.h"
#include "tzx/Tzx_blocks.h"

namespace Tape_ns {

// The block of the given index of a checked table as the report shows it.
TapeBlock tzxBlockInfo(const TzxBlockTable& table, std::size_t index);

// A TZX text (ISO 8859-1, lines ending in 0x0D) as UTF-8 with '\n'.
std::string tzxText(const std::uint8_t* p, std::size_t size);

// The texts of the rows (see TzxText).
void standardSpeedText(TapeBlock& info, TzxBody body); // the ROM block's header
void turboSpeedText(TapeBlock& info, TzxBody body);    // the same, for ROM bytes in 0x11
void kansasCityText(TapeBlock& info, TzxBody body);    // an MSX file descriptor in 0x4B
void pauseText(TapeBlock& info, TzxBody body);         // "Stop the tape" for 0 ms
void namedText(TapeBlock& info, TzxBody body);         // 0x21, 0x30: u8 L, L characters
void selectText(TapeBlock& info, TzxBody body);        // the choices
void messageText(TapeBlock& info, TzxBody body);       // the message
void archiveInfoText(TapeBlock& info, TzxBody body);   // every entry, named
void customInfoText(TapeBlock& info, TzxBody body);    // the name

// The warning of a 0x4B block (see TzxWarn): a count of 0 pulses for a
// bit, which is played as 16.
std::string kansasCityWarning(TzxBody body);

} // namespace Tape_ns

#endif
