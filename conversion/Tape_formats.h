#ifndef SINUVANE_CONVERSION_TAPE_FORMATS_H
#define SINUVANE_CONVERSION_TAPE_FORMATS_H

// Every tape format Sinuvane reads, in one table: each row names its
// format, tells the format from a file's first bytes or its name, and reads
// the file's bytes into a tape sink. A file's format is the first row whose
// signature its first bytes carry; failing that, the first row that claims
// its name; a file of neither goes to the CSW reader, which refuses it and
// says what it lacks. A new format is one row here and one folder of its own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tape/Tape_events.h"

namespace MainProgram_ns {

// The formats read.
enum class TapeFormat : std::uint8_t {
  csw,    // CSW
  tap,    // the Spectrum's TAP
  tzx,    // TZX
  pzx,    // PZX
  c64Tap, // the Commodore TAP of the C64, VIC-20 and C16
  uef,    // UEF (Acorn Electron, BBC Micro, Atom)
  cas,    // the MSX's CAS
  zx81,   // the ZX81's .P (and .81)
  zx80,   // the ZX80's .O (and .80)
  cdt,    // the Amstrad CPC's CDT: a TZX file named .cdt
  tsx,    // the MSX's TSX: a TZX file named .tsx
};

// One format of the table.
struct TapeFormatRow {
  TapeFormat format; // which it is
  const char* name;  // "CSW", "TAP", ...
  // Whether a file whose bytes begin with firstBytes (at most
  // longestSignature of them) carries the format's signature; none for a
  // format without one.
  bool (*signature)(std::span<const std::uint8_t> firstBytes);
  // The name endings (any case) that claim a file, space-separated:
  // ".tap", ".p .81"; empty: none.
  std::string_view nameEndings;
  // A dialect of a format told by its signature (CDT, TSX: TZX files): the
  // row is the format's only when the signature and the name both say so,
  // and neither alone claims a file.
  bool signatureAndName;
  // Plays the file's bytes into sink, naming its clock first; throws the
  // reader's refusal of a bad file.
  void (*read)(std::span<const std::uint8_t> file, Tape_ns::TapeEventSink& sink);
  // Drawn at the rate of its own clock unless a rate is chosen (a CSW
  // recording); else at defaultTapeRate.
  bool ownRate;
  // For a format that takes something from the file's name (a ZX81 program
  // its name on tape): plays the bytes of the file named fileName into sink,
  // in place of read, which plays them as if the name were not known.
  void (*readNamed)(std::span<const std::uint8_t> file, std::string_view fileName,
                    Tape_ns::TapeEventSink& sink) = nullptr;

  // Plays the bytes of the file named fileName into sink: by readNamed
  // when the format has it, else by read.
  void play(std::span<const std::uint8_t> file, std::string_view fileName,
            Tape_ns::TapeEventSink& sink) const;
};

// The most first bytes a row looks at.
inline constexpr std::size_t longestSignature = 23;

// The table, in the order the rows are tried.
std::span<const TapeFormatRow> tapeFormats();

// The row of a file with these bytes and this name: by signature, then by
// name; none when no row recognises it. A tape without a name (empty: one
// read from standard input) is told by its signature only.
const TapeFormatRow* recognisedFormat(std::span<const std::uint8_t> bytes,
                                      std::string_view fileName);

// The recognised row of a file with these bytes and this name, else the
// CSW row.
const TapeFormatRow& tapeFormatOf(std::span<const std::uint8_t> bytes, std::string_view fileName);

// What a file that no row recognises lacks, from the table: "no CSW, TZX
// or PZX signature, and not named .tap".
std::string unrecognisedReason();

// The row of the format.
const TapeFormatRow& tapeFormatRow(TapeFormat format);

// The format of the named file, read for it (tests and tools); CSW when the
// file cannot be read.
TapeFormat tapeFormatOf(const std::string& name);

// The format's name: "CSW", "TAP", "TZX", "PZX", "Commodore TAP", ...
const char* formatName(TapeFormat format);

// Reads the named file and plays it as format into sink (tests and tools).
void readTapeImage(const std::string& name, TapeFormat format, Tape_ns::TapeEventSink& sink);

} // namespace MainProgram_ns

#endif
