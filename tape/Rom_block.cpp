#include "tape/Rom_block.h"

#include "tape/Byte_order.h"

namespace Tape_ns {

using namespace rom_encoding;

std::uint32_t romPilotPulses(std::uint8_t flag) {
  return flag < dataFlag ? headerPilotPulses : dataPilotPulses;
}

RomBlockInfo describeRomBlock(const std::uint8_t* bytes, std::size_t size) {
  RomBlockInfo info;
  info.flag = bytes[0];
  std::uint8_t sum = 0;
  for (std::size_t index = 0; index < size; ++index) {
    sum = static_cast<std::uint8_t>(sum ^ bytes[index]);
  }
  info.checksumOk = sum == 0;
  if (info.flag < dataFlag && size == headerBlockSize) {
    info.headerType = bytes[headerTypeOffset];
    info.name.assign(reinterpret_cast<const char*>(bytes + nameOffset), nameSize);
    info.dataLength = static_cast<std::uint16_t>(u16At(bytes + dataLengthOffset));
  }
  return info;
}

void playBits(TapePlayer& player, std::span<const std::uint8_t> data, int bitsInLastByte,
              std::uint64_t zeroPulse, std::uint64_t onePulse) {
  constexpr unsigned topBit = 0x80;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int bits = i + 1 == data.size() ? bitsInLastByte : bitsPerByte;
    for (int bit = 0; bit < bits; ++bit) {
      const bool one = ((static_cast<unsigned>(data[i]) << bit) & topBit) != 0;
      player.pulses(one ? onePulse : zeroPulse, pulsesPerBit);
    }
  }
}

void playRomBlock(TapePlayer& player, std::span<const std::uint8_t> block,
                  std::uint64_t pauseMilliseconds) {
  player.pulses(pilotPulse, romPilotPulses(block.front()));
  player.pulse(firstSyncPulse);
  player.pulse(secondSyncPulse);
  playBits(player, block, bitsPerByte, zeroBitPulse, oneBitPulse);
  player.pause(pauseMilliseconds);
}

} // namespace Tape_ns
