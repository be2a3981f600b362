#include "tests/support/Test_plumbing.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

namespace {

// Bits per byte.
constexpr unsigned bitsPerByte = 8;
// Mask of the low byte.
constexpr std::uint32_t lowByte = 0xFF;
// Bytes of a 32-bit number.
constexpr std::size_t longWordBytes = 4;
// Bytes of the kilobyte the kernel counts in.
constexpr std::uint64_t bytesPerKilobyte = 1024;

// A field of a /proc file that the kernel gives in kB, in bytes; 0 when absent.
std::uint64_t kilobyteField(const char* file, const std::string& field) {
  std::ifstream status(file);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10) * bytesPerKilobyte;
    }
  }
  return 0;
}

// Opens the file at path with the C library: by its UTF-16 name on Windows,
// where a narrow name would be read in the ANSI code page.
std::FILE* openFile(const std::filesystem::path& path, [[maybe_unused]] const wchar_t* wideMode,
                    [[maybe_unused]] const char* mode) {
#ifdef _WIN32
  return _wfopen(path.c_str(), wideMode);
#else
  return std::fopen(path.c_str(), mode);
#endif
}

} // namespace

bool writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = openFile(path, L"wb", "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  return writeFile(path, bytes.data(), bytes.size());
}

std::optional<Bytes> readFile(const std::filesystem::path& path) {
  std::FILE* file = openFile(path, L"rb", "rb");
  if (file == nullptr) {
    return std::nullopt;
  }
  Bytes bytes;
  std::array<std::uint8_t, BUFSIZ> block{};
  for (std::size_t got = 0; (got = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    return std::nullopt;
  }
  return bytes;
}

std::filesystem::path makeUniqueFolder(const std::filesystem::path& root, std::string_view prefix) {
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Random characters after the prefix, as many as mkdtemp's six X.
  constexpr int randomCharacters = 6;
  // Names tried before giving up: a clash is already unlikely at the first.
  constexpr int attempts = 100;
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < randomCharacters; ++i) {
      name += alphabet[pick(generator)];
    }
    const std::filesystem::path folder = root / name;
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) {
      return folder;
    }
    if (error) {
      break;
    }
  }
  throw std::runtime_error("cannot make a temporary folder under " + root.string());
}

Bytes le16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value & lowByte),
          static_cast<std::uint8_t>(value >> bitsPerByte)};
}

Bytes le32(std::uint32_t value) {
  Bytes bytes;
  for (std::size_t index = 0; index < longWordBytes; ++index) {
    bytes.push_back(static_cast<std::uint8_t>(value & lowByte));
    value >>= bitsPerByte;
  }
  return bytes;
}

Bytes operator+(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::uint32_t littleEndianAt(const Bytes& bytes, std::size_t offset, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t index = count; index-- > 0;) {
    value = value << bitsPerByte | bytes[offset + index];
  }
  return value;
}

std::uint32_t le32At(const Bytes& bytes, std::size_t offset) {
  return littleEndianAt(bytes, offset, longWordBytes);
}

std::uint64_t peakResidentBytes() { return kilobyteField("/proc/self/status", "VmHWM"); }

std::uint64_t residentBytes() { return kilobyteField("/proc/self/status", "VmRSS"); }

bool resetPeakResident() {
  // "5" asks the kernel to reset the peak resident size.
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.close();
  return !clearRefs.fail();
}

std::uint64_t availableMemoryBytes() { return kilobyteField("/proc/meminfo", "MemAvailable"); }

} // namespace test_support
