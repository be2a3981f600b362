#include "conversion/Tape_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "cas/Cas_format.h"
#include "cas/Cas_reader.h"
#include "c64/C64_format.h"
#include "c64/C64_reader.h"
#include "cdt/Cdt_format.h"
#include "cdt/Cdt_reader.h"
#include "csw/Csw_format.h"
#include "csw/Csw_reader.h"
#include "pzx/Pzx_format.h"
#include "pzx/Pzx_reader.h"
#include "tap/Tap_format.h"
#include "tap/Tap_reader.h"
#include "tape/Tape_file.h"
#include "tzx/Tzx_reader.h"
#include "tzx/Tzx_format.h"
#include "uef/Uef_format.h"
#include "uef/Uef_reader.h"
#include "zx81/Zx81_format.h"
#include "zx81/Zx81_reader.h"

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

// CDT and TSX files are TZX files, told by their names.
bool isCdt(std::span<const std::uint8_t> bytes, std::string_view name) {
  return isTzx(bytes, name) && hasExtension(name, cdt_format::extension);
}

bool isTsx(std::span<const std::uint8_t> bytes, std::string_view name) {
  return isTzx(bytes, name) && hasExtension(name, tzx_format::tsxExtension);
}

bool isPzx(std::span<const std::uint8_t> bytes, std::string_view) {
  return startsWith(bytes, pzx_format::headerTag);
}

bool isC64Tap(std::span<const std::uint8_t> bytes, std::string_view) {
  return startsWith(bytes, c64_format::signature);
}

// A UEF file has its signature, unless it is one gzip stream: a file named
// .uef that no other row took is UEF, whatever it begins with, so that the
// UEF reader judges it (a gzip stream cannot be told from its first bytes).
bool isUef(std::span<const std::uint8_t> bytes, std::string_view name) {
  return startsWith(bytes, uef_format::signature) || hasExtension(name, uef_format::extension);

}

// CAS has a signature, its block marker; a file named .cas without it is
// taken too, so that its reader refuses it as no CAS file.
bool isCas(std::span<const std::uint8_t> bytes, std::string_view name) {
  const auto& marker = cas_format::marker;
  return (bytes.size() >= marker.size() &&
          std::equal(marker.begin(), marker.end(), bytes.begin())) ||
         hasExtension(name, cas_format::extension);
}

// A file of the machine's: named by either of its extensions.
bool isOfMachine(std::string_view name, const zx81_format::Machine& machine) {
  return hasExtension(name, machine.extension) || hasExtension(name, machine.extension2);
}

bool isZx81(std::span<const std::uint8_t>, std::string_view name) {
  return isOfMachine(name, zx81_format::zx81);
}

bool isZx80(std::span<const std::uint8_t>, std::string_view name) {
  return isOfMachine(name, zx81_format::zx80);
}

// TAP has no signature: a file named .tap that no other row took.
bool isTap(std::span<const std::uint8_t>, std::string_view name) {
  return hasExtension(name, tap_format::extension);
}

constexpr std::array rows{
    TapeFormatRow{TapeFormat::csw, "CSW", isCsw, Csw_ns::readCsw, true},
    TapeFormatRow{TapeFormat::cdt, "CDT", isCdt, Tape_ns::readCdt, false},
    TapeFormatRow{TapeFormat::tsx, "TSX", isTsx, Tape_ns::readTsx, false},
    TapeFormatRow{TapeFormat::tzx, "TZX", isTzx, Tape_ns::readTzx, false},
    TapeFormatRow{TapeFormat::pzx, "PZX", isPzx, Pzx_ns::readPzx, false},
    TapeFormatRow{TapeFormat::c64Tap, "Commodore TAP", isC64Tap, C64_ns::readC64Tap, false},
    TapeFormatRow{TapeFormat::uef, "UEF", isUef, Uef_ns::readUef, false},
    // The last with a signature: the first by name.
    TapeFormatRow{TapeFormat::cas, "MSX CAS", isCas, Cas_ns::readCas, false},
    TapeFormatRow{TapeFormat::zx81, "ZX81 P", isZx81, Zx81_ns::readZx81Unnamed, false,
                  Zx81_ns::readZx81},
    TapeFormatRow{TapeFormat::zx80, "ZX80 O", isZx80, Zx81_ns::readZx80, false},
    TapeFormatRow{TapeFormat::tap, "TAP", isTap, Tap_ns::readTap, false},
};

} // namespace

void TapeFormatRow::play(std::span<const std::uint8_t> file, std::string_view fileName,
                         Tape_ns::TapeEventSink& sink) const {
  if (readNamed != nullptr) {
    readNamed(file, fileName, sink);
  } else {
    read(file, sink);
  }
}

std::span<const TapeFormatRow> tapeFormats() { return rows; }

const TapeFormatRow& tapeFormatOf(std::span<const std::uint8_t> bytes, std::string_view fileName) {
  const auto first = bytes.first(std::min(bytes.size(), longestSignature));
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const TapeFormatRow& row) {
    return row.recognises(first, fileName);
  });
  return found != rows.end() ? *found : tapeFormatRow(TapeFormat::csw);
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
  tapeFormatRow(format).play(bytes, name, sink);
}

} // namespace MainProgram_ns
