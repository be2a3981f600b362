#ifndef SINUVANE_CONVERSION_MAINPROGRAM_ERRORS_H
#define SINUVANE_CONVERSION_MAINPROGRAM_ERRORS_H

// The error table of the conversion driver (conversion/Mainprogram.h). The
// devices' errors pass through the driver unchanged.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/Sound_error.h"

namespace MainProgram_ns {

// The driver's own errors, in the order of the steps that raise them.
enum class DriverError : std::uint8_t {
  notEnoughMemory,         // the pulse list does not fit the memory available
  couldNotCloseCsw,        // the CSW file's close left its stream in error
  outputWouldReplaceInput, // the derived output name names the input file itself
  tooManySamples,          // the pulses add up to more samples than a WAV header holds
  samplesIncorrect,        // fewer pulses were drawn than the CSW file declares
  couldNotCloseWav,        // the WAV file's close left its stream in error
};

// Every error of the driver with its text, in the order of the enum.
inline constexpr std::array driverErrors{
    ErrorEntry<DriverError>{DriverError::notEnoughMemory,
                            "Not enough memory for the pulses of this file"},
    ErrorEntry<DriverError>{DriverError::couldNotCloseCsw, "Could not close CSW file"},
    ErrorEntry<DriverError>{DriverError::outputWouldReplaceInput,
                            "The WAV file would replace the CSW file"},
    ErrorEntry<DriverError>{DriverError::tooManySamples, "Too many samples for a WAV file"},
    ErrorEntry<DriverError>{DriverError::samplesIncorrect, "Number of samples output incorrect"},
    ErrorEntry<DriverError>{DriverError::couldNotCloseWav, "Could not close WAV file"},
};
static_assert(inCodeOrder(driverErrors));

// The text of a driver's error.
constexpr const char* errorText(DriverError code) { return textInTable(driverErrors, code); }

} // namespace MainProgram_ns

#endif
