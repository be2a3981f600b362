#ifndef SINUVANE_CONVERSION_TAPE_IMAGE_H
#define SINUVANE_CONVERSION_TAPE_IMAGE_H

// Which reader a tape file goes to, and reading a tape image (TAP, TZX,
// PZX) into a sink. The format is taken from the file's signature:
// "ZXTape!" and 0x1A for TZX, "PZXT" for PZX, the CSW signature for CSW.
// TAP has none: a file named .tap (any case) that has no other signature
// goes to the TAP reader, which refuses it unless its blocks frame it
// exactly. Every other file goes to the CSW reader, which judges it.

#include <cstdint>
#include <string>

#include "tape/Tape_events.h"

namespace MainProgram_ns {

// The formats read.
enum class TapeFormat : std::uint8_t {
  csw, // CSW, read by the CSW device
  tap, // TAP
  tzx, // TZX
  pzx, // PZX
};

// The format of the named file, from its first bytes and its name; CSW
// when the file cannot be read (the CSW reader then says why).
TapeFormat tapeFormatOf(const std::string& name);

// The format's name: "CSW", "TAP", "TZX" or "PZX".
const char* formatName(TapeFormat format);

// Reads the named file as a tape image of format (not CSW) into sink.
// Throws the file holders' errors and the reader's refusals.
void readTapeImage(const std::string& name, TapeFormat format, Tape_ns::TapeEventSink& sink);

} // namespace MainProgram_ns

#endif
