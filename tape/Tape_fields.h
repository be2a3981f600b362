#ifndef SINUVANE_TAPE_TAPE_FIELDS_H
#define SINUVANE_TAPE_TAPE_FIELDS_H

// The facts a reader finds in a file's header, logged as it parses them,
// each for people (a label and a value) and for scripts (a JSON member):
// the report prints them as they came, and nothing derives them again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tape_ns {

// One fact of a file, for the report.
struct TapeField {
  std::string label; // "sample rate"; empty: for scripts only
  std::string text;  // "44100 Hz"
  std::string key;   // "sampleRate"; empty: for people only
  std::string json;  // 44100, as JSON
};

// text as a JSON string: quotes, backslashes and control characters
// escaped, and every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string jsonString(std::string_view text);
// true or false as JSON.
std::string jsonBool(bool value);
// The JSON of no value.
inline constexpr std::string_view jsonNull = "null";
// A JSON array of the numbers.
std::string jsonNumbers(const std::vector<std::uint64_t>& numbers);
// value with count decimals, in the C locale: for people and JSON alike.
std::string fixedDecimals(double value, int count);

// A field for people and scripts alike.
TapeField bothField(std::string label, std::string text, std::string key, std::string json);
// A field for people only.
TapeField textField(std::string label, std::string text);
// A field for scripts only.
TapeField jsonField(std::string key, std::string json);

} // namespace Tape_ns

#endif
