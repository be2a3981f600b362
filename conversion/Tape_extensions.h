#ifndef SINUVANE_CONVERSION_TAPE_EXTENSIONS_H
#define SINUVANE_CONVERSION_TAPE_EXTENSIONS_H

// The tape file types Sinuvane reads, as the user and the desktop meet them:
// one row a format, the one list from which the open dialog's filter, the
// desktop entry's MIME types, the shared-mime-info package, the Windows
// installer's file associations and the README's table are made or checked.
// Which reader a file goes to is decided by its signature elsewhere
// (the table of formats, Tape_formats.h); this list only names the files.
//
// cmake/Tape_file_types.cmake reads the table below as text when the build
// is configured, so keep each row on one line, in this layout, with plain
// string literals. A MIME type that the desktop already knows (an emulator's
// MIME package installs audio/x-spectrum-csw, application/x-spectrum-tzx,
// application/x-spectrum-tap and application/x-spectrum-pzx) keeps its name,
// so that installing Sinuvane takes none of them away; the others are named
// here. The signature is in shared-mime-info's notation (C escapes); empty
// where none tells the file apart from the formats it is built on (CDT and
// TSX files are TZX files), and then the name alone does. Rows of one MIME
// type give it the same description and signature.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace MainProgram_ns {

// One tape file type.
struct TapeFileType {
  std::string_view format;      // the format's short name: "CSW"
  std::string_view description; // what the desktop calls a file of it: "CSW tape image"
  std::string_view extensions;  // its extensions, lower case, without dots, space-separated
  // Extensions that other files commonly use (object code's .o, Pascal's
  // .p): listed in the dialog and associated on Windows, but claimed on the
  // Linux desktop with a glob weight below the usual one, so that they keep
  // their type there.
  std::string_view sharedExtensions;
  std::string_view mimeType;  // the MIME type of its files
  std::string_view signature; // the bytes a file starts with, in shared-mime-info's notation
  std::string_view machines;  // the machines whose tapes it holds
};

// clang-format off
inline constexpr std::array tapeFileTypes{
    TapeFileType{"CSW", "CSW tape image", "csw", "", "audio/x-spectrum-csw", "Compressed Square Wave\\x1a", "any: a recording of the signal"},
    TapeFileType{"TZX", "TZX tape image", "tzx", "", "application/x-spectrum-tzx", "ZXTape!\\x1a", "ZX Spectrum"},
    TapeFileType{"TAP", "TAP tape image", "tap", "", "application/x-spectrum-tap", "", "ZX Spectrum"},
    TapeFileType{"Commodore TAP", "TAP tape image", "tap", "", "application/x-spectrum-tap", "", "Commodore 64, VIC-20, C16 (told by their C64-TAPE-RAW signature)"},
    TapeFileType{"PZX", "PZX tape image", "pzx", "", "application/x-spectrum-pzx", "PZXT", "ZX Spectrum"},
    TapeFileType{"CDT", "CDT tape image", "cdt", "", "application/x-amstrad-cdt", "", "Amstrad CPC"},
    TapeFileType{"TSX", "TSX tape image", "tsx", "", "application/x-msx-tsx", "", "MSX"},
    TapeFileType{"UEF", "UEF tape image", "uef", "", "application/x-acorn-uef", "UEF File!\\x00", "Acorn Electron, BBC Micro, Acorn Atom (also gzip-compressed)"},
    TapeFileType{"ZX81 P", "ZX81 tape file", "81", "p", "application/x-zx81-tape", "", "ZX81"},
    TapeFileType{"ZX80 O", "ZX80 tape file", "80", "o", "application/x-zx80-tape", "", "ZX80"},
    TapeFileType{"MSX CAS", "MSX CAS tape image", "cas", "", "application/x-msx-cas", "\\x1f\\xa6\\xde\\xba\\xcc\\x13\\x7d\\x74", "MSX"},
};
// clang-format on

// The words of a space-separated list.
inline std::vector<std::string> wordsOf(std::string_view list) {
  std::vector<std::string> words;
  std::string_view::size_type start = 0;
  while (start < list.size()) {
    const auto end = std::min(list.find(' ', start), list.size());
    if (end > start) {
      words.emplace_back(list.substr(start, end - start));
    }
    start = end + 1;
  }
  return words;
}

// Every extension of the list, each once, in the list's order: a row's own
// extensions, then its shared ones.
inline std::vector<std::string> tapeExtensions() {
  std::vector<std::string> extensions;
  for (const TapeFileType& type : tapeFileTypes) {
    for (const std::string_view list : {type.extensions, type.sharedExtensions}) {
      for (std::string& extension : wordsOf(list)) {
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
          extensions.push_back(std::move(extension));
        }
      }
    }
  }
  return extensions;
}

} // namespace MainProgram_ns

#endif
