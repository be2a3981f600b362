/*
 * Tells header blocks from data blocks by the flag byte and reads the fields a header carries.
 */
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
    // The stored checksum is included, so a matching block cancels to 0: 0xFF ^ 0x01 ^ 0xFE = 0.
    sum = static_cast<std::uint8_t>(sum ^ bytes[index]);
  }
  info.checksumOk = sum == 0;
  // The exact size also keeps the fixed offsets below inside the block.
  if (info.flag < dataFlag && size == headerBlockSize) {
    info.headerType = bytes[headerTypeOffset];
    info.name.assign(reinterpret_cast<const char*>(bytes + nameOffset), nameSize);
    info.dataLength = static_cast<std::uint16_t>(u16At(bytes + dataLengthOffset));
  }
  return info;
}

} // namespace Tape_ns
