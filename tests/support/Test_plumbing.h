#ifndef SINUVANE_TESTS_SUPPORT_TEST_PLUMBING_H
#define SINUVANE_TESTS_SUPPORT_TEST_PLUMBING_H

// The plumbing every test program, benchmark, tool and fuzz harness shares,
// free of any test framework: whole files read and written, little-endian
// numbers written and read, unique folders, and the process's memory as
// Linux reports it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tests/support/Bytes.h"

namespace test_support {

// ---------------------------------------------------------------- files

// Writes size bytes from data to path, replacing the file; false when that
// failed.
bool writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

// Writes bytes to path, replacing the file; false when that failed.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes);

// The whole content of the file at path; nothing when it cannot be read.
std::optional<Bytes> readFile(const std::filesystem::path& path);

// Makes a new, empty folder under root whose name is prefix followed by
// random letters and digits, and returns its path: mkdtemp on every system.
// Throws std::runtime_error when no folder could be made.
std::filesystem::path makeUniqueFolder(const std::filesystem::path& root, std::string_view prefix);

// ---------------------------------------------------------------- numbers

// A 16-bit number, lowest byte first.
Bytes le16(std::uint16_t value);

// A 32-bit number, lowest byte first.
Bytes le32(std::uint32_t value);

// The bytes of first followed by those of second.
Bytes operator+(Bytes first, const Bytes& second);

// The number of count bytes (1 to 4) stored lowest byte first at offset of
// bytes, which holds them.
std::uint32_t littleEndianAt(const Bytes& bytes, std::size_t offset, std::size_t count);

// The 32-bit number stored lowest byte first at offset of bytes, which holds
// at least four bytes from there.
std::uint32_t le32At(const Bytes& bytes, std::size_t offset);

// ---------------------------------------------------------------- memory

// The peak resident memory of this process in bytes (VmHWM); 0 when the
// system does not say.
std::uint64_t peakResidentBytes();

// The resident memory of this process now, in bytes (VmRSS); 0 when the
// system does not say.
std::uint64_t residentBytes();

// Starts the peak afresh from what is resident now; false when the system
// does not allow it.
bool resetPeakResident();

// The memory the system could still give without swapping, in bytes
// (MemAvailable); 0 when it does not say.
std::uint64_t availableMemoryBytes();

} // namespace test_support

#endif
