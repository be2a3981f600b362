#ifndef SINUVANE_CONVERSION_TAPE_REPORT_H
#define SINUVANE_CONVERSION_TAPE_REPORT_H

// What a tape file holds and what converting it would give, told from the
// one load of the file (conversion/Tape_load.h) and the driver's verdict on
// it, without writing anything: the facts its reader logged, the blocks of
// a tape image, the pulse statistics of its data and the error a conversion
// would stop with. Every line of the report is one field of one list, for
// people and for scripts alike.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "c64/C64_errors.h"
#include "conversion/Mainprogram_errors.h"
#include "conversion/Tape_load.h"
#include "cas/Cas_errors.h"
#include "csw/Csw_errors.h"
#include "pzx/Pzx_errors.h"
#include "sound/Sound_file_errors.h"
#include "tap/Tap_errors.h"
#include "tape/Tape_fields.h"
#include "tzx/Tzx_errors.h"
#include "zx81/Zx81_errors.h"
#include "uef/Uef_errors.h"

// The pulse data as a conversion would draw them; set once the data were
// reached.
struct TapePulseReport {
  bool complete = false;          // the data were read to their end without error
  std::uint32_t pulses = 0;       // pulses found (before the error when not complete)
  std::uint64_t samples = 0;      // samples the conversion writes (when complete)
  std::uint32_t longestPulse = 0; // longest pulse in samples (when complete)
  std::uint32_t silentPulses = 0; // pulses drawn as silence (when complete)
  // Edges the default rendering loses (when complete): pulses drawn as
  // silence after a sine half-wave that a loader times, and the end of a
  // last such half-wave. The half-wave of a pause (its first millisecond) or
  // of a block's tail loses nothing (TapeLoad::untimedPulses).
  std::uint32_t lostEdges = 0;
};

// Which error of which table stopped a report: a file holder's, a reader's
// or the driver's.
using TapeErrorCode =
    std::variant<SoundFileError, CswError, MainProgram_ns::DriverError, Tap_ns::TapError,
                 Tape_ns::TzxError, Pzx_ns::PzxError, C64_ns::C64TapError, Uef_ns::UefError,
                 Cas_ns::CasError, Zx81_ns::Zx81Error>;

// Everything known of one tape file.
struct TapeReport {
  std::string format;                     // the format read; empty when the file was not read
  std::vector<Tape_ns::TapeField> fields; // the report's fields in order, to the result
  std::uint32_t drawnRate = 0;            // samples per second of the WAV; 0 when not known
  std::optional<TapePulseReport> data;    // the pulse data, once they were reached
  std::string error;                      // the error a conversion stops with; empty if none
  std::optional<TapeErrorCode> errorCode; // that error's code; none without an error
  // The header's pulse total disagrees with its data and nothing else is
  // wrong: the file converts when the total is ignored (whether or not the
  // report was asked to ignore it).
  bool onlyThePulseTotalIsWrong = false;
  // A version 1 file refused for its version alone: it converts when
  // version 1 files are accepted.
  bool convertsAsVersionOne = false;
};

// How a report reads a file: as a conversion with these settings would.
struct ReportSettings {
  bool ignorePulseTotal = false; // a pulse total that disagrees with the data is no error
  bool keepEdges = false;        // the samples are those of the rendering that keeps every edge
  bool acceptVersion1 = false;   // files of major version 1 convert
  bool outputIsStream = false;   // the WAV goes to a stream: there is no output file
  std::string outputName;        // the WAV file's name; empty: beside the input
  std::optional<std::uint32_t> rate; // the rate chosen; none: a tape image's default, a
                                     // CSW file's own
  bool stereoInverted = false;       // the WAV file has two channels in opposition
};

// Loads the tape file name once and reports on it as a conversion with
// settings would go; its error is the first that conversion meets. Never
// throws the system's errors: they become the report's error.
TapeReport describeTape(const std::string& name, const ReportSettings& settings);

// describeTape with the output beside the input.
TapeReport describeTape(const std::string& name, bool ignorePulseTotal, bool keepEdges = false);

// The report on a load already made of the file name (the driver's last
// load, for the hints of its refusal) with settings.
TapeReport describeLoad(const MainProgram_ns::TapeLoad& load, const std::string& name,
                        const ReportSettings& settings);

// Playing time of samples at sampleRate, in seconds; 0 for a rate of 0.
double playingSeconds(std::uint64_t samples, std::uint32_t sampleRate);

// Playing time of samples at sampleRate in minutes and whole seconds, as a
// deck's counter shows it: "0:05", "10:05", "75:00"; "0:00" for a rate of 0.
std::string minutesAndSeconds(std::uint64_t samples, std::uint32_t sampleRate);

#endif
