/*
 * Assembles TZX images in one growing buffer: the constructor writes the file header, and each
 * block method packs its fields into a local body and hands it to block(), which puts the ID in
 * front and returns the builder for chaining. Numbers go through the put helpers, low byte first.
 * Where a block states a length before parts of varying size, those parts are gathered first and
 * measured. Counts and sizes are cast to the width of their field, so callers keep them in range.
 * romTestImages() runs one set of ROM blocks through this builder and the TAP and PZX helpers.
 */
#include "tests/support/Tzx_builder.h"

#include <algorithm>

#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Test_plumbing.h"

namespace test_support {

namespace {

// Bits per byte.
constexpr unsigned bitsPerByte = 8;
// Mask of the low byte.
constexpr unsigned lowByte = 0xFF;
// The signature and its end-of-text byte.
constexpr const char* signature = "ZXTape!\x1A";
// Length of a ROM header's file name.
constexpr std::size_t romNameSize = 10;
// Fixed bytes of a 0x18 block counted by its length, before the data.
constexpr std::uint32_t cswFixed = 10;
// An alphabet of 256 symbols is stored as 0.
constexpr std::size_t fullAlphabet = 256;

// Stores the low 16 bits, low byte first: 2168 is 0x0878 and becomes 78 08. Higher bits are
// dropped, which lets put24 and put32 pass shifted or masked parts of a wider value.
void put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & lowByte));
  out.push_back(static_cast<std::uint8_t>((value >> bitsPerByte) & lowByte));
}
// Bits 0-15 go through put16, then bits 16-23 follow; the top byte of value is not stored, so a
// length must stay below 0x1000000.
void put24(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  out.push_back(static_cast<std::uint8_t>((value >> (2 * bitsPerByte)) & lowByte));
}
void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> (2 * bitsPerByte));
}
void putText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The bytes of an alphabet, every symbol padded to slots pulses.
void putAlphabet(Bytes& out, const std::vector<TzxSymbol>& alphabet, std::size_t slots) {
  for (const TzxSymbol& symbol : alphabet) {
    out.push_back(symbol.flags);
    for (std::size_t slot = 0; slot < slots; ++slot) {
      // A slot beyond the symbol's own pulses is written as 0, so every symbol takes 1 + 2 * slots
      // bytes. With three slots, pulses 667 and 735 are stored as 667, 735, 0 after the flags: 7
      // bytes.
      put16(out, slot < symbol.pulses.size() ? symbol.pulses[slot] : 0);
    }
  }
}

// The most pulses of any symbol of the alphabet.
std::size_t maxPulses(const std::vector<TzxSymbol>& alphabet) {
  // An empty alphabet leaves this at 0, which generalized() then stores as its pulse maximum.
  std::size_t most = 0;
  for (const TzxSymbol& symbol : alphabet) {
    most = std::max(most, symbol.pulses.size());
  }
  return most;
}

} // namespace

Bytes romHeaderBytes(std::uint8_t type, const std::string& name, std::uint16_t length,
                     std::uint16_t parameter1, std::uint16_t parameter2) {
  // The payload is 17 bytes: the type, ten of name and three 16-bit numbers. romBlockBytes gets
  // flag 0 separately and brings the block to its 19 bytes.
  Bytes payload{type};
  for (std::size_t index = 0; index < romNameSize; ++index) {
    payload.push_back(index < name.size() ? static_cast<std::uint8_t>(name[index]) : ' ');
  }
  put16(payload, length);
  put16(payload, parameter1);
  put16(payload, parameter2);
  return romBlockBytes(0x00, payload);
}

TzxBuilder::TzxBuilder(std::uint8_t major, std::uint8_t minor) {
  // Eight bytes of signature and two of version make the 10-byte header; blocks are appended
  // straight after it, so it has to be written first.
  putText(file, signature);
  file.push_back(major);
  file.push_back(minor);
}

// Framing common to the block methods: the ID, then the body untouched. No length is added here
// because its place and width differ between block types; each caller puts its own into body.
TzxBuilder& TzxBuilder::block(std::uint8_t id, const Bytes& body) {
  file.push_back(id);
  file.insert(file.end(), body.begin(), body.end());
  return *this;
}

TzxBuilder& TzxBuilder::raw(const Bytes& bytes) {
  file.insert(file.end(), bytes.begin(), bytes.end());
  return *this;
}

TzxBuilder& TzxBuilder::standard(const Bytes& data, std::uint16_t pauseMs) {
  Bytes body;
  put16(body, pauseMs);
  // The length counts the whole of data, flag and checksum included, and has 16 bits, so one block
  // holds at most 65535 bytes.
  put16(body, static_cast<unsigned>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  return block(0x10, body);
}

TzxBuilder& TzxBuilder::turbo(const Bytes& data, const TzxTurbo& timing) {
  Bytes body;
  // Six 16-bit timings fill offsets 0-11 after the ID, the used bits are at 12, the pause at 13
  // and the 24-bit length at 15, which makes 18 bytes before the data. readTzxDataBlocks() relies
  // on these offsets.
  put16(body, timing.pilotPulse);
  put16(body, timing.firstSync);
  put16(body, timing.secondSync);
  put16(body, timing.zeroPulse);
  put16(body, timing.onePulse);
  put16(body, timing.pilotCount);
  body.push_back(timing.usedBits);
  put16(body, timing.pauseMs);
  put24(body, static_cast<std::uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  return block(0x11, body);
}

TzxBuilder& TzxBuilder::pureTone(std::uint16_t pulse, std::uint16_t count) {
  Bytes body;
  put16(body, pulse);
  put16(body, count);
  return block(0x12, body);
}

TzxBuilder& TzxBuilder::pulseSequence(const std::vector<std::uint16_t>& pulses) {
  // The count is a single byte, so the list may hold 255 pulses at most; each pulse adds two
  // bytes.
  Bytes body{static_cast<std::uint8_t>(pulses.size())};
  for (const std::uint16_t pulse : pulses) {
    put16(body, pulse);
  }
  return block(0x13, body);
}

TzxBuilder& TzxBuilder::pureData(const Bytes& data, std::uint16_t zeroPulse, std::uint16_t onePulse,
                                 std::uint8_t usedBits, std::uint16_t pauseMs) {
  Bytes body;
  // Ten bytes precede the data: two pulse lengths, used bits at offset 4, pause at 5 and the
  // 24-bit length at 7.
  put16(body, zeroPulse);
  put16(body, onePulse);
  body.push_back(usedBits);
  put16(body, pauseMs);
  put24(body, static_cast<std::uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  return block(0x14, body);
}

TzxBuilder& TzxBuilder::directRecording(const Bytes& samples, std::uint16_t tPerSample,
                                        std::uint8_t usedBits, std::uint16_t pauseMs) {
  Bytes body;
  put16(body, tPerSample);
  // Here the pause comes before the used bits, the reverse of the turbo and pure data blocks.
  put16(body, pauseMs);
  body.push_back(usedBits);
  put24(body, static_cast<std::uint32_t>(samples.size()));
  body.insert(body.end(), samples.begin(), samples.end());
  return block(0x15, body);
}

TzxBuilder& TzxBuilder::cswRecording(const std::vector<std::uint32_t>& pulses, std::uint32_t rate,
                                     std::uint8_t compression, std::uint16_t pauseMs,
                                     std::optional<std::uint32_t> statedCount) {
  Bytes data = encodeRle(pulses);
  // The pulses are run-length encoded in either case, and Z-RLE only adds zlib on top. Any other
  // compression value is written to the block as given, with plain RLE data behind it.
  if (compression == cswZrle) {
    data = zlibCompress(data);
  }
  // The count is that of the pulses, not of the encoded bytes. A caller's statedCount replaces it
  // without changing the data, which gives a block whose count disagrees with its contents.
  return cswRecordingData(data, rate, compression,
                          statedCount.value_or(static_cast<std::uint32_t>(pulses.size())), pauseMs);
}

TzxBuilder& TzxBuilder::cswRecordingData(const Bytes& data, std::uint32_t rate,
                                         std::uint8_t compression, std::uint32_t statedCount,
                                         std::uint16_t pauseMs) {
  Bytes body;
  // The length covers what follows it: pause 2, rate 3, compression 1 and pulse count 4, the ten
  // fixed bytes, plus the data.
  put32(body, cswFixed + static_cast<std::uint32_t>(data.size()));
  put16(body, pauseMs);
  put24(body, rate);
  body.push_back(compression);
  put32(body, statedCount);
  body.insert(body.end(), data.begin(), data.end());
  return block(0x18, body);
}

TzxBuilder& TzxBuilder::generalized(const TzxGeneralized& g) {
  const auto totp = static_cast<std::uint32_t>(g.pilotStream.size());
  const std::uint32_t totd =
      g.dataSymbolCount.value_or(static_cast<std::uint32_t>(g.dataStream.size()));
  const std::size_t npp = maxPulses(g.pilotAlphabet);
  const std::size_t npd = maxPulses(g.dataAlphabet);
  unsigned bitsPerSymbol = 0;
  // Finds the fewest bits that can number every symbol of the alphabet: 2 symbols need 1 bit, 3 or
  // 4 need 2, and 256 need 8. An alphabet of one symbol or none needs 0 bits, so its stream takes
  // no bytes.
  while ((std::size_t{1} << bitsPerSymbol) < g.dataAlphabet.size()) {
    ++bitsPerSymbol;
  }
  // Everything after the length field is collected here first, since the length is only known once
  // both alphabets and streams are packed.
  Bytes rest;
  put16(rest, g.pauseMs);
  put32(rest, totp);
  rest.push_back(static_cast<std::uint8_t>(npp));
  rest.push_back(static_cast<std::uint8_t>(g.pilotAlphabet.size() % fullAlphabet));
  put32(rest, totd);
  rest.push_back(static_cast<std::uint8_t>(npd));
  rest.push_back(static_cast<std::uint8_t>(g.dataAlphabet.size() % fullAlphabet));
  // With no pilot symbols in the stream, both the pilot alphabet and the stream are left out,
  // though the sizes above are still written.
  if (totp > 0) {
    putAlphabet(rest, g.pilotAlphabet, npp);
    for (const auto& [symbol, repetitions] : g.pilotStream) {
      rest.push_back(symbol);
      put16(rest, repetitions);
    }
  }
  // The test uses the stated count, so a dataSymbolCount of 0 leaves out the data alphabet and
  // stream even when dataStream has symbols. Any other stated count leaves the bytes below as they
  // are.
  if (totd > 0) {
    putAlphabet(rest, g.dataAlphabet, npd);
    // Rounds up to whole bytes: five symbols of 2 bits are 10 bits and take (10 + 7) / 8 = 2
    // bytes. Starting from zeros means only 1 bits need setting and the unused tail stays 0.
    Bytes stream((g.dataStream.size() * bitsPerSymbol + bitsPerByte - 1) / bitsPerByte, 0);
    std::size_t bit = 0;
    for (const std::uint16_t symbol : g.dataStream) {
      // Walks each symbol from its highest bit down, while bit counts on across symbols and fills
      // every byte from 0x80 downwards. Symbols 2 and 1 at 2 bits each give 10 01, stored as 0x90.
      for (unsigned index = bitsPerSymbol; index-- > 0; ++bit) {
        if (((symbol >> index) & 1U) != 0) {
          stream[bit / bitsPerByte] =
              static_cast<std::uint8_t>(stream[bit / bitsPerByte] | (0x80U >> (bit % bitsPerByte)));
        }
      }
    }
    rest.insert(rest.end(), stream.begin(), stream.end());
  }
  Bytes body;
  put32(body, g.length.value_or(static_cast<std::uint32_t>(rest.size())));
  body.insert(body.end(), rest.begin(), rest.end());
  return block(0x19, body);
}

TzxBuilder& TzxBuilder::pause(std::uint16_t ms) {
  Bytes body;
  put16(body, ms);
  return block(0x20, body);
}

TzxBuilder& TzxBuilder::groupStart(const std::string& name) {
  Bytes body{static_cast<std::uint8_t>(name.size())};
  putText(body, name);
  return block(0x21, body);
}

TzxBuilder& TzxBuilder::groupEnd() { return block(0x22, {}); }

TzxBuilder& TzxBuilder::jump(std::int16_t offset) {
  Bytes body;
  // The cast keeps the two's complement pattern, so an offset of -1 is stored as FF FF.
  put16(body, static_cast<std::uint16_t>(offset));
  return block(0x23, body);
}

TzxBuilder& TzxBuilder::loopStart(std::uint16_t repetitions) {
  Bytes body;
  put16(body, repetitions);
  return block(0x24, body);
}

TzxBuilder& TzxBuilder::loopEnd() { return block(0x25, {}); }

TzxBuilder& TzxBuilder::call(const std::vector<std::int16_t>& offsets) {
  Bytes body;
  // The count is 16 bits wide here, unlike the one-byte counts of select() and pulseSequence().
  put16(body, static_cast<unsigned>(offsets.size()));
  for (const std::int16_t offset : offsets) {
    put16(body, static_cast<std::uint16_t>(offset));
  }
  return block(0x26, body);
}

TzxBuilder& TzxBuilder::returnFromCall() { return block(0x27, {}); }

TzxBuilder& TzxBuilder::select(const std::vector<std::pair<std::int16_t, std::string>>& choices) {
  Bytes rest{static_cast<std::uint8_t>(choices.size())};
  for (const auto& [offset, description] : choices) {
    put16(rest, static_cast<std::uint16_t>(offset));
    rest.push_back(static_cast<std::uint8_t>(description.size()));
    putText(rest, description);
  }
  Bytes body;
  // The 16-bit length counts the choice count and all entries, but not itself. One choice
  // described as "Side A" gives 1 + 2 + 1 + 6 = 10.
  put16(body, static_cast<unsigned>(rest.size()));
  body.insert(body.end(), rest.begin(), rest.end());
  return block(0x28, body);
}

TzxBuilder& TzxBuilder::stopIf48k() { return extension(0x2A, {}); }

TzxBuilder& TzxBuilder::setLevel(std::uint8_t level) { return extension(0x2B, {level}); }

TzxBuilder& TzxBuilder::text(const std::string& description) {
  Bytes body{static_cast<std::uint8_t>(description.size())};
  putText(body, description);
  return block(0x30, body);
}

TzxBuilder& TzxBuilder::message(std::uint8_t seconds, const std::string& text) {
  Bytes body{seconds, static_cast<std::uint8_t>(text.size())};
  putText(body, text);
  return block(0x31, body);
}

// Framed like select(), with a 16-bit length before the entry count, but each entry starts with a
// one-byte type instead of an offset. Each text has a one-byte length, so it may hold 255
// characters at most.
TzxBuilder&
TzxBuilder::archiveInfo(const std::vector<std::pair<std::uint8_t, std::string>>& entries) {
  Bytes rest{static_cast<std::uint8_t>(entries.size())};
  for (const auto& [type, text] : entries) {
    rest.push_back(type);
    rest.push_back(static_cast<std::uint8_t>(text.size()));
    putText(rest, text);
  }
  Bytes body;
  put16(body, static_cast<unsigned>(rest.size()));
  body.insert(body.end(), rest.begin(), rest.end());
  return block(0x32, body);
}

TzxBuilder& TzxBuilder::hardwareType(const std::vector<std::array<std::uint8_t, 3>>& entries) {
  Bytes body{static_cast<std::uint8_t>(entries.size())};
  for (const auto& entry : entries) {
    body.insert(body.end(), entry.begin(), entry.end());
  }
  return block(0x33, body);
}

TzxBuilder& TzxBuilder::kansasCity(const TzxKansasCity& kansasCity) {
  // Bytes between the length field and the data: five 16-bit numbers and the two configuration
  // bytes, 5 * 2 + 2 = 12.
  constexpr std::uint32_t fixed = 12;
  Bytes body;
  put32(body,
        kansasCity.length.value_or(fixed + static_cast<std::uint32_t>(kansasCity.data.size())));
  put16(body, kansasCity.pauseMs);
  put16(body, kansasCity.pilotPulse);
  put16(body, kansasCity.pilotCount);
  put16(body, kansasCity.zeroPulse);
  put16(body, kansasCity.onePulse);
  body.push_back(kansasCity.bitConfig);
  body.push_back(kansasCity.byteConfig);
  body.insert(body.end(), kansasCity.data.begin(), kansasCity.data.end());
  return block(0x4B, body);
}

// The ID 0x5A is the letter Z, so ID and body together repeat a file header of version major.20,
// the ten bytes found where two tapes are joined.
TzxBuilder& TzxBuilder::glue(std::uint8_t major) {
  Bytes body;
  putText(body, "XTape!\x1A");
  body.push_back(major);
  body.push_back(20);
  return block(0x5A, body);
}

TzxBuilder& TzxBuilder::extension(std::uint8_t id, const Bytes& rest) {
  Bytes body;
  // The length excludes the ID and itself: setLevel(1) stores 2B, then 01 00 00 00, then 01.
  put32(body, static_cast<std::uint32_t>(rest.size()));
  body.insert(body.end(), rest.begin(), rest.end());
  return block(id, body);
}

std::vector<RomTapeImage> romTestImages(const RomTape& tape) {
  Bytes tap;
  TzxBuilder tzx;
  Bytes pzx = pzxHeader();
  for (const Bytes& block : tape.blocks) {
    tap = tap + tapBlock(block);
    // The default pause of standard() supplies the 1000 ms. All three images grow in the same
    // loop, so they keep the same blocks in the same order.
    tzx.standard(block);
    pzx = pzx + pzxRomBlock(block);
  }
  return {{"TAP", ".tap", tap}, {"TZX", ".tzx", tzx.bytes()}, {"PZX", ".pzx", pzx}};
}

} // namespace test_support
