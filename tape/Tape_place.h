#ifndef SINUVANE_TAPE_TAPE_PLACE_H
#define SINUVANE_TAPE_TAPE_PLACE_H

// How the tape readers' messages name the place of a fault: the format,
// the block's number counted from 1, its kind in parentheses where the
// format has one, and its byte offset in hexadecimal, as in
// "TZX block 7 (0x13) at offset 0x1F4".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tape_ns {

// value in hexadecimal with upper-case digits after "0x": 0x1F4.
std::string hexNumber(std::uint64_t value);

// n and what it counts: "1 byte", "5 bytes".
std::string quantity(std::uint64_t n, std::string_view one, std::string_view many);
// n bytes: "1 byte", "5 bytes".
inline std::string byteCount(std::uint64_t n) { return quantity(n, "byte", "bytes"); }

// text with every byte that is not printable ASCII shown as '?': how a
// block's kind, name or text read from the file is shown to people.
std::string printableAscii(std::string_view text);

// "FORMAT block NUMBER (KIND) at offset 0xOFFSET"; without the parentheses
// when kind is empty.
std::string blockPlace(std::string_view format, std::size_t number, std::string_view kind,
                       std::uint64_t offset);

} // namespace Tape_ns

#endif
