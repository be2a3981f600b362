#ifndef SINUVANE_TESTS_SUPPORT_BYTES_H
#define SINUVANE_TESTS_SUPPORT_BYTES_H

#include <cstdint>
#include <vector>

namespace test_support {

// Bytes of a file, as written or read.
using Bytes = std::vector<std::uint8_t>;

} // namespace test_support

#endif
