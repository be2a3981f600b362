#ifndef SINUVANE_CONVERSION_TAPE_FORMATS_H
#define SINUVANE_CONVERSION_TAPE_FORMATS_H

// Every tape format Sinuvane reads, in one table: each row names its
// format, tells the format from a file's first bytes (and, for a format
// without a signature, its name) and reads the file's bytes into a tape
// sink. The rows are tried in order on the bytes of the one reading of the
// file; a file no row recognises goes to the CSW reader, which judges it.
// A new format is one row here and one folder of its own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tape/Tape_events.h"

namespace MainProgram_ns {

// The formats read.
enum class TapeFormat : std::uint8_t {
  csw, // CSW
  tap, // the Spectrum's TAP
  tzx, // TZX
  pzx, // PZX
};

// One format of the table.
struct TapeFormatRow {
  TapeFormat format; // which it is
  const char* name;  // "CSW", "TAP", ...
  // Whether a file whose bytes begin with firstBytes (at most
  // longestSignature of them) and whose name is fileName is of this format.
  bool (*recognises)(std::span<const std::uint8_t> firstBytes, std::string_view fileName);
  // Plays the file's bytes into sink, naming its clock first; throws the
  // reader's refusal of a bad file.
  void (*read)(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);
  // Drawn at the rate of its own clock unless a rate is chosen (a CSW
  // recording); else at defaultTapeRate.
  bool ownRate;
  // What tells a file of the format, for the refusal of a file of none:
  // its signature (unless it has none), and a name ending in one of
  // nameEndings (space-separated: ".tap", ".p .81"; empty: the name tells
  // nothing).
  bool hasSignature = true;
  std::string_view nameEndings = {};
};

// The most first bytes a row looks at.
inline constexpr std::size_t longestSignature = 23;

// The table, in the order the rows are tried.
std::span<const TapeFormatRow> tapeFormats();

// The row of a file with these bytes and this name: the first that
// recognises it; none when no row does.
const TapeFormatRow* recognisedFormat(std::span<const std::uint8_t> bytes,
                                      std::string_view fileName);

// The row of a file with these bytes and this name: the first that
// recognises it, else the CSW row.
const TapeFormatRow& tapeFormatOf(std::span<const std::uint8_t> bytes, std::string_view fileName);

// What a file that no row recognises lacks, from the table: "no CSW, TZX or
// PZX signature, and not named .tap".
std::string unrecognisedReason();

// The row of the format.
const TapeFormatRow& tapeFormatRow(TapeFormat format);

// The format of the named file, read for it (tests and tools); CSW when the
// file cannot be read.
TapeFormat tapeFormatOf(const std::string& name);

// The format's name: "CSW", "TAP", "TZX" or "PZX".
const char* formatName(TapeFormat format);

// Reads the named file and plays it as format into sink (tests and tools).
void readTapeImage(const std::string& name, TapeFormat format, Tape_ns::TapeEventSink& sink);

} // namespace MainProgram_ns

#endif
