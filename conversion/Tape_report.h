#ifndef SINUVANE_CONVERSION_TAPE_REPORT_H
#define SINUVANE_CONVERSION_TAPE_REPORT_H

// What a tape file holds and what converting it would give, gathered
// without writing anything: for a CSW file the header fields the reader got
// to, for a tape image (TAP, TZX, PZX) its blocks, then the pulse statistics
// of its data and the error a conversion would stop with.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "conversion/Mainprogram_errors.h"
#include "csw/Csw_errors.h"
#include "pzx/Pzx_errors.h"
#include "sound/Sound_file_errors.h"
#include "tap/Tap_errors.h"
#include "tape/Tape_pulses.h"
#include "tzx/Tzx_errors.h"

// The header fields of a CSW file; each is set only when the reader got to
// it before the file failed.
struct TapeHeaderReport {
  std::optional<std::uint8_t> versionMajor;      // major version byte
  std::optional<std::uint8_t> versionMinor;      // minor version byte
  std::optional<std::uint32_t> sampleRate;       // samples per second, as stored
  std::optional<std::uint32_t> declaredPulses;   // the header's pulse total
  std::optional<std::uint8_t> compressionType;   // 1 RLE, 2 Z-RLE, else unsupported
  std::optional<bool> startsHigh;                // flags bit 0: the signal starts high
  std::optional<std::string> application;        // encoding application, printable only
  std::optional<std::uint8_t> extensionLength;   // header-extension length in bytes
  std::vector<std::uint8_t> extensionEntryTypes; // types of the entries met, in order
  bool versionOne = false; // a version 1 file: no pulse total, application or extension
};

// The pulse data of a CSW file, as a conversion would draw it; set only when
// the whole header was read.
struct TapePulseReport {
  bool complete = false;          // the data was read to its end without error
  std::uint32_t pulses = 0;       // pulses found (before the error when not complete)
  std::uint64_t samples = 0;      // samples the conversion writes (when complete)
  std::uint32_t longestPulse = 0; // longest pulse in samples (when complete)
  std::uint32_t silentPulses = 0; // pulses drawn as silence (when complete)
  // Edges the default rendering loses (when complete): pulses drawn as
  // silence after a sine half-wave, and the end of a last sine half-wave.
  std::uint32_t lostEdges = 0;
};

// Which error of which table stopped a report: a file holder's, the CSW
// device's or the driver's.
using TapeErrorCode = std::variant<SoundFileError, CswError, MainProgram_ns::DriverError,
                                   Tap_ns::TapError, Tape_ns::TzxError, Pzx_ns::PzxError>;

// What a tape image (TAP, TZX, PZX) plays, as its reader played it.
struct TapeImageReport {
  std::string format;                      // "TAP", "TZX" or "PZX"
  std::vector<Tape_ns::TimedBlock> blocks; // every block played, in order, with its time
  std::vector<std::uint64_t> stops;        // T-states into the tape at which it stops
  std::uint64_t tStates = 0;               // the tape's length in T-states
};

// Everything known of one tape file.
struct TapeReport {
  TapeHeaderReport header;                // header fields read (CSW); startsHigh for images
  std::optional<TapeImageReport> image;   // the blocks of a tape image
  std::uint32_t drawnRate = 0;            // samples per second of the WAV; 0 when not known
  std::optional<TapePulseReport> data;    // the pulse data, once the header was read
  std::string error;                      // the error a conversion stops with; empty if none
  std::optional<TapeErrorCode> errorCode; // that error's code; none without an error or
                                          // when memory ran out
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
};

// Reads the tape file name (CSW, TZX, TAP, PZX) and reports on it as a
// conversion with settings would go; its error is the first that conversion meets. Never throws the
// system's errors: they become the report's error.
TapeReport describeTape(const std::string& name, const ReportSettings& settings);

// describeTape with the output beside the input.
TapeReport describeTape(const std::string& name, bool ignorePulseTotal, bool keepEdges = false);

// Playing time of samples at sampleRate, in seconds; 0 for a rate of 0.
double playingSeconds(std::uint64_t samples, std::uint32_t sampleRate);

#endif
