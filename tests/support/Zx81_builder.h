#ifndef SINUVANE_TESTS_SUPPORT_ZX81_BUILDER_H
#define SINUVANE_TESTS_SUPPORT_ZX81_BUILDER_H

// Builds the ZX81's .P and the ZX80's .O files byte by byte for tests,
// benchmarks and fuzz seeds, from the layout alone and independent of the
// reader; E_LINE can be given any value a reader must refuse.

#include <cstdint>
#include <optional>

#include "tests/support/Bytes.h"

namespace test_support {

// The address of a .P file's first byte (VERSN) and of an .O file's.
inline constexpr std::uint16_t zx81Start = 0x4009;
inline constexpr std::uint16_t zx80Start = 0x4000;

// A ZX81 .P file: eleven zero bytes of system variables, E_LINE, then rest.
// E_LINE says the saved memory ends with rest unless eLine says otherwise.
Bytes zx81File(const Bytes& rest = {}, std::optional<std::uint16_t> eLine = std::nullopt);

// A ZX80 .O file likewise: ten zero bytes, E_LINE, then rest.
Bytes zx80File(const Bytes& rest = {}, std::optional<std::uint16_t> eLine = std::nullopt);

// A ZX81 program as SAVE writes it, of about seconds of tape (at most what
// the memory up to 0xFFFF holds, about 21 minutes): the system variables,
// BASIC lines of pseudo-random characters and keywords, a full display
// file of 24 lines and the end of the variables, as a .P file.
Bytes longZx81File(std::uint64_t seconds);

} // namespace test_support

#endif
