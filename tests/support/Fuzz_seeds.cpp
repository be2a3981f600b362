#include "tests/support/Fuzz_seeds.h"

#include <cstdint>
#include <random>

#include "tests/support/Cas_builder.h"
#include "tests/support/C64_tap_builder.h"
#include "tests/support/Cdt_tsx_builder.h"
#include "tests/support/Csw_builder.h"
#include "tests/support/Tape_builder.h"
#include "tests/support/Tape_signal.h"
#include "tests/support/Tzx_builder.h"
#include "tests/support/Uef_builder.h"
#include "tests/support/Wav_builder.h"
#include "tests/support/Zx81_builder.h"

namespace test_support {

namespace {

// Flags byte of a signal that starts high.
constexpr std::uint8_t polarityHigh = 0x01;
// Flags bit 2, which admits one type 2 extension entry from version 2.01 on.
constexpr std::uint8_t flagBit2 = 0x04;
// Pulse byte that introduces a long pulse.
constexpr std::uint8_t longPulseMarker = 0x00;
// Inflated bytes handed out per refill of the CSW device.
constexpr std::uint32_t inflatedBlock = 2048;
// A pulse too long for a sine at 44100 Hz and 48000 Hz.
constexpr std::uint32_t silentPulse = 300;
// Half the largest pulse a CSW file holds, and a little more.
constexpr std::uint32_t hugePulse = 0x80000000U;
constexpr std::uint32_t hugerPulse = 0xF0000000U;
// A sample rate below 220 Hz: every pulse is silence.
constexpr std::uint32_t verySlowRate = 100;
// Common sample rates.
constexpr std::uint32_t cdRate = 44100;
constexpr std::uint32_t dvdRate = 48000;
constexpr std::uint32_t halfCdRate = 22050;
// The application text whose last byte is odd: the conversion target
// negates the signal for it.
constexpr const char* negatingApplication = "Sinuvane tests 1";
// Last byte with bit 1 set: the conversion target keeps every edge; with
// bit 0 set as well it also negates.
constexpr const char* edgeKeepingApplication = "Sinuvane tests 2";
constexpr const char* negatingEdgeKeepingApplication = "Sinuvane tests 3";
// Seed of the pseudo-random pulse lengths, fixed so that seeds never change.
constexpr std::uint32_t randomSeed = 20261222;
// Pilot pulses before each block of the short tape: enough for a loader to
// lock on, few enough for a small seed.
constexpr std::uint32_t shortPilot = 64;
// Flag byte of a data block, and the pause after it in milliseconds.
constexpr std::uint8_t dataBlockFlag = 0xFF;
constexpr std::uint32_t shortPause = 100;
// Pulses whose Z-RLE data take more than one 2048-byte read of the file.
constexpr std::size_t incompressiblePulses = 3000;
// Samples of a WAV file that the header copy moves in two blocks.
constexpr std::size_t twoBlockSamples = 1500;
// The length of a data chunk that claims more than the file holds.
constexpr std::uint32_t claimedDataLength = 100;

// The three pulses of the format's own example: 5, 10000 and 255.
const std::vector<std::uint32_t> threePulses{5, 10000, 255};

// A short tape signal: a data block of a few bytes after a short pilot.
std::vector<std::uint32_t> shortTape(std::uint32_t rate) {
  TapeTiming timing;
  timing.dataPilot = shortPilot;
  timing.headerPilot = shortPilot;
  TapeSignal signal(rate, timing);
  signal.block(dataBlockFlag, {0x00, 0x55, 0xAA, 0xFF, 0x12});
  signal.pause(shortPause);
  return signal.pulses();
}

// Pulse lengths 1 to 255 that deflate hardly at all.
std::vector<std::uint32_t> randomShortPulses(std::size_t count) {
  std::mt19937 generator(randomSeed);
  std::uniform_int_distribution<std::uint32_t> length(1, 255);
  std::vector<std::uint32_t> pulses(count);
  for (std::uint32_t& pulse : pulses) {
    pulse = length(generator);
  }
  return pulses;
}

CswHeader zrle() {
  CswHeader header;
  header.compression = cswZrle;
  return header;
}

} // namespace

std::vector<FuzzSeed> cswFuzzSeeds() {
  std::vector<FuzzSeed> seeds;
  const auto add = [&seeds](std::string name, Bytes bytes) {
    seeds.push_back({std::move(name) + ".csw", std::move(bytes)});
  };

  add("rle-three-pulses", buildCsw(CswHeader{}, threePulses));
  add("zrle-three-pulses", buildCsw(zrle(), threePulses));
  add("rle-short-tape", buildCsw(CswHeader{}, shortTape(cdRate)));
  {
    CswHeader header = zrle();
    header.flags = polarityHigh;
    add("zrle-short-tape-high", buildCsw(header, shortTape(cdRate)));
  }
  {
    CswHeader header = zrle();
    header.application = negatingApplication;
    header.sampleRate = halfCdRate;
    add("zrle-short-tape-negated", buildCsw(header, shortTape(halfCdRate)));
  }
  {
    CswHeader header;
    header.application = edgeKeepingApplication;
    add("rle-short-tape-keeping-edges", buildCsw(header, shortTape(cdRate)));
    // Ends on a sine half-wave, which gets a closing one.
    add("rle-ending-on-a-half-wave-keeping-edges", buildCsw(header, {255, 10000, 5}));
    // Below 220 Hz every pulse is silence, and one of 1 sample is shorter
    // than an edge's half-wave.
    header.sampleRate = verySlowRate;
    add("rle-slow-rate-keeping-edges", buildCsw(header, {1, 3, 2}));
  }
  {
    CswHeader header = zrle();
    header.application = negatingEdgeKeepingApplication;
    header.sampleRate = dvdRate;
    add("zrle-short-tape-negated-keeping-edges", buildCsw(header, shortTape(dvdRate)));
  }
  add("zrle-stored", buildCswWithData(zrle(), zlibCompress(encodeRle(threePulses), 0), 3));
  {
    CswHeader header;
    // One entry of type 1 with two bytes of data.
    header.extension = {0x01, 0x01, 0x02, 0xAA, 0xBB};
    add("rle-extension-type-1", buildCsw(header, threePulses));
  }
  {
    CswHeader header = zrle();
    header.minor = 1;
    header.flags = flagBit2 | polarityHigh;
    // Two entries: type 2 with three bytes, then type 7 with none.
    header.extension = {0x02, 0x02, 0x03, 'a', 'b', 'c', 0x07, 0x00};
    add("zrle-v201-extension-type-2", buildCsw(header, threePulses));
  }
  add("v101-three-pulses", buildCswVersionOne({}, encodeRle(threePulses)));
  {
    CswVersionOneHeader header;
    header.minor = 0;
    header.flags = 0x01;
    add("v100-high-long-pulse", buildCswVersionOne(header, encodeRle({2, hugePulse, 3})));
  }
  add("rle-huge-pulse", buildCsw(CswHeader{}, {2, hugePulse, 3}));
  add("rle-too-many-samples", buildCsw(CswHeader{}, {hugerPulse, hugerPulse}));
  {
    // A long pulse of length 0 ends the data early; the total counts all.
    CswHeader header;
    header.totalPulses = 3;
    add("rle-zero-pulse", buildCswWithData(header, encodeRle({3, 0, 4})));
    header.compression = cswZrle;
    add("zrle-zero-pulse", buildCswWithData(header, zlibCompress(encodeRle({3, 0, 4}))));
  }
  {
    CswHeader header;
    header.totalPulses = 4;
    add("rle-wrong-total", buildCsw(header, threePulses));
  }
  add("rle-cut-long-pulse", truncated(buildCsw(CswHeader{}, threePulses), 3));
  add("zrle-cut-long-pulse", buildCswWithData(zrle(), zlibCompress({5, longPulseMarker, 0x10}), 2));
  {
    Bytes data = zlibCompress(encodeRle(threePulses));
    data.insert(data.end(), {0x01, 0x02, 0x03});
    add("zrle-bytes-after-stream", buildCswWithData(zrle(), data, 3));
  }
  {
    CswHeader header;
    header.sampleRate = verySlowRate;
    add("rle-rate-below-220", buildCsw(header, {3, 5, 2}));
    header.sampleRate = dvdRate;
    add("rle-silent-pulses", buildCsw(header, {silentPulse, 2, 218, 219, 4}));
  }
  {
    // A long pulse of length 0 as the last bytes of Z-RLE data: taking them
    // ends the data, and the total check counts that pulse too.
    CswHeader header = zrle();
    header.totalPulses = 3;
    add("zrle-zero-pulse-at-the-end", buildCswWithData(header, zlibCompress(encodeRle({3, 4, 0}))));
  }
  add("zrle-empty", buildCswWithData(zrle(), {}, 0));
  add("zrle-empty-stream", buildCswWithData(zrle(), zlibCompress({}), 0));
  {
    // A long pulse whose five bytes straddle a 2048-byte inflated block.
    std::vector<std::uint32_t> pulses(inflatedBlock - 2, 1);
    pulses.push_back(silentPulse);
    pulses.push_back(2);
    add("zrle-long-pulse-across-blocks", buildCsw(zrle(), pulses));
  }
  // More compressed bytes than one 2048-byte read of the file.
  add("zrle-several-file-chunks", buildCsw(zrle(), randomShortPulses(incompressiblePulses)));
  return seeds;
}

std::vector<FuzzSeed> tzxFuzzSeeds() {
  std::vector<FuzzSeed> seeds;
  const auto add = [&seeds](std::string name, const TzxBuilder& tape) {
    seeds.push_back({std::move(name) + ".tzx", tape.bytes()});
  };
  const Bytes header = romHeaderBytes(3, "seed", 4, 32768, 32768);
  const Bytes data = romBlockBytes(dataBlockFlag, {0x00, 0x55, 0xAA, 0xFF});
  add("rom-header-and-data", TzxBuilder().standard(header).standard(data, shortPause));
  {
    TzxTurbo turbo;
    turbo.pilotCount = shortPilot;
    turbo.usedBits = 5;
    add("turbo-and-pure-data", TzxBuilder().turbo(data, turbo).pureData(data, 600, 1200, 3, 2));
  }
  add("tone-sequence-pause-stop", TzxBuilder()
                                      .pureTone(2168, shortPilot)
                                      .pulseSequence({667, 0, 735})
                                      .pause(3)
                                      .pureTone(0, 3)
                                      .pause(0)
                                      .stopIf48k()
                                      .setLevel(1)
                                      .pureTone(100, 2));
  add("direct-recording", TzxBuilder().directRecording({0xF0, 0x0F, 0xAA, 0xE0}, 79, 3, 2));
  add("csw-rle-and-zrle", TzxBuilder()
                              .cswRecording(threePulses, cdRate, cswRle, 1)
                              .cswRecording({1, 0, 2, 300}, halfCdRate, cswZrle));
  {
    // The format's own example: a ROM header as generalized data.
    TzxGeneralized rom;
    rom.pauseMs = shortPause;
    rom.pilotAlphabet = {TzxSymbol{0, {2168}}, TzxSymbol{0, {667, 735}}};
    rom.pilotStream = {{0, shortPilot}, {1, 1}};
    rom.dataAlphabet = {TzxSymbol{0, {855, 855}}, TzxSymbol{0, {1710, 1710}}};
    for (const std::uint8_t byte : header) {
      for (int bit = 7; bit >= 0; --bit) {
        rom.dataStream.push_back(static_cast<std::uint16_t>((byte >> bit) & 1));
      }
    }
    add("generalized-rom-header", TzxBuilder().generalized(rom));
    TzxGeneralized flags;
    flags.dataAlphabet = {TzxSymbol{0, {5}}, TzxSymbol{1, {6}}, TzxSymbol{2, {7, 0}},
                          TzxSymbol{3, {8, 9}}, TzxSymbol{1, {}}};
    flags.dataStream = {3, 1, 0, 2, 4, 2, 0, 1};
    add("generalized-flags", TzxBuilder().generalized(flags));
  }
  add("loops-calls-jumps", TzxBuilder()
                               .loopStart(3)
                               .call({3, 5})
                               .loopEnd()
                               .jump(5)
                               .pureTone(500, 3)
                               .returnFromCall()
                               .pureTone(700, 2)
                               .returnFromCall()
                               .pureTone(900, 1));
  add("information-blocks", TzxBuilder()
                                .text("Side A")
                                .groupStart("Loader")
                                .archiveInfo({{0, "Seed"}, {0xFF, "Line\rtwo"}})
                                .select({{2, "Play"}, {3, "Skip"}})
                                .message(5, "Start the tape")
                                .groupEnd()
                                .glue()
                                .extension(0x4C, {1, 2, 3})
                                .pureTone(5, 1));
  {
    // MSX blocks, and the framings and pulse counts 0x4B allows.
    add("kansas-city-msx", TzxBuilder(1, 21)
                               .kansasCity(msxBlock(casDescriptor(casBasic, "SEED"), shortPilot, 1))
                               .kansasCity(msxBlock({0x41, 0x00, 0xFF}, shortPilot, 0)));
    TzxKansasCity framed;
    framed.pilotPulse = 300;
    framed.pilotCount = 3;
    framed.zeroPulse = 100;
    framed.onePulse = 0;
    framed.bitConfig = 0x03;
    framed.byteConfig = 0xF9;
    framed.data = {0x80, 0x01};
    add("kansas-city-framed",
        TzxBuilder().kansasCity(framed).loopStart(2).kansasCity(framed).loopEnd());
  }
  // The CPC's blocks: a firmware header and data in turbo blocks, its
  // machines, a pause of 0 ms and a 48K stop (a CDT file's rules).
  add("cpc-firmware-blocks",
      TzxBuilder()
          .hardwareType({{0x00, 0x15, 0x01}, {0x00, 0x19, 0x03}})
          .turbo(cpcFirmwareData(cpcHeaderSync, cpcHeader("SEED", 1, true, 2, 4, 0x4000, 0x4000)),
                 cpcTurbo(cpc2000Baud, 0))
          .pause(0)
          .stopIf48k()
          .turbo(cpcFirmwareData(cpcDataSync, {1, 2, 3, 4}), cpcTurbo(cpc2000Baud, 1)));
  return seeds;
}

std::vector<FuzzSeed> wavFuzzSeeds() {
  std::vector<FuzzSeed> seeds;
  const auto add = [&seeds](std::string name, Bytes bytes) {
    seeds.push_back({std::move(name) + ".wav", std::move(bytes)});
  };
  const Bytes samples{0x00, 0x80, 0xFF, 0x7F, 0x81};
  const Bytes data = chunk("data", samples);
  const Bytes format = fmtChunk(halfCdRate);

  add("written", writtenHeader(halfCdRate, 5) + samples);
  add("written-empty", writtenHeader(cdRate, 0));
  add("list-before-data", riffFile(format + chunk("LIST", {'I', 'N', 'F', 'O'}) + data));
  add("chunk-after-data", riffFile(format + data + chunk("cue ", Bytes(10, 0x11))));
  add("fmt-of-18-bytes", riffFile(chunk("fmt ", fmtBody(1, 1, dvdRate, 8) + Bytes{0, 0}) + data));
  add("data-before-fmt", riffFile(data + format));
  add("odd-chunk-with-pad", riffFile(format + chunk("odd ", {1, 2, 3}) + Bytes{0} + data));
  add("stereo", riffFile(fmtChunk(cdRate, 2) + data));
  add("sixteen-bit", riffFile(fmtChunk(cdRate, 1, 16) + data));
  add("data-past-the-end", riffFile(format + claimingChunk("data", claimedDataLength, samples)));
  add("two-data-chunks", riffFile(format + chunk("data", {}) + data));
  add("no-fmt", riffFile(data));
  {
    // More samples than one 1000-byte block of the header copy.
    Bytes many(twoBlockSamples);
    for (std::size_t index = 0; index < many.size(); ++index) {
      many[index] = static_cast<std::uint8_t>(index % 251);
    }
    add("1500-samples", writtenHeader(cdRate, twoBlockSamples) + many);
    // A long chunk before the samples: the header copy takes several blocks.
    add("long-chunk-before-data", riffFile(format + chunk("junk", many) + data));
  }
  return seeds;
}

std::vector<FuzzSeed> tapFuzzSeeds() {
  const Bytes header = romHeaderBytes(3, "seed", 4, 32768, 32768);
  const Bytes data = romBlockBytes(dataBlockFlag, {0x00, 0x55, 0xAA, 0xFF});
  return {
      {"header-and-data.tap", tapBlock(header) + tapBlock(data)},
      {"bad-checksum.tap", tapBlock({dataBlockFlag, 0x12, 0x34})},
      {"flag-only-and-checksum.tap", tapBlock({0x80, 0x80})},
      {"block-past-the-end.tap", tapBlockClaiming(10, data)},
      {"length-cut.tap", tapBlock(data) + Bytes{0x05}},
  };
}

std::vector<FuzzSeed> pzxFuzzSeeds() {
  constexpr std::uint16_t romTail = 945;
  const std::vector<std::uint16_t> zero{855, 855};
  const std::vector<std::uint16_t> one{1710, 1710};
  const Bytes header = pzxHeader(1, 0, {"Seed", "Author", "Sinuvane tests"});
  return {
      {"rom-block.pzx", header + pzxPulses({{2168, 64}, {667}, {735}}) +
                            pzxData(32, true, romTail, zero, one, {0xFF, 0x00, 0x55, 0xAA}) +
                            pzxPause(3500000, false)},
      {"long-pulses-and-counts.pzx",
       header + pzxPulseWords({0, 0x8000, 0x9000, 0x8003, 0x8001, 0x0002, 0x8004, 0})},
      {"odd-bits-stop-browse.pzx",
       header + pzxData(5, false, 0, {100, 0}, {}, {0xA8}) + pzxStop(1) +
           pzxBlock("BRWS", {'b', 'r', 'o', 'w', 's', 'e'}) + pzxBlock("priv", {1, 2, 3})},
      {"joined.pzx", header + pzxPause(7000, true) + pzxHeader(1, 1) + pzxPulses({{100, 3}})},
      {"cut-pulses.pzx", header + pzxPulseWords({0x8002, 0x8001})},
  };
}

std::vector<FuzzSeed> c64TapFuzzSeeds() {
  const Bytes rom = c64RomBlock(100, {'s', 'e', 'e', 'd'});
  const Bytes values{0x30, 0x00, 0x42, 0x56, 0xFF, 0x01};
  return {
      {"rom-blocks-v1-c64-pal.tap", c64Tap(1, c64Machine, palVideo, rom + c64LongValue(98524))},
      {"rom-blocks-v0-vic20-ntsc.tap", c64Tap(0, vic20Machine, ntscVideo, rom)},
      {"half-waves-v2-c16-pal.tap",
       c64Tap(2, c16Machine, palVideo, values + c64LongValue(0xFFFFFF) + c64LongValue(1))},
      {"overflows-v0-c16-ntsc.tap", c64Tap(0, c16Machine, ntscVideo, values)},
      {"long-values-v1-vic20-pal.tap",
       c64Tap(1, vic20Machine, palVideo, c64LongValue(3) + values + c64LongValue(0x10000))},
      {"bytes-past-the-size-v2-c64-ntsc.tap", c64TapClaiming(2, c64Machine, ntscVideo, 2, values)},
      {"cut-long-value-v1.tap", c64Tap(1, c64Machine, palVideo, {0x30, 0x00, 0x01})},
      {"size-past-the-end-v0.tap", c64TapClaiming(0, c64Machine, palVideo, 9, values)},
  };
}

std::vector<FuzzSeed> uefFuzzSeeds() {
  const Bytes block = acornBlock("SEED", 0, {0x00, 0x55, 0xAA, 0xFF}, true);
  const Bytes tape = uefFile({uefText(0x0000, "Sinuvane tests"), uefChunk(0x0005, {0x10}),
                              uefCarrierWithByte(220, 330), uefData(block), uefGap(600),
                              uefCarrier(300), uefFloatGap(0.25F)});
  const Bytes framings =
      uefFile({uefBaud(300), uefData({0x2A}), uefRawBits(13, {0x01, 0x80}),
               uefDefinedFormat(7, 'E', -2, {0x03, 0x00}), uefBaud(1200),
               uefDefinedFormat(8, 'O', 1, {0xFF}), uefSecurityCycles(10, 'P', 'W', {0xB0, 0x40}),
               uefPhaseChange(90)});
  const Bytes frequencies =
      uefFile({uefCarrier(4), uefBaseFrequency(1250.0F), uefCarrier(4), uefFloatGap(0.0010416F),
               uefBaseFrequency(1024.0F), uefGap(3), uefSecurityCycles(2, 'W', 'P', {0x40})});
  return {
      {"cassette-filing-system.uef", tape},
      {"gzip.uef", gzipped(tape)},
      {"gzip-named.uef", gzipped(framings, "framings.uef")},
      {"framings.uef", framings},
      {"frequencies.uef", frequencies},
      {"informing-and-unknown.uef",
       uefFile({uefText(0x0001, "Instructions"), uefChunk(0x0003, {1, 2}), uefText(0x0009, "Title"),
                uefText(0x0120, "Marker"), uefChunk(0x0131, {}), uefChunk(0x0200, {0}),
                uefChunk(0x1234, {5, 6}), uefCarrier(1)})},
      {"cut-chunk.uef", uefFile({uefCarrier(1), uefChunkClaiming(0x0100, 9, {1, 2})})},
      {"gzip-followed.uef", gzipped(uefFile({uefCarrier(2)})) + Bytes{0}},
  };
}

std::vector<FuzzSeed> zx81FuzzSeeds() {
  const Bytes program{0x00, 0x0A, 0x05, 0x00, 0xF5, 0x0B, 0x0B, 0x76, 0x76, 0x80};
  return {
      {"smallest.p", zx81File()},
      {"program.p", zx81File(program)},
      {"bytes-after-e-line.p", zx81File(program, 0x4018)},
      {"cut.p", zx81File(program, 0x4100)},
      {"e-line-too-small.p", zx81File(program, 0x4010)},
      {"zx80-program.o", zx80File(program)},
  };
}

std::vector<FuzzSeed> casFuzzSeeds() {
  const Bytes program{0x01, 0x80, 0x0A, 0x00, 0x91, 0x00, 0, 0, 0, 0, 0, 0, 0};
  return {
      {"byte.cas", casBlock({0x41})},
      {"basic.cas", casPaddedBlock(casDescriptor(casBasic, "GAME")) + casPaddedBlock(program)},
      {"binary-and-custom.cas", casBlock(casDescriptor(casBinary, "CODE")) +
                                    casBlock(casBinaryData(0x9000, 0x9000, {0xC9})) +
                                    casBlock({1, 2, 3})},
      {"ascii.cas", casBlock(casDescriptor(casAscii, "TEXT")) + casBlock(Bytes(40, 'A')) +
                        casBlock({'B', 0x1A})},
      {"descriptor-last.cas", casBlock(casDescriptor(casAscii, "NONE"))},
      {"markers-only.cas", casMarker() + casMarker()},
      {"spectravideo.cas", Bytes(16, 0x55) + Bytes{0x7F, 0x00}},
  };
}

} // namespace test_support
