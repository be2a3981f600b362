/*
 * Decides which reader plays a tape file and hands it the bytes. Recognition goes over one
 * constant table twice, first by signature, with the name as well where a row demands both, then
 * by name alone; the first match wins, so the order of the rows is part of the rule. Callers get
 * pointers and references into that table, which lives as long as the program, so they never own
 * or free a row. The text that explains a refusal is built from the same rows, so it follows the
 * table when a row is added.
 */
#include "conversion/Tape_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "c64/C64_format.h"
#include "c64/C64_reader.h"
#include "cas/Cas_format.h"
#include "cas/Cas_reader.h"
#include "cdt/Cdt_format.h"
#include "cdt/Cdt_reader.h"
#include "conversion/Tape_extensions.h"
#include "csw/Csw_format.h"
#include "csw/Csw_reader.h"
#include "pzx/Pzx_format.h"
#include "pzx/Pzx_reader.h"
#include "tap/Tap_format.h"
#include "tap/Tap_reader.h"
#include "tape/Tape_file.h"
#include "tzx/Tzx_format.h"
#include "tzx/Tzx_reader.h"
#include "uef/Uef_format.h"
#include "uef/Uef_reader.h"
#include "zx81/Zx81_format.h"
#include "zx81/Zx81_reader.h"

namespace MainProgram_ns {

namespace {

// Whether bytes begin with signature and then, unless it is 0, with end.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view signature,
                std::uint8_t end = 0) {
  // The end byte counts towards the size only when one is asked for. The size test comes first
  // because both the comparison and the index after it read that many bytes unchecked.
  const std::size_t size = signature.size() + (end != 0 ? 1 : 0);
  return bytes.size() >= size &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char expected, std::uint8_t got) {
                      // A char may be signed, so a signature byte of 0x80 or more would compare as
                      // negative without the cast.
                      return static_cast<std::uint8_t>(expected) == got;
                    }) &&
         (end == 0 || bytes[signature.size()] == end);
}

// Whether the file part of name ends in extension, in any case.
bool hasExtension(std::string_view name, std::string_view extension) {
  // Without this test the subtraction below would wrap for a short name, and substr would throw.
  if (name.size() < extension.size()) {
    return false;
  }
  const std::string_view end = name.substr(name.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
    // The casts are needed because tolower is undefined for negative values, which the bytes of a
    // non-ASCII name can be where char is signed.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

bool isCsw(std::span<const std::uint8_t> bytes) {
  return startsWith(bytes, cswSignature, cswSignatureEnd);
}

bool isTzx(std::span<const std::uint8_t> bytes) {
  return startsWith(bytes, tzx_format::signature, tzx_format::signatureEnd);
}

// No end byte is passed, so the tag alone decides and whatever follows it is not looked at.
bool isPzx(std::span<const std::uint8_t> bytes) { return startsWith(bytes, pzx_format::headerTag); }

bool isC64Tap(std::span<const std::uint8_t> bytes) {
  return startsWith(bytes, c64_format::signature);
}

bool isUef(std::span<const std::uint8_t> bytes) {
  return startsWith(bytes, uef_format::signature);
}

bool isCas(std::span<const std::uint8_t> bytes) {
  const auto& marker = cas_format::marker;
  // The marker counts only at the very start of the file; one further in does not make the file a
  // match.
  return bytes.size() >= marker.size() && std::equal(marker.begin(), marker.end(), bytes.begin());
}

// The rows in the order they are tried. A CDT or TSX file is a TZX file of
// that name; a gzip-compressed UEF file carries no signature that its first
// bytes show, and a .cas file without the block marker is no MSX CAS file:
// their names claim them, so that their readers judge them.
constexpr std::array rows{
    TapeFormatRow{TapeFormat::csw, "CSW", isCsw, {}, false, Csw_ns::readCsw, true},
    TapeFormatRow{TapeFormat::cdt, "CDT", isTzx, cdt_format::extension, true, Tape_ns::readCdt,
                  false},
    TapeFormatRow{TapeFormat::tsx, "TSX", isTzx, tzx_format::tsxExtension, true, Tape_ns::readTsx,
                  false},
    TapeFormatRow{TapeFormat::tzx, "TZX", isTzx, {}, false, Tape_ns::readTzx, false},
    TapeFormatRow{TapeFormat::pzx, "PZX", isPzx, {}, false, Pzx_ns::readPzx, false},
    TapeFormatRow{
        TapeFormat::c64Tap, "Commodore TAP", isC64Tap, {}, false, C64_ns::readC64Tap, false},
    TapeFormatRow{TapeFormat::uef, "UEF", isUef, uef_format::extension, false, Uef_ns::readUef,
                  false},
    TapeFormatRow{TapeFormat::cas, "MSX CAS", isCas, cas_format::extension, false, Cas_ns::readCas,
                  false},
    TapeFormatRow{TapeFormat::zx81, "ZX81 P", nullptr, zx81_format::zx81.nameEndings, false,
                  Zx81_ns::readZx81Unnamed, false, Zx81_ns::readZx81},
    TapeFormatRow{TapeFormat::zx80, "ZX80 O", nullptr, zx81_format::zx80.nameEndings, false,
                  Zx81_ns::readZx80, false},
    TapeFormatRow{TapeFormat::tap, "TAP", nullptr, tap_format::extension, false, Tap_ns::readTap,
                  false},
};

// The words joined as a list: "a", "a or b", "a, b or c".
std::string listOf(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // For three words the separators are "", ", " and " or "; for two, the second word is already
    // the last and gets " or ". An empty list gives an empty text.
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  }
  return text;
}

// Whether name ends in one of the row's name endings.
bool claimsName(const TapeFormatRow& row, std::string_view name) {
  // A row without endings yields no words, so it claims no name; an empty file name is claimed by
  // no row, since wordsOf never returns an empty word.
  const std::vector<std::string> endings = wordsOf(row.nameEndings);
  return std::any_of(endings.begin(), endings.end(),
                     [name](const std::string& ending) { return hasExtension(name, ending); });
}

} // namespace

void TapeFormatRow::play(std::span<const std::uint8_t> file, std::string_view fileName,
                         Tape_ns::TapeEventSink& sink) const {
  // A row may have both readers, as the ZX81 row does; the one that takes the name then wins, even
  // when the name is empty.
  if (readNamed != nullptr) {
    readNamed(file, fileName, sink);
  } else {
    read(file, sink);
  }
}

std::span<const TapeFormatRow> tapeFormats() { return rows; }

const TapeFormatRow* recognisedFormat(std::span<const std::uint8_t> bytes,
                                      std::string_view fileName) {
  // The length is clipped because first() must not be asked for more bytes than there are.
  // Signature tests see no more than this prefix, so a signature longer than longestSignature
  // could never match.
  const auto first = bytes.first(std::min(bytes.size(), longestSignature));
  for (const TapeFormatRow& row : rows) {
    // Rows without a signature hold a null pointer, so that is tested before the call. A TZX
    // signature in a file named .cdt stops at the CDT row; under another name it passes the CDT
    // and TSX rows and stops at TZX, which is why those two must stand before it.
    if (row.signature != nullptr && row.signature(first) &&
        (!row.signatureAndName || claimsName(row, fileName))) {
      return &row;
    }
  }
  // Names are tried only after every signature has failed, so a PZX file named .tap still goes to
  // the PZX reader. Rows that need both are skipped, as their signature is already known to be
  // absent or their name not to fit.
  for (const TapeFormatRow& row : rows) {
    if (!row.signatureAndName && claimsName(row, fileName)) {
      return &row;
    }
  }
  return nullptr;
}

const TapeFormatRow& tapeFormatOf(std::span<const std::uint8_t> bytes, std::string_view fileName) {
  const TapeFormatRow* found = recognisedFormat(bytes, fileName);
  return found != nullptr ? *found : tapeFormatRow(TapeFormat::csw);
}

std::string unrecognisedReason() {
  std::vector<std::string> signatures;
  std::vector<std::string> endings;
  for (const TapeFormatRow& row : rows) {
    // A dialect shares its signature with the TZX row, so listing it would name one signature
    // several times.
    if (row.signatureAndName) {
      continue;
    }
    if (row.signature != nullptr) {
      signatures.emplace_back(row.name);
    }
    // A row can add to both lists: UEF and MSX CAS are told by signature and, failing that, by
    // name.
    const std::vector<std::string> own = wordsOf(row.nameEndings);
    endings.insert(endings.end(), own.begin(), own.end());
  }
  std::string reason = "no " + listOf(signatures) + " signature";
  if (!endings.empty()) {
    reason += ", and not named " + listOf(endings);
  }
  return reason;
}

const TapeFormatRow& tapeFormatRow(TapeFormat format) {
  // The result is dereferenced without a test for the end, which holds because each enumerator has
  // a row; a new enumerator must come with its row.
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
  // The readers get a view of these bytes, not a copy from here, so the vector has to live until
  // play returns. The format is the caller's choice and is not checked against the signature here.
  const std::vector<std::uint8_t> bytes = Tape_ns::readTapeFile(name);
  tapeFormatRow(format).play(bytes, name, sink);
}

} // namespace MainProgram_ns
