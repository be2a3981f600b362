/*
 * Turns values into report text and JSON, and packs them into fields. The JSON functions return
 * complete values, with their quotes or brackets, while the field makers store their arguments
 * without escaping anything. A caller therefore has to encode a string with jsonString before
 * passing it as json.
 */
#include "tape/Tape_fields.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

namespace Tape_ns {

std::string jsonString(std::string_view text) {
  constexpr unsigned char firstPrintable = 0x20;
  constexpr unsigned char asciiEnd = 0x80;
  std::string json = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += static_cast<char>(byte);
      ++i;
    } else if (byte < firstPrintable) {
      constexpr std::string_view hexDigits = "0123456789abcdef";
      constexpr unsigned nibbleBits = 4;
      constexpr unsigned nibbleMask = 0x0F;
      json += "\\u00";
      // The high half of the byte comes first: 0x1F gives the digits 1 and f, so the escape ends
      // in 001f.
      json += hexDigits[byte >> nibbleBits];
      json += hexDigits[byte & nibbleMask];
      ++i;
    } else if (byte < asciiEnd) {
      json += static_cast<char>(byte);
      ++i;
    } else {
      // The length of the sequence this lead byte starts; 0 when invalid.
      const std::size_t length = (byte & 0xE0U) == 0xC0U && byte >= 0xC2U   ? 2
                                 : (byte & 0xF0U) == 0xE0U                  ? 3
                                 : (byte & 0xF8U) == 0xF0U && byte <= 0xF4U ? 4
                                                                            : 0;
      // The length is tested against the end of text first, so the loop below cannot read past it
      // when a sequence is cut off.
      bool valid = length != 0 && i + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0U) == 0x80U;
      }
      if (valid) {
        json.append(text.substr(i, length));
        i += length;
      } else {
        // Only this one byte is replaced and skipped, and the next is looked at afresh: 0xC3
        // followed by the letter A gives U+FFFD and then A.
        json += "\uFFFD";
        ++i;
      }
    }
  }
  return json + '"';
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

std::string jsonNumbers(const std::vector<std::uint64_t>& numbers) {
  std::string list;
  for (const std::uint64_t number : numbers) {
    // An empty list marks the first number, which gets no comma: 1 and 2 give [1, 2], and no
    // numbers give [].
    list += (list.empty() ? "" : ", ") + std::to_string(number);
  }
  return "[" + list + "]";
}

TapeField bothField(std::string label, std::string text, std::string key, std::string json) {
  return TapeField{std::move(label), std::move(text), std::move(key), std::move(json)};
}

TapeField textField(std::string label, std::string text) {
  return TapeField{std::move(label), std::move(text), {}, {}};
}

TapeField jsonField(std::string key, std::string json) {
  return TapeField{{}, {}, std::move(key), std::move(json)};
}

std::string fixedDecimals(double value, int count) {
  std::ostringstream text;
  // A new stream takes the global locale, which may use a decimal comma that JSON does not allow.
  text.imbue(std::locale::classic());
  text << std::fixed << std::setprecision(count) << value;
  return text.str();
}

} // namespace Tape_ns
