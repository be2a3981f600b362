#ifndef SINUVANE_TESTS_SUPPORT_WAV_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_WAV_BUILDER_H

// Builds RIFF/WAVE files byte by byte for tests, tools and fuzz harnesses:
// chunks, whole files, and the header the WAV writer produces.
// Written from the file layout alone, independent of the device, and free of
// any test framework; every field can be given a value the reader must refuse.

#include <cstdint>
#include <string_view>

#include "tests/support/Bytes.h"
#include "tests/support/Test_plumbing.h"

namespace test_support {

// A chunk whose length field says length, whatever the body holds.
Bytes claimingChunk(std::string_view tag, std::uint32_t length, const Bytes& body = {});

// A chunk whose length field is the body's true length.
Bytes chunk(std::string_view tag, const Bytes& body);

// The 16 bytes of a "fmt " body.
Bytes fmtBody(std::uint16_t format = 1, std::uint16_t channels = 1, std::uint32_t rate = 22050,
              std::uint16_t bits = 8);

// A "fmt " chunk of 16 bytes.
Bytes fmtChunk(std::uint32_t rate = 22050, std::uint16_t channels = 1, std::uint16_t bits = 8);

// A RIFF/WAVE file holding chunks, its RIFF length fitting its size.
Bytes riffFile(const Bytes& chunks);

// The 44-byte header the writer produces for rate and count frames of
// channels 8-bit samples.
Bytes writtenHeader(std::uint32_t rate, std::uint32_t count, std::uint16_t channels = 1);

} // namespace test_support

#endif
