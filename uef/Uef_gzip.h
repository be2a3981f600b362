#ifndef SINUVANE_UEF_UEF_GZIP_H
#define SINUVANE_UEF_UEF_GZIP_H

// A UEF file is often one gzip stream as a whole: it is inflated in memory,
// up to a bound, before its chunks are read.

#include <cstdint>
#include <span>
#include <vector>

namespace Uef_ns {

// Whether the bytes begin as a gzip stream does (0x1F 0x8B).
bool isGzip(std::span<const std::uint8_t> bytes);

// The bytes the gzip stream of file inflates to. Throws UefReadError when
// the stream is cut short, corrupt, followed by other bytes or inflates to
// more than uef_format::largestInflation bytes; std::bad_alloc when zlib
// finds no memory.
std::vector<std::uint8_t> inflateGzip(std::span<const std::uint8_t> file);

} // namespace Uef_ns

#endif
