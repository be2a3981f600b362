#ifndef SINUVANE_CONVERSION_TAPE_LOAD_H
#define SINUVANE_CONVERSION_TAPE_LOAD_H

// One load of a tape file: the file read once, its format told by the
// table of formats, its reader played into the pulse rule at the rate
// chosen. The load gives the pulses and everything known of what was read:
// the header's facts as the reader logged them, the blocks and where they
// lie, the stops, the warnings, the faults read past and the fault that
// stopped the read. The conversion, the report and the hints all stand on
// this one load; none reads the file again.

#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Tape_formats.h"
#include "tape/Tape_events.h"
#include "tape/Tape_pulses.h"

namespace MainProgram_ns {

// A block of the tape as the load keeps it: consecutive passes of a loop
// (or of a call) over the same blocks are one entry per block, with the
// number of its passes.
struct LoadedBlock {
  Tape_ns::TimedBlock timed; // the block, the start of its first pass, the ticks and stops of all
  std::size_t passes = 1;    // how many passes it stands for
  std::uint64_t period = 0;  // ticks from the start of one pass to the next; 0 for one pass
};

// How a tape is loaded: as a conversion with these choices loads it.
struct LoadChoices {
  std::optional<std::uint32_t> rate; // none: a CSW file's own, every other format's default
  std::size_t room = std::numeric_limits<std::size_t>::max(); // pulses the list may hold
};

// What one load found.
struct TapeLoad {
  const TapeFormatRow* format = nullptr;   // the row that read it; none when unreadable
  std::vector<Tape_ns::TapeField> fields;  // the header's facts, as the reader logged them
  std::vector<std::string> warnings;       // what the reader found odd, in order, then
                                           // what the load found (see loadTape)
  std::vector<Tape_ns::PassedFault> passed; // the faults read past, in order
  std::vector<LoadedBlock> blocks;         // every block played, in order, with its time
  std::vector<std::uint64_t> stops;        // ticks into the tape at which it stops
  std::uint64_t clock = 0;                 // the tape's ticks per second; 0 when none was named
  std::uint64_t ticks = 0;                 // the tape's length in ticks
  std::uint64_t shortestPulse = 0;         // ticks of its shortest pulse; 0 when none
  std::uint32_t rate = 0;                  // samples per second of the pulses
  std::vector<std::uint32_t> pulses;       // the pulses in samples, levels alternating
  std::vector<std::size_t> untimedPulses;  // indices of the pulses no loader times
                                           // (pauses, tails), in order
  bool startsHigh = false;                 // the first pulse is high
  bool tooLong = false;                    // more samples than a WAV file holds: not played on
  bool outOfRoom = false;                  // more pulses than the room
  std::uint64_t pulseCount = 0;            // pulses drawn, or counted when out of room
  std::uint64_t expectedPulses = 0;        // the most pulses the reader said would come
  bool playing = false;                    // a block was announced: the data were reached
  std::uint64_t events = 0;                // stretches played before the end or the fault
  bool endedShortOfTotal = false;          // the data ended before their total (CSW)
  std::exception_ptr error;                // the fault that stopped the read; none if none
  bool allocationFailed = false;           // the pulse list could not be made
  bool closeFailed = false;                // the file's close, after reading it, failed

  // Whether a passed fault of this allowance was read past.
  bool passedOver(Tape_ns::Allowance allowance) const;
  // The refusal of a passed fault of this allowance; none when there is none.
  std::exception_ptr passedRefusal(Tape_ns::Allowance allowance) const;
};

// Loads the named tape file once, as choices say. Never throws the
// system's errors: they become the load's error. Its warnings end with
// what the load finds odd in every format alike: a ROM block whose checksum
// fails ("block 3: checksum bad: the machine will report a loading
// error"), and a rate that draws the tape's shortest pulses with fewer than
// 2 samples, or a recording whose shortest pulses last more than a second.
TapeLoad loadTape(const std::string& name, const LoadChoices& choices);

} // namespace MainProgram_ns

#endif
