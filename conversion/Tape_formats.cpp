#include "conversion/Tape_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "csw/Csw_format.h"
#include "csw/Csw_reader.h"
#include "pzx/Pzx_format.h"
#include "pzx/Pzx_reader.h"
#include "tap/Tap_format.h"
#include "tap/Tap_reader.h"
#include "tape/Tape_file.h"
#include "tzx/Tzx_file_handler.h"
#include "tzx/Tzx_format.h"

namespace MainProgram_ns {

namespace {

// Whether bytes begin with signature and then, unless it is 0, with end.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view signature,
                std::uint8_t end = 0) {
  const std::size_t size = signature.size() + (end != 0 ? 1 : 0);
  return bytes.size() >= size &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char expected, std::uint8_t got) {
                      return static_cast<std::uint8_t>(expected) == got;
                    }) &&
         (end == 0 || bytes[signature.size()] == end);
}

// Whether the file part of name ends in extension, in any case.
bool hasExtension(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) {
    return false;
  }
  const std::string_view end = name.substr(name.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

bool isCsw(std::span<const std::uint8_t> bytes, std::string_view) {
  return startsWith(bytes, cswSignature, cswSignatureEnd);
}

bool isTzx(std::span<const std::uint8_t> bytes, std::string_view) {
  return startsWith(bytes, tzx_format::signature, tzx_format::signatureEnd);
}

bool isPzx(std::span<const std::uint8_t> bytes, std::string_view) {
  return startsWith(bytes, pzx_format::headerTag);
}

// TAP has no signature: a file named .tap that no other row took.
bool isTap(std::span<const std::uint8_t>, std::string_view name) {
  return hasExtension(name, tap_format::extension);
}

// The words joined as a list: "a", "a or b", "a, b or c".
std::string listOf(const std::vector<std::string_view>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
  }
  return text;
}

void readTzx(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink) {
  Tape_ns::TZXTape tape;
  tape.open(std::vector<std::uint8_t>(file.begin(), file.end()));
  tape.play(sink);
}

constexpr std::array rows{
    TapeFormatRow{TapeFormat::csw, "CSW", isCsw, Csw_ns::readCsw, true},
    TapeFormatRow{TapeFormat::tzx, "TZX", isTzx, readTzx, false},
    TapeFormatRow{TapeFormat::pzx, "PZX", isPzx, Pzx_ns::readPzx, false},
    TapeFormatRow{.format = TapeFormat::tap,
                  .name = "TAP",
                  .recognises = isTap,
                  .read = Tap_ns::readTap,
                  .ownRate = false,
                  .hasSignature = false,
                  .nameEndings = tap_format::extension},
};

} // namespace

std::span<const TapeFormatRow> tapeFormats() { return rows; }

const TapeFormatRow* recognisedFormat(std::span<const std::uint8_t> bytes,
                                      std::string_view fileName) {
  const auto first = bytes.first(std::min(bytes.size(), longestSignature));
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const TapeFormatRow& row) {
    return row.recognises(first, fileName);
  });
  return found != rows.end() ? &*found : nullptr;
}

const TapeFormatRow& tapeFormatOf(std::span<const std::uint8_t> bytes, std::string_view fileName) {
  const TapeFormatRow* found = recognisedFormat(bytes, fileName);
  return found != nullptr ? *found : tapeFormatRow(TapeFormat::csw);
}

std::string unrecognisedReason() {
  std::vector<std::string_view> signatures;
  std::vector<std::string_view> endings;
  for (const TapeFormatRow& row : rows) {
    if (row.hasSignature) {
      signatures.emplace_back(row.name);
    }
    for (std::string_view rest = row.nameEndings; !rest.empty();) {
      const std::size_t space = std::min(rest.find(' '), rest.size());
      if (space > 0) {
        endings.push_back(rest.substr(0, space));
      }
      rest.remove_prefix(std::min(space + 1, rest.size()));
    }
  }
  std::string reason = "no " + listOf(signatures) + " signature";
  if (!endings.empty()) {
    reason += ", and not named " + listOf(endings);
  }
  return reason;
}

const TapeFormatRow& tapeFormatRow(TapeFormat format) {
  return *std::find_if(rows.begin(), rows.end(),
                       [format](const TapeFormatRow& row) { return row.format == format; });
}

TapeFormat tapeFormatOf(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = Tape_ns::readTapeFile(name);
  } catch (const std::exception&) {
    return TapeFormat::csw;
  }
  return tapeFormatOf(bytes, name).format;
}

const char* formatName(TapeFormat format) { return tapeFormatRow(format).name; }

void readTapeImage(const std::string& name, TapeFormat format, Tape_ns::TapeEventSink& sink) {
  const std::vector<std::uint8_t> bytes = Tape_ns::readTapeFile(name);
  tapeFormatRow(format).read(bytes, sink);
}

} // namespace MainProgram_ns
