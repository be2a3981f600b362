#include "tape/Rom_block.h"

namespace Tape_ns {

void playBits(TapePlayer& player, std::span<const std::uint8_t> data, unsigned bitsInLastByte,
              std::uint64_t zeroPulse, std::uint64_t onePulse) {
  constexpr unsigned topBit = 0x80;
  constexpr std::uint64_t pulsesPerBit = 2;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const unsigned bits = i + 1 == data.size() ? bitsInLastByte : rom::bitsPerByte;
    for (unsigned bit = 0; bit < bits; ++bit) {
      const bool one = ((data[i] << bit) & topBit) != 0;
      player.pulses(one ? onePulse : zeroPulse, pulsesPerBit);
    }
  }
}

void playRomBlock(TapePlayer& player, std::span<const std::uint8_t> block, std::uint64_t pauseMs) {
  const bool header = block.front() < rom::dataFlagStart;
  player.pulses(rom::pilotPulse, header ? rom::headerPilotPulses : rom::dataPilotPulses);
  player.pulse(rom::firstSyncPulse);
  player.pulse(rom::secondSyncPulse);
  playBits(player, block, rom::bitsPerByte, rom::zeroBitPulse, rom::oneBitPulse);
  player.pause(pauseMs);
}

RomBlockInfo describeRomBlock(std::span<const std::uint8_t> block) {
  RomBlockInfo info;
  info.flag = block.front();
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : block) {
    sum ^= byte;
  }
  info.checksumOk = sum == 0;
  if (block.size() == rom::headerBlockSize && info.flag == rom::headerFlag) {
    info.headerType = block[rom::typeOffset];
    const auto name = block.subspan(rom::nameOffset, rom::nameSize);
    info.name.assign(name.begin(), name.end());
    info.dataLength = static_cast<std::uint16_t>(block[rom::lengthOffset] |
                                                 block[rom::lengthOffset + 1] << rom::bitsPerByte);
  }
  return info;
}

} // namespace Tape_ns
