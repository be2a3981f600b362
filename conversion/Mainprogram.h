#ifndef SINUVANE_CONVERSION_MAINPROGRAM_H
#define SINUVANE_CONVERSION_MAINPROGRAM_H

// The conversion driver: it owns the program's one WAV output device, the
// pulse list and the last load of a tape (conversion/Tape_load.h), and
// offers the steps of a conversion, called in this order: loadPulses,
// createOutput, synthesiseSineWaves, closeOutput. Every step throws the
// system's error on failure, after closing the device concerned;
// fileCloseFailed tells whether that close failed. The driver's own errors
// are in conversion/Mainprogram_errors.h.

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "conversion/Mainprogram_errors.h"
#include "conversion/Pulse_drawing.h"
#include "conversion/Tape_load.h"
#include "wav/Wave_format.h"

namespace MainProgram_ns {

// The pulse list: pulse lengths in samples, in file order.
using dataType = std::vector<std::uint32_t>;

// The most samples a WAV header can count: its RIFF length, the samples
// plus the header bytes it counts, has to fit in 32 bits.
inline constexpr std::uint64_t maxWavSamples =
    std::numeric_limits<std::uint32_t>::max() - WaveFormat_ns::riffLengthBase;

// Samples per second of a tape image's output unless another rate is chosen.
inline constexpr std::uint32_t defaultTapeRate = 44100;
// The rates that can be chosen, in samples per second.
inline constexpr std::uint32_t lowestRate = 8000;
inline constexpr std::uint32_t highestRate = 192000;

// Loads the input once (loadTape) and keeps its pulses; throws what the load
// refuses (loadRefusal). A CSW file keeps its own rate unless one is
// chosen, and its pulses are then drawn at that rate by the same rule as
// every other format's.
void loadPulses(std::string inputName);

// Sets the rate of the next loads (lowestRate to highestRate); none, the
// default, draws tape images at defaultTapeRate and CSW files at their own.
void chooseRate(std::optional<std::uint32_t> rate);

// Creates the WAV file beside the input and writes its header for the
// samples of the loaded pulses at their sample rate, in the
// rendering keepEdges chose (see renderedSamples).
void createOutput(std::string inputName);

// createOutput with the WAV file named outputName instead.
void createOutputAs(const std::string& inputName, const std::string& outputName);

// createOutput into stream, which the caller owns (standard output),
// instead of a file; messages call it shownName. Nothing is ever sought
// back: the header goes first, then the samples.
void createOutputOn(std::streambuf& stream, const std::string& shownName);

// Writes one sine half-wave per loaded pulse to the open WAV file; negate
// swaps the side of the first half-wave. It draws in the rendering the
// header of createOutput was written for.
void synthesiseSineWaves(bool negate);

// Throws what a conversion of the last load into a stream would refuse
// once the tape is read, in the order it meets it (more samples than a WAV
// header counts at the channels chosen, a data that ended before their
// total), before anything is drawn; nothing when it converts. For whoever
// plays the loaded pulses instead of writing them: what plays converts.
void refuseWhatWouldNotConvert();

// Closes the WAV file and puts it in place of the named output; throws
// "Could not close WAV file" when that failed. Until then a file of that
// name stays as it was, and every failure leaves it so.
void closeOutput();

// The pulse list of the last load, kept until the next one.
const dataType& loadedPulses();

// Moves the pulse list of the last load out of the driver, which holds none
// of them afterwards: the deck window keeps its tape while the converter
// loads others.
dataType takeLoadedPulses();

// The sample rate of the pulses of the last load.
std::int32_t loadedSampleRate();

// The samples of each channel the header of the last createOutput counts:
// what the WAV file holds of each once the synthesis has drawn them.
std::uint64_t writtenSamples();

// Whether the most recent close of either device left a stream in error.
bool fileCloseFailed();

// Sets the operation called at every progress step of the synthesis,
// replacing any earlier one; an empty function calls nothing.
void registerProgressCallback(std::function<void()> callback);

// What the driver's refusals once a tape is read look at.
struct TapeFacts {
  std::string inputName;                 // the tape file
  std::optional<std::string> outputName; // the WAV file; none when written to a stream
  std::uint64_t pulses = 0;              // pulses the list has to hold
  std::uint64_t samples = 0;             // samples the conversion writes on each channel
  std::uint16_t channels = WaveFormat_ns::monoChannels; // the WAV file's channels
  std::uint64_t pulsesDrawn = 0;         // pulses the synthesis draws
  bool endedShortOfTotal = false;        // the data ended before their total
};

// A refusal: the driver's error and what it says beyond its text.
struct Refusal {
  DriverError code;   // the error
  std::string reason; // the figures behind it; empty when there are none
};

// The one place that decides what the driver refuses once a tape is
// read, in the order the driver meets it: a pulse list too large for the
// memory available (loadPulses), an output that would replace the input and
// more bytes of samples than a WAV header counts (createOutput), a data that ended
// before their total (the synthesis). The first that applies to tape, or
// none. Each step asks with the facts it has; the report on a file asks
// with all.
std::optional<Refusal> refusalOf(const TapeFacts& tape);

// The faults a load reads past instead of refusing.
struct Allowances {
  bool pulseTotal = false; // a CSW pulse total that disagrees with the data
  bool versionOne = false; // a CSW file of major version 1

  // Whether the fault that allowance names is allowed.
  bool allows(Tape_ns::Allowance allowance) const {
    return allowance == Tape_ns::Allowance::wrongPulseTotal ? pulseTotal : versionOne;
  }
};

// What loadPulses refuses of load with allowances, in the order it meets
// it: a fault read past that is not allowed, the read's own fault, a pulse
// list that could not be made, a list too large for the memory. None when
// the load stands.
std::exception_ptr loadRefusal(const TapeLoad& load, const Allowances& allowances);

// The allowances the driver's loads have, as ignorePulseTotal and
// acceptVersion1 set them.
Allowances allowances();

// Everything the last loadPulses found, refused or not; its pulses are
// loadedPulses once it loaded.
const TapeLoad& lastLoad();

// The most pulses the memory available holds: the room of a load's list.
std::size_t roomForPulses();

// Replaces the figure of the memory available to the pulse list (tests: a
// small machine); an empty function gives the system's figure again.
void setAvailableMemoryProbe(std::function<std::optional<std::uint64_t>()> probe);

// Whether loadPulses takes a CSW file's pulse total from its data when the
// header declares another; off until set, and the window never sets it.
void ignorePulseTotal(bool ignore);

// Whether loadPulses reads CSW files of major version 1 instead of refusing
// them; off until set, and the window never sets it.
void acceptVersion1(bool accept);

// After a loadPulses: what the user is told of what the reader found odd
// (its warnings, in order), then of the faults it read past because they
// were allowed (a pulse total ignored); empty when none.
std::vector<std::string> allowedFaultWarnings();

// Whether the next createOutput, and the synthesis after it, keep every
// edge: a pulse drawn as silence starts with a short half-wave on its own
// side, and a tape ending on a sine half-wave gets one more on the next
// side. Off until set; the default rendering loses those edges.
void keepEdges(bool keep);

// The level of the half-waves' peak the next syntheses draw, in percent of
// the full 127 (lowestLevel to fullLevel; fullLevel until set): a machine's
// input that wants a lower level gets it. At fullLevel every byte is as it
// always was.
void chooseLevel(std::uint32_t percent);

// Whether the next createOutput, and the synthesis after it, write two
// channels, the second the first's opposedSample, for a machine's input
// that wants the two sides of a stereo plug in opposition. Off until set:
// the WAV file is mono, every byte as it always was.
void chooseStereoInverted(bool stereo);

// The output name for an input name: everything after the last dot of the
// file part replaced by "wav"; a file part without a dot gets ".wav" added.
std::string outputFileName(const std::string& inputName);

// Decides after which pulses the synthesis signals a progress step: after
// every pulse drawn on the negative side and after the last pulse, when the
// pulses done have reached the next hundredth of the list.
class ProgressSchedule {
public:
  // A schedule for a list of pulseCount pulses.
  explicit ProgressSchedule(std::size_t pulseCount);
  // Whether a step is due once pulsesDone pulses are drawn, the last of
  // them on the negative side when drawnNegative.
  bool stepDue(std::size_t pulsesDone, bool drawnNegative);

private:
  std::size_t count;        // pulses in the list
  std::size_t unit;         // pulses per hundredth, rounded down
  std::size_t nextStep = 1; // the step counter: steps signalled so far + 1
};

} // namespace MainProgram_ns

#endif
