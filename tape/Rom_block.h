#ifndef SINUVANE_TAPE_ROM_BLOCK_H
#define SINUVANE_TAPE_ROM_BLOCK_H

// The encoding of the Spectrum ROM's tape routines, which TAP blocks and
// TZX standard speed blocks play: a pilot tone, two sync pulses, every byte
// most significant bit first as two pulses a bit, then a pause. Times in
// T-states of the 3.5 MHz clock.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tape/Tape_events.h"
#include "tape/Tape_player.h"

namespace Tape_ns {

namespace rom {

// One pulse of the pilot tone.
inline constexpr std::uint64_t pilotPulse = 2168;
// Pilot pulses before a header block (flag byte below 0x80).
inline constexpr std::uint64_t headerPilotPulses = 8063;
// Pilot pulses before a data block (flag byte 0x80 or above).
inline constexpr std::uint64_t dataPilotPulses = 3223;
// Flag bytes from this one on mark a data block.
inline constexpr std::uint8_t dataFlagStart = 0x80;
// The first sync pulse.
inline constexpr std::uint64_t firstSyncPulse = 667;
// The second sync pulse.
inline constexpr std::uint64_t secondSyncPulse = 735;
// Each of the two pulses of a 0 bit.
inline constexpr std::uint64_t zeroBitPulse = 855;
// Each of the two pulses of a 1 bit.
inline constexpr std::uint64_t oneBitPulse = 1710;
// Milliseconds of pause after a block.
inline constexpr std::uint64_t pauseMs = 1000;
// Bits in a byte.
inline constexpr unsigned bitsPerByte = 8;

// Layout of the payload of a ROM header block (flag 0x00, 19 bytes in all).
//   offset  size  field
//   0        1    type: 0 program, 1 number array, 2 character array, 3 bytes
//   1       10    file name, padded with spaces
//   11       2    length of the data block's payload
//   13       2    autostart line, start address or array name
//   15       2    program length without variables, or 32768
// Bytes of a whole header block: flag, 17 payload bytes, checksum.
inline constexpr std::size_t headerBlockSize = 19;
// Flag byte of a header block.
inline constexpr std::uint8_t headerFlag = 0x00;
// Offset of the type byte in the block (after the flag).
inline constexpr std::size_t typeOffset = 1;
// Offset and size of the file name in the block.
inline constexpr std::size_t nameOffset = 2;
inline constexpr std::size_t nameSize = 10;
// Offset of the data length in the block.
inline constexpr std::size_t lengthOffset = 12;

} // namespace rom

// Plays bits of data, most significant bit first, each as two pulses of
// zeroPulse or onePulse T-states; of the last byte only its first
// bitsInLastByte bits (1 to 8), of every other byte all eight.
void playBits(TapePlayer& player, std::span<const std::uint8_t> data, unsigned bitsInLastByte,
              std::uint64_t zeroPulse, std::uint64_t onePulse);

// Plays one block of ROM bytes (flag, payload, checksum; at least the flag)
// with the ROM's timings: the pilot its flag byte chooses, the syncs, the
// bits, then pauseMs of pause under the pause rule.
void playRomBlock(TapePlayer& player, std::span<const std::uint8_t> block, std::uint64_t pauseMs);

// What a block of ROM bytes holds, for the report: its flag, a header's
// type, name and data length, and whether the checksum holds.
RomBlockInfo describeRomBlock(std::span<const std::uint8_t> block);

} // namespace Tape_ns

#endif
