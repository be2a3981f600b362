/*
 * Builds UEF tape images from small byte strings: the chunk functions format a body and pass it to
 * uefChunk(), which adds the ID and length, and uefFile() joins finished chunks behind a header.
 * acornBlock() makes the contents of a data chunk with its two CRCs, and longUefTape() combines
 * all of these into a tape of a requested playing time. The gzip functions compress finished bytes
 * as a separate last step. No state is kept between calls.
 */
#include "tests/support/Uef_builder.h"

#include <algorithm>
#include <bit>
#include <random>
#include <stdexcept>
#include <string>

#include <zlib.h>

#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

constexpr std::uint16_t dataId = 0x0100;
constexpr std::uint16_t carrierId = 0x0110;
constexpr std::uint16_t gapId = 0x0112;
constexpr std::uint16_t originId = 0x0000;
constexpr std::uint16_t targetMachineId = 0x0005;
// zlib's window bits for a gzip stream, and its default memory level.
constexpr int gzipWindowBits = 15 + 16;
constexpr int memoryLevel = 8;
// Bytes deflated at a time.
constexpr std::size_t deflatePiece = std::size_t{64} * 1024;

// The Acorn cassette filing system's block fields.
constexpr std::uint8_t syncByte = 0x2A;
constexpr std::uint8_t lastBlockFlag = 0x80;
constexpr std::uint32_t loadAddress = 0x00001900;
constexpr std::uint32_t executionAddress = 0x00008023;
constexpr std::size_t spareBytes = 4;
constexpr std::uint16_t crcPolynomial = 0x1021;
constexpr unsigned bitsPerByte = 8;
constexpr std::uint16_t crcTopBit = 0x8000;

// The long tape: 256-byte blocks, 32 to a file; a lead tone of 5 s before
// each file, 0.625 s between blocks, a gap of 1 s between files; timed in
// units of 1/4800 s at the base frequency of 1200 Hz.
constexpr std::size_t blockBytes = 256;
constexpr std::uint16_t blocksPerFile = 32;
// At 2 units a cycle, 12000 cycles are 24000 units, or 5 s at 4800 units a second; 1500 cycles
// make 0.625 s in the same way.
constexpr std::uint16_t leadCycles = 12000;
constexpr std::uint16_t blockCycles = 1500;
constexpr std::uint16_t fileGap = 2400;
constexpr std::uint64_t unitsPerSecond = 4800;
constexpr std::uint64_t unitsPerCycle = 2;
// 40 units are 1/120 s, the time of ten bits at 1200 baud: a start bit, eight data bits and a stop
// bit.
constexpr std::uint64_t unitsPerByte = 40;
constexpr std::uint64_t unitsPerGapStep = 2;
constexpr std::uint32_t randomSeed = 2026;
constexpr std::uint8_t electron = 0x10;

// The CRC of the cassette filing system: CRC-16, polynomial 0x1021, from
// 0, high bit first.
std::uint16_t acornCrc(const Bytes& bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    // Each byte enters at the top of the register and is shifted out bit by bit. A lone byte 0x01
    // gives 0x0100, reaches 0x8000 after seven shifts, and the eighth finds the top bit set and
    // leaves 0x1021. The casts drop whatever is shifted beyond 16 bits. No bytes give 0.
    crc = static_cast<std::uint16_t>(crc ^ (byte << bitsPerByte));
    for (unsigned bit = 0; bit < bitsPerByte; ++bit) {
      crc = static_cast<std::uint16_t>((crc & crcTopBit) != 0 ? (crc << 1) ^ crcPolynomial
                                                              : crc << 1);
    }
  }
  return crc;
}

// The CRC high byte first, as the block stores it.
Bytes crcBytes(const Bytes& bytes) {
  const std::uint16_t crc = acornCrc(bytes);
  return {static_cast<std::uint8_t>(crc >> bitsPerByte), static_cast<std::uint8_t>(crc)};
}

// One gzip stream of data and then zeros bytes of 0x00, with fileName in
// its header when there is one.
Bytes deflateGzip(const Bytes& data, std::uint64_t zeros, std::string_view fileName) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzipWindowBits, memoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  // zlib keeps the pointers to the name and the header and reads them while deflating, so both
  // must live until the stream is finished. The copy also supplies the terminating zero that a
  // string_view need not have.
  std::string name(fileName);
  gz_header header{};
  if (!name.empty()) {
    header.name = reinterpret_cast<Bytef*>(name.data());
    // zlib accepts a header only after deflateInit2 and before the first deflate call.
    deflateSetHeader(&stream, &header);
  }
  const Bytes padding(deflatePiece, 0);
  Bytes room(deflatePiece);
  Bytes out;
  const auto pump = [&](const std::uint8_t* bytes, std::size_t size, int flush) {
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    do {
      stream.next_out = room.data();
      stream.avail_out = static_cast<uInt>(room.size());
      result = deflate(&stream, flush);
      // Only the filled part of room is copied: its size less what deflate left free.
      out.insert(out.end(), room.data(), room.data() + (room.size() - stream.avail_out));
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  };
  pump(data.data(), data.size(), Z_NO_FLUSH);
  // The zeros are fed from one shared piece, so a huge count never needs a buffer of that size.
  // 150000 zeros go in as 65536, 65536 and 18928.
  for (std::uint64_t left = zeros; left > 0;) {
    const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(left, deflatePiece));
    left -= now;
    pump(padding.data(), now, Z_NO_FLUSH);
  }
  // Ends the stream without new input; it has to come after all data and before deflateEnd, which
  // releases zlib's state.
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&stream);
  return out;
}

} // namespace

Bytes uefHeader(std::uint8_t minor, std::uint8_t major) {
  // The zero is part of the ten-byte signature, and the minor version is stored before the major
  // one.
  Bytes header{'U', 'E', 'F', ' ', 'F', 'i', 'l', 'e', '!', 0};
  header.push_back(minor);
  header.push_back(major);
  return header;
}

Bytes uefChunk(std::uint16_t id, const Bytes& body) {
  return uefChunkClaiming(id, static_cast<std::uint32_t>(body.size()), body);
}

// The stated length is independent of body, so a chunk can claim more or less than it holds;
// uefChunk() passes the true size. The length leaves out the six bytes of ID and length.
Bytes uefChunkClaiming(std::uint16_t id, std::uint32_t length, const Bytes& body) {
  return le16(id) + le32(length) + body;
}

Bytes uefFile(const std::vector<Bytes>& chunks) {
  Bytes file = uefHeader();
  for (const Bytes& chunk : chunks) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

Bytes uefData(const Bytes& bytes) { return uefChunk(dataId, bytes); }

Bytes uefRawBits(std::uint8_t unusedBits, const Bytes& bytes) {
  return uefChunk(0x0102, Bytes{unusedBits} + bytes);
}

Bytes uefDefinedFormat(std::uint8_t dataBits, char parity, std::int8_t stopBits,
                       const Bytes& bytes) {
  // The signed stop bit count is stored as its two's complement byte, so -1 becomes FF.
  return uefChunk(0x0104, Bytes{dataBits, static_cast<std::uint8_t>(parity),
                                static_cast<std::uint8_t>(stopBits)} +
                              bytes);
}

Bytes uefCarrier(std::uint16_t cycles) { return uefChunk(carrierId, le16(cycles)); }

Bytes uefCarrierWithByte(std::uint16_t before, std::uint16_t after) {
  return uefChunk(0x0111, le16(before) + le16(after));
}

Bytes uefGap(std::uint16_t n) { return uefChunk(gapId, le16(n)); }

Bytes uefBaseFrequency(float hertz) {
  // The float's own bit pattern is stored, low byte first: 1200.0 is 0x44960000 and becomes 00 00
  // 96 44.
  return uefChunk(0x0113, le32(std::bit_cast<std::uint32_t>(hertz)));
}

Bytes uefSecurityCycles(std::uint32_t cycles, char first, char last, const Bytes& bytes) {
  const Bytes count = le32(cycles);
  // The cycle count has only 24 bits in this chunk, so the highest of the four bytes is left out.
  return uefChunk(0x0114, Bytes{count[0], count[1], count[2], static_cast<std::uint8_t>(first),
                                static_cast<std::uint8_t>(last)} +
                              bytes);
}

Bytes uefPhaseChange(std::uint16_t degrees) { return uefChunk(0x0115, le16(degrees)); }

Bytes uefFloatGap(float seconds) {
  return uefChunk(0x0116, le32(std::bit_cast<std::uint32_t>(seconds)));
}

Bytes uefBaud(std::uint16_t baud) { return uefChunk(0x0117, le16(baud)); }

Bytes uefText(std::uint16_t id, std::string_view text) {
  Bytes body(text.begin(), text.end());
  // The terminating zero belongs to the body and is counted in the chunk length: 14 characters
  // give a length of 15.
  body.push_back(0);
  return uefChunk(id, body);
}

Bytes gzipped(const Bytes& data, std::string_view fileName) {
  return deflateGzip(data, 0, fileName);
}

Bytes gzippedWithZeros(const Bytes& data, std::uint64_t zeros) {
  return deflateGzip(data, zeros, {});
}

Bytes acornBlock(std::string_view fileName, std::uint16_t number, const Bytes& data, bool last) {
  Bytes header(fileName.begin(), fileName.end());
  header.push_back(0);
  header = header + le32(loadAddress) + le32(executionAddress) + le16(number) +
           le16(static_cast<std::uint16_t>(data.size()));
  header.push_back(last ? lastBlockFlag : 0);
  header.insert(header.end(), spareBytes, 0);
  // The header CRC covers the name up to the spare bytes, not the sync byte in front; the data has
  // a CRC of its own. With the name FILE0 and 256 data bytes the block is 1 + 23 + 2 + 256 + 2 =
  // 284 bytes.
  return Bytes{syncByte} + header + crcBytes(header) + data + crcBytes(data);
}

Bytes longUefTape(std::uint32_t seconds) {
  // The fixed seed makes repeated calls with the same length return the same tape.
  std::mt19937 random(randomSeed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Bytes> chunks{uefText(originId, "Sinuvane tests"),
                            uefChunk(targetMachineId, {electron})};
  std::uint64_t units = 0;
  // The time is tested only between files, so the tape ends with a whole file and may run longer
  // than asked. The first file takes 485320 units, about 101 s, so a request for 60 s gives one
  // file. For 0 seconds only the two leading chunks are written.
  for (unsigned file = 0; units < seconds * unitsPerSecond; ++file) {
    const std::string name = "FILE" + std::to_string(file);
    for (std::uint16_t number = 0; number < blocksPerFile; ++number) {
      const std::uint16_t cycles = number == 0 ? leadCycles : blockCycles;
      chunks.push_back(uefCarrier(cycles));
      Bytes data(blockBytes);
      std::generate(data.begin(), data.end(),
                    [&] { return static_cast<std::uint8_t>(byte(random)); });
      // Only block 31, the last of the 32, carries the last-block flag.
      const Bytes block = acornBlock(name, number, data, number + 1 == blocksPerFile);
      chunks.push_back(uefData(block));
      // Adds the playing time of the tone and of the whole block, with its header and CRCs, not
      // just the 256 data bytes.
      units += unitsPerCycle * cycles + unitsPerByte * block.size();
    }
    chunks.push_back(uefGap(fileGap));
    units += unitsPerGapStep * fileGap;
  }
  return uefFile(chunks);
}

} // namespace test_support
