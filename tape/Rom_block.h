#ifndef SINUVANE_TAPE_ROM_BLOCK_H
#define SINUVANE_TAPE_ROM_BLOCK_H

// The home computer ROM's tape encoding, shared by the TAP block and the
// TZX standard speed block: the pulse timings in T-states, the layout of the
// bytes of a block (flag, payload, checksum) with its 17-byte header, and
// the playing of such a block: a pilot tone, two sync pulses, every byte
// most significant bit first as two pulses a bit, then a pause.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tape/Tape_events.h"
#include "tape/Tape_player.h"

namespace Tape_ns {

namespace rom_encoding {

// One pilot (leader) pulse.
inline constexpr std::uint64_t pilotPulse = 2168;
// Pilot pulses before a header block (flag below dataFlag).
inline constexpr std::uint32_t headerPilotPulses = 8063;
// Pilot pulses before a data block (flag dataFlag or above).
inline constexpr std::uint32_t dataPilotPulses = 3223;
// The first sync pulse, after the last pilot pulse.
inline constexpr std::uint64_t firstSyncPulse = 667;
// The second sync pulse.
inline constexpr std::uint64_t secondSyncPulse = 735;
// Each of the two pulses of a 0 bit.
inline constexpr std::uint64_t zeroBitPulse = 855;
// Each of the two pulses of a 1 bit.
inline constexpr std::uint64_t oneBitPulse = 1710;
// Pulses per bit.
inline constexpr int pulsesPerBit = 2;
// Bits per byte, played most significant first.
inline constexpr int bitsPerByte = 8;
// The pause after a block, in milliseconds, by convention.
inline constexpr std::uint32_t pauseMs = 1000;
// Flags from this value up mark data blocks; below it, headers.
inline constexpr std::uint8_t dataFlag = 0x80;
// Bytes of a header block: flag, 17 header bytes, checksum.
inline constexpr std::size_t headerBlockSize = 19;
// Offset in the block of the header's type byte (0 program .. 3 bytes).
inline constexpr std::size_t headerTypeOffset = 1;
// Offset in the block of the header's file name.
inline constexpr std::size_t nameOffset = 2;
// Characters of the file name, padded with spaces.
inline constexpr std::size_t nameSize = 10;
// Offset in the block of the header's u16 length of the data that follows.
inline constexpr std::size_t dataLengthOffset = 12;

} // namespace rom_encoding

// Pilot pulses the ROM writes before a block whose first byte is flag.
std::uint32_t romPilotPulses(std::uint8_t flag);

// What the report shows of the bytes of one ROM block (flag, payload,
// checksum; size at least 1): the flag, for a header block of 19 bytes with
// a header flag its type, name and data length, and whether the XOR of all
// bytes is 0.
RomBlockInfo describeRomBlock(const std::uint8_t* bytes, std::size_t size);

// Plays bits of data, most significant bit first, each as two pulses of
// zeroPulse or onePulse T-states; of the last byte only its first
// bitsInLastByte bits (1 to 8), of every other byte all eight. Player is a
// TapePlayer, or a reader's own player with its pulse, pulses and pause.
template <class Player>
void playBits(Player& player, std::span<const std::uint8_t> data, int bitsInLastByte,
              std::uint64_t zeroPulse, std::uint64_t onePulse) {
  constexpr unsigned topBit = 0x80;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int bits = i + 1 == data.size() ? bitsInLastByte : rom_encoding::bitsPerByte;
    for (int bit = 0; bit < bits; ++bit) {
      const bool one = ((static_cast<unsigned>(data[i]) << bit) & topBit) != 0;
      player.pulses(one ? onePulse : zeroPulse, rom_encoding::pulsesPerBit);
    }
  }
}

// Plays one block of ROM bytes (at least the flag) with the ROM's timings:
// the pilot its flag byte chooses, the syncs, the bits, then pauseMilliseconds of
// pause under the pause rule.
template <class Player>
void playRomBlock(Player& player, std::span<const std::uint8_t> block,
                  std::uint64_t pauseMilliseconds) {
  namespace rom = rom_encoding;
  player.pulses(rom::pilotPulse, romPilotPulses(block.front()));
  player.pulse(rom::firstSyncPulse);
  player.pulse(rom::secondSyncPulse);
  playBits(player, block, rom::bitsPerByte, rom::zeroBitPulse, rom::oneBitPulse);
  player.pause(pauseMilliseconds);
}

} // namespace Tape_ns

#endif
