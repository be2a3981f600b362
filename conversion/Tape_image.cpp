/*
 * Tells a tape's format from the start of the file and, as a separate step, plays the whole file
 * through the reader of a given format. The first step reads a short prefix only; the second reads
 * the file anew and takes the format as given, without testing the signature again. CSW is both a
 * format with a signature and the answer when nothing else fits.
 */
#include "conversion/Tape_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "csw/Csw_format.h"
#include "pzx/Pzx_format.h"
#include "pzx/Pzx_reader.h"
#include "tap/Tap_format.h"
#include "tap/Tap_reader.h"
#include "sound/File_name.h"
#include "tape/Tape_file.h"
#include "tzx/Tzx_reader.h"
#include "tzx/Tzx_format.h"

namespace MainProgram_ns {

namespace {

// The most bytes a signature takes: the CSW signature and its 0x1A.
constexpr std::size_t longestSignature = 23;

// Whether bytes begin with signature.
bool startsWith(std::string_view bytes, std::string_view signature) {
  // substr stops at the end of bytes, so a file of just "PZX" compares unequal to "PZXT" and
  // nothing is read beyond it.
  return bytes.substr(0, signature.size()) == signature;
}

// Whether the file part of name ends in extension, in any case.
bool hasExtension(const std::string& name, std::string_view extension) {
  if (name.size() < extension.size()) {
    return false;
  }
  const std::string_view end = std::string_view(name).substr(name.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

} // namespace

TapeFormat tapeFormatOf(const std::string& name) {
  std::array<char, longestSignature> first{};
  std::ifstream file(pathOfFileName(name), std::ios::binary);
  file.read(first.data(), static_cast<std::streamsize>(first.size()));
  // Only the bytes really read take part: the zeros left in the array after a short file stay out
  // of the comparison.
  const std::string_view bytes(first.data(), static_cast<std::size_t>(file.gcount()));
  const std::string tzxSignature =
      std::string(tzx_format::signature) + static_cast<char>(tzx_format::signatureEnd);
  const std::string cswStart = std::string(cswSignature) + static_cast<char>(cswSignatureEnd);
  if (startsWith(bytes, cswStart)) {
    return TapeFormat::csw;
  }
  if (startsWith(bytes, tzxSignature)) {
    return TapeFormat::tzx;
  }
  if (startsWith(bytes, pzx_format::headerTag)) {
    return TapeFormat::pzx;
  }
  // The name is asked last, so a TZX file named .tap is still TZX.
  return hasExtension(name, tap_format::extension) ? TapeFormat::tap : TapeFormat::csw;
}

const char* formatName(TapeFormat format) {
  switch (format) {
  case TapeFormat::tap:
    return "TAP";
  case TapeFormat::tzx:
    return "TZX";
  case TapeFormat::pzx:
    return "PZX";
  case TapeFormat::csw:
    // Leaves the switch for the return below, which also gives any value outside the enumeration a
    // name.
    break;
  }
  return "CSW";
}

void readTapeImage(const std::string& name, TapeFormat format, Tape_ns::TapeEventSink& sink) {
  std::vector<std::uint8_t> bytes = Tape_ns::readTapeFile(name);
  switch (format) {
  case TapeFormat::tap:
    Tap_ns::readTap(bytes, sink);
    return;
  case TapeFormat::pzx:
    Pzx_ns::readPzx(bytes, sink);
    return;
  case TapeFormat::tzx:
    Tape_ns::readTzx(bytes, sink);
    return;
  // Nothing is played for CSW: the file has been read, but the sink gets no event.
  case TapeFormat::csw:
    break;
  }
}

} // namespace MainProgram_ns
