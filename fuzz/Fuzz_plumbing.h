#ifndef SINUVANE_FUZZ_FUZZ_PLUMBING_H
#define SINUVANE_FUZZ_FUZZ_PLUMBING_H

// What the harnesses of fuzz/Fuzz_harness.h share: the work folder, the
// outcome of one use of a device, the refusals that a file's content may
// cause, and the verdict on a refusal.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Mainprogram_errors.h"
#include "csw/Csw_errors.h"
#include "fuzz/Fuzz_harness.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"
#include "tape/Tape_events.h"
#include "tape/Tape_pulses.h"
#include "tests/support/Bytes.h"
#include "tests/support/Csw_decoder.h"
#include "tests/support/Error_codes.h"

namespace fuzz_harness {

using test_support::Bytes;
using test_support::ErrorCode;

// Refusals of the CSW device that the content of a file can cause. The
// stream's hard errors (CswError::cswReadingError, ...) are not among them:
// a healthy file never shows them.
inline const std::array<ErrorCode, 11> cswRefusals{
    SoundFileError::fileReadingError, CswError::notCsw,
    CswError::unsupportedVersion,     CswError::sampleRateZero,
    CswError::unsupportedCompression, CswError::reservedFlags,
    CswError::badExtension,           CswError::decompressingError,
    CswError::unexpectedEnd,          CswError::zlibStreamCut,
    CswError::wrongPulseTotal,
};
// The refusal of a pulse total that disagrees with the data.
inline const ErrorCode wrongTotal = CswError::wrongPulseTotal;
// The driver's refusals of a tape that loaded: more samples than a WAV
// header holds, and a pulse total the synthesis did not meet (a long pulse
// of length 0 ends the pulses early).
inline const ErrorCode tooManySamples = MainProgram_ns::DriverError::tooManySamples;
inline const ErrorCode samplesIncorrect = MainProgram_ns::DriverError::samplesIncorrect;

// The verdict of a run that broke the promise text tells.
Verdict fault(std::string text);

// This process's own folder for the harnesses' files, removed when the
// process ends; under SINUVANE_FUZZ_WORKDIR when that is set (fuzz/run sets
// it), else in memory when there is a memory file system.
const std::filesystem::path& workFolder();

// What one use of a device gave, to compare with another use.
struct Outcome {
  // The refusal's text; empty when the file opened.
  std::string refusal;
  // The refusal's text without the reason after it.
  std::string refusalMessage;
  // The refusal's code; none when the file opened.
  std::optional<ErrorCode> refusalCode;
  // The pulses read (CSW).
  std::vector<std::uint32_t> pulses;
  // The copy written (WAV).
  Bytes output;

  bool operator==(const Outcome&) const = default;
};

// The whole content of the file at path; empty when it cannot be read.
Bytes fileContent(const std::filesystem::path& path);

// Keeps error as the outcome's refusal.
void keepRefusal(const SoundError& error, Outcome& outcome);

// Whether the outcome is the refusal of a pulse total.
bool isWrongTotal(const Outcome& outcome);

// Whether the outcome is the refusal of a cut zlib stream.
bool isCutStream(const Outcome& outcome);

// Whether code is one of codes.
template <std::size_t N>
bool isAmong(const std::optional<ErrorCode>& code, const std::array<ErrorCode, N>& codes) {
  return code && std::find(codes.begin(), codes.end(), *code) != codes.end();
}

// A refusal is fine when its code is one that content causes (expected);
// otherwise the step's failure is a fault.
Verdict judgeRefusal(const char* step, std::string_view text, bool expected);

// Whether both CSW harnesses skip the bytes: Z-RLE data inflating to more
// than maxInflatedPulseBytes.
bool inflatesBeyondLimit(const std::uint8_t* data, std::size_t size);

// The independent decoding of the pulse data of a file whose header is
// whole, within the harnesses' inflation limit.
test_support::DecodedPulses decodePulses(const std::uint8_t* data, std::size_t size);

// The rate at which the tape harnesses draw by the pulse rule.
inline constexpr std::uint32_t tapeHarnessRate = 44100;

// A digest of what a tape reader yields, to tell two plays apart.
class PlayDigest {
public:
  // Mixes value into the digest.
  void mix(std::uint64_t value) {
    constexpr std::uint64_t prime = 0x100000001B3ULL;
    digest = (digest ^ value) * prime;
  }
  // Mixes an event's duration, level and marks into the digest.
  void mix(const Tape_ns::TapeEvent& event) {
    constexpr unsigned blockEndMark = 4;
    constexpr unsigned stopMark = 8;
    mix(event.duration);
    mix(static_cast<std::uint64_t>(event.level) | (event.blockEnd ? blockEndMark : 0U) |
        (event.stop ? stopMark : 0U));
  }
  // The digest so far.
  std::uint64_t value() const { return digest; }

private:
  std::uint64_t digest = 0; // of everything mixed in so far
};

// The first promise the pulses drawn by a finished renderer break: no pulse
// of no samples, the pulses add up to its samples, and the last edge falls
// on the sample of the tape's end (unless the tape is too long). Empty when
// they keep them all.
std::string drawnPulsesFault(const Tape_ns::PulseRenderer& renderer);

} // namespace fuzz_harness

#endif
