#ifndef SINUVANE_SOUND_MEMORY_BUFFER_H
#define SINUVANE_SOUND_MEMORY_BUFFER_H

// A read-only stream buffer over bytes already in memory, so that an input
// holder reads a tape file that was read whole exactly as it reads the file:
// the same bytes, the same ends and the same positions. Seeking past the end
// is allowed, as a file allows it; reads there meet the end.

#include <cstdint>
#include <ios>
#include <span>
#include <streambuf>

class MemoryBuffer : public std::streambuf {
public:
  // Reads bytes, which must outlive the buffer.
  explicit MemoryBuffer(std::span<const std::uint8_t> bytes) {
    // The buffer is never written through: the get area only reads.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
  }
  MemoryBuffer(const MemoryBuffer&) = delete;
  MemoryBuffer& operator=(const MemoryBuffer&) = delete;

protected:
  pos_type seekoff(off_type offset, std::ios::seekdir from, std::ios::openmode which) override {
    off_type base = 0;
    if (from == std::ios::cur) {
      base = gptr() - eback();
    } else if (from == std::ios::end) {
      base = egptr() - eback();
    }
    return seekpos(pos_type(base + offset), which);
  }

  pos_type seekpos(pos_type position, std::ios::openmode which) override {
    const off_type at = position;
    if ((which & std::ios::in) == 0 || at < 0) {
      return pos_type(off_type(-1));
    }
    const off_type size = egptr() - eback();
    setg(eback(), eback() + (at < size ? at : size), egptr());
    return position;
  }
};

#endif
