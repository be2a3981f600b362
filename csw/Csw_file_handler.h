#ifndef SINUVANE_CSW_CSW_FILE_HANDLER_H
#define SINUVANE_CSW_CSW_FILE_HANDLER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <span>

#include "csw/Csw_format.h"
#include "csw/Csw_pulse_decoder.h"
#include "sound/Memory_buffer.h"
#include "sound/Raw_file_handler.h"
#include "sound/Sound_device_base.h"

// The parts of a CSW file in the order the open reads them; readStage names
// the last one read in full, so a report can tell which fields hold values.
enum class CswReadStage : std::uint8_t {
  nothing,     // not even the signature
  signature,   // the signature and its 0x1A
  version,     // versionMajor and versionMinor
  sampleRate,  // sampleRate
  pulseTotal,  // totalPulses and declaredPulseTotal
  compression, // compressionType
  flags,       // initialPolarity and flagBit2
  application, // extensionLength and encodingApplication
  extension,   // the header extension: the whole header is read
  pulses,      // the scan of the pulse data: the open succeeded
};

// What the latest open of a CSW device read of the header, and how far its
// pulses have come: a read-only copy for the driver and the report, which
// never reach into the device's fields. A field the open did not get to
// (readStage tells) holds 0 or is empty.
struct CswHeaderSummary {
  CswReadStage readStage = CswReadStage::nothing; // the last part read in full
  std::uint8_t versionMajor = 0;                  // major version byte
  std::uint8_t versionMinor = 0;                  // minor version byte
  std::uint32_t declaredPulseTotal = 0;           // the pulse total as the header declares it
  std::uint32_t pulseTotal = 0;     // the total the checks use: the declared one, or the
                                    // pulses found once ignorePulseTotal replaced it
  std::uint8_t compressionType = 0; // 1 RLE, 2 Z-RLE, else unsupported
  bool startsHigh = false;          // flags bit 0: the signal starts high
  std::vector<std::uint8_t> encodingApplication; // the 16-byte field and a zero byte
  std::uint8_t extensionLength = 0;              // header-extension length byte
  std::vector<std::uint8_t> extensionEntryTypes; // types of the extension entries, in file order
  std::uint32_t pulsesScanned = 0;               // pulses of length > 0 the open's scan found
  std::uint32_t pulsesRead = 0; // pulses handed out since the last rewind (by the scan,
                                // when the open failed in it)
  bool versionOne = false;      // read as a version 1 file: no pulse total, application
                                // or extension
};

// The sound device that reads CSW tape images: it validates the header and
// every pulse when the file is opened, then hands out the pulses one at a
// time. Input only; every output operation keeps its SoundBase default.
class CSWSound : public SoundBase {
public:
  CSWSound() = default;
  CSWSound(const CSWSound&) = delete;
  CSWSound& operator=(const CSWSound&) = delete;

  // Forgets what has been read; the file position and the header stay.
  void resetReadState() override;
  // Closes the file through closeFiles.
  ~CSWSound() override;
  // Opens, validates and scans the named CSW file; ready at its first pulse.
  void openInputFile(const std::string& name) override;
  // Opens the bytes of a CSW file read whole (which outlive the open) and
  // validates its header; ready at its first pulse. The pulses are checked
  // as they are read, the total when the data ends: nothing is scanned.
  void openInputBytes(std::span<const std::uint8_t> bytes);
  // Clears the stream, ends the inflation and closes the file; true when the
  // stream was left in error. Never throws.
  bool closeFiles() noexcept override;
  // Back to the first pulse of the open file.
  void rewind() override;
  // The next pulse length in samples, 0 when there are no more pulses.
  std::uint32_t readPulse() override;

  // The header as the latest open read it, and the pulses counted so far.
  CswHeaderSummary headerSummary() const;

  // Holder of the binary input stream of the CSW file.
  SoundInputFile inputFile;
  // 1 when flags bit 0 is clear, 2 when set, 0 until the flags are read.
  std::uint8_t initialPolarity = 0;
  // The 16-byte encoding application field followed by one zero byte.
  std::vector<std::uint8_t> encodingApplication{0};
  // Data of the type 2 extension entry followed by one zero byte.
  std::vector<std::uint8_t> extensionEntryData{0};
  // File offset of the first pulse-data byte; rewind seeks back to it.
  std::int32_t dataStart = 0;
  // Pulse total declared by the header.
  std::uint32_t totalPulses = 0;
  // Pulses handed out since the last resetReadState.
  std::uint32_t pulsesRead = 0;
  // Major version byte of the header.
  std::uint8_t versionMajor = 0;
  // Minor version byte of the header.
  std::uint8_t versionMinor = 0;
  // 1 RLE, 2 Z-RLE.
  std::uint8_t compressionType = 0;
  // Header-extension length byte.
  std::uint8_t extensionLength = 0;
  // Flags bit 2 of a file whose minor version is not 0.
  bool flagBit2 = false;
  // The header extension held an entry of type 1.
  bool sawExtensionEntry1 = false;
  // Pulses of length > 0 that the scan at open found before it ended.
  std::uint32_t pulsesScanned = 0;
  // When set, a pulse total that disagrees with the data is replaced by the
  // number of pulses found instead of being refused; off by default.
  bool ignorePulseTotal = false;
  // When set, a file of major version 1 is read (and its total taken from
  // the pulses found) instead of being refused; off by default.
  bool acceptVersion1 = false;
  // When set, a Z-RLE file whose zlib stream ends with the file, before its
  // own end, is refused as cut, whatever its total; off by default, and its
  // data then end where the file does, with every byte zlib inflated. The
  // readers (csw/Csw_reader.h) set it.
  bool refuseCutFiles = false;
  // The pulse total as the header declares it; totalPulses differs from it
  // only after ignorePulseTotal replaced it.
  std::uint32_t declaredPulseTotal = 0;
  // Types of the header-extension entries met, in file order.
  std::vector<std::uint8_t> extensionEntryTypes;
  // The last part of the file the latest open read in full.
  CswReadStage readStage = CswReadStage::nothing;
  // The pulse data as they are decoded: inflation state and buffers.
  CswPulseDecoder pulseData{inputFile, {endFlag, position, pulsesRead}, [this] { checkPulseTotal(); }};

  // The declared total minus the pulses found, their true difference: the
  // detail of CswError::wrongPulseTotal.
  static std::string pulseTotalDifference(std::uint32_t declared, std::uint32_t found);

private:
  // Reads and checks the header of the open input and readies the data.
  void openHeader();
  // Throws "Incorrect number of pulses by <difference>" on a mismatch, or
  // takes the pulses found as the total when ignorePulseTotal is set.
  void checkPulseTotal();
  // Forgets the header of the file opened before: every field the header
  // sets back to its value before any open.
  void clearHeaderState();
  // Reads and checks the header, leaving the file at the pulse data.
  void readHeader();
  // Reads and checks the rest of a version 1 header, after the version.
  void readVersionOneHeader();
  // Reads the compression type byte; "File reading error" when it is missing.
  void readCompressionType();
  // Reads the flags byte and sets initialPolarity from bit 0; returns the
  // flags. "File reading error" when the byte is missing.
  std::uint8_t readFlags();
  // Walks and checks the header extension.
  void readExtension();
  // Whether a read failed at the end of the file, the stream sound.
  bool metTheEndOfFile() const;
  // Throws "File reading error" when the input stream is in error, with
  // where the file ends when it ended inside the header.
  void failureTest();
  // The reason of a refusal of a file that ends inside its header: "the
  // file ends at byte 30, inside the header's sample rate". The input is
  // read no more.
  std::string headerEndReason();
  // Throws "Not a supported version of CSW file format", with where the
  // file ends when the version bytes were read past its end.
  [[noreturn]] void refuseVersion();
  // A 32-bit number of the header, low byte first, tested by failureTest.
  std::uint32_t readHeaderUInt32();

  // The open file is read as version 1: its total is the pulses found.
  bool readAsVersionOne = false;
  // The bytes of a file opened with openInputBytes.
  std::optional<MemoryBuffer> memoryInput;
};

#endif
