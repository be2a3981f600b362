#ifndef SINUVANE_CSW_CSW_ERRORS_H
#define SINUVANE_CSW_CSW_ERRORS_H

// The error table of the CSW device (CSWSound). Its file holder's errors
// (a file that cannot be opened or read) are in sound/Sound_file_errors.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sound/Sound_error.h"

// The errors of the CSW device, in the order its open meets them.
enum class CswError : std::uint8_t {
  alreadyOpen,            // openInputFile while a file is open
  notCsw,                 // the signature or its 0x1A is wrong
  unsupportedVersion,     // a major version other than 2
  sampleRateZero,         // a sample rate of 0
  unsupportedCompression, // a compression type other than RLE and Z-RLE
  reservedFlags,          // flags bits 1 to 7 set in a version 2.00 file
  badExtension,           // a header extension that does not add up
  cswReadingError,        // the stream failed while RLE pulses were read
  majorReadingError,      // the stream failed while Z-RLE data were read
  decompressingError,     // zlib refused the Z-RLE data
  zstreamNotInitialising, // zlib could not start an inflation
  unexpectedEnd,          // the Z-RLE data end inside a long pulse
  zlibStreamCut,          // the file ends inside the zlib stream of Z-RLE data: a cut
                          // file, whatever the total; the reason says where
  wrongPulseTotal,        // the data hold another number of pulses than declared;
                          // the declared total minus the pulses found follows the text
};

// Every error of the CSW device with its text, in the order of the enum.
inline constexpr std::array cswErrors{
    ErrorEntry<CswError>{CswError::alreadyOpen, "A CSW file is already open"},
    ErrorEntry<CswError>{CswError::notCsw, "Doesn't appear to be a valid CSW file"},
    ErrorEntry<CswError>{CswError::unsupportedVersion,
                         "Not a supported version of CSW file format"},
    ErrorEntry<CswError>{CswError::sampleRateZero, "Sampling rate is 0"},
    ErrorEntry<CswError>{CswError::unsupportedCompression, "Not a supported compression type"},
    ErrorEntry<CswError>{CswError::reservedFlags, "Flags bits 1 to 7 are not 0"},
    ErrorEntry<CswError>{CswError::badExtension, "Doesn't appear to have a valid header extention"},
    ErrorEntry<CswError>{CswError::cswReadingError, "CSW file reading error"},
    ErrorEntry<CswError>{CswError::majorReadingError, "Major CSW file reading error"},
    ErrorEntry<CswError>{CswError::decompressingError, "Decompressing CSW file error"},
    ErrorEntry<CswError>{CswError::zstreamNotInitialising, "Zstream not initialising"},
    ErrorEntry<CswError>{CswError::unexpectedEnd, "Unexpected end of file"},
    ErrorEntry<CswError>{CswError::zlibStreamCut, "Unexpected end of file"},
    ErrorEntry<CswError>{CswError::wrongPulseTotal, "Incorrect number of pulses by "},
};
static_assert(inCodeOrder(cswErrors));

// The text of a CSW device's error.
constexpr const char* errorText(CswError code) { return textInTable(cswErrors, code); }

// The reason of the refusal of a CSW file that ends too soon, for a file of
// length bytes (-1: not known) that ends inside part of it: "the file ends
// at byte 57, inside a long pulse", or "the file is empty".
inline std::string fileEndsInside(std::int32_t length, std::string_view part) {
  if (length == 0) {
    return "the file is empty";
  }
  const std::string where = length < 0 ? "" : " at byte " + std::to_string(length);
  return "the file ends" + where + ", inside " + std::string(part);
}

#endif
