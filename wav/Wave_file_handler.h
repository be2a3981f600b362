#ifndef SINUVANE_WAV_WAVE_FILE_HANDLER_H
#define SINUVANE_WAV_WAVE_FILE_HANDLER_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <streambuf>
#include <string>

#include "sound/Raw_file_handler.h"
#include "sound/Sound_device_base.h"
#include "wav/Wave_format.h"

// The WAV device: writes 8-bit PCM WAV files (a 44-byte header, then one
// byte per sample; mono, or stereo frames of two samples) and reads RIFF/WAVE files of 8-bit mono PCM sample by
// sample. The input and the output side open and close independently;
// closeFiles closes both.
//
// An output never takes the place of the named file until it is complete:
// it is written to a new temporary file beside it, which finishOutput puts
// in the file's place once it has closed, and which every other end of the
// output (closeFiles, the destructor) removes. A file already there stays as
// it was until then. Only an output named after something that is not a
// file (a device, a pipe) is written straight into it.
class WAVSound : public SoundBase {
public:
  WAVSound() = default;
  WAVSound(const WAVSound&) = delete;
  WAVSound& operator=(const WAVSound&) = delete;

  // Forgets what has been read: endFlag false, position 0.
  void resetReadState() override;
  // Closes both files through closeFiles, ignoring its result.
  ~WAVSound() override;
  // Opens the named WAV file, checks its structure and stands at its first sample.
  void openInputFile(const std::string& name) override;
  // Clears both streams' flags and closes what is open, removing an output
  // that finishOutput did not finish; true when a close failed.
  bool closeFiles() noexcept override;
  // Back to the first sample, flags cleared and read state reset.
  void rewind() override;
  // Share of the data chunk read so far, in percent, rounded half up; 100
  // when the data chunk is empty or a read has met the end of the file.
  std::int32_t percentProcessed() override;
  // The next sample; 0, with endFlag set, when the file has no further byte.
  std::int8_t readSample() override;
  // Whether the input stands just past the data chunk.
  bool atDataEnd() override;
  // Opens a new output for the named file: a temporary file beside it, or
  // the thing itself when it is neither a file nor a folder.
  void openOutputFile(const std::string& name) override;
  // Opens buffer, which the caller owns, as the output; messages call it
  // shownName. Nothing is written anywhere but into the buffer.
  void openOutputStream(std::streambuf& buffer, const std::string& shownName);
  // closeFiles, except that a complete output is put in the named file's
  // place; true when it is not: a write had failed, or the close or the
  // move did. The output is then removed and the named file left as it
  // was. Never throws.
  bool finishOutput() noexcept;
  // Why the output failed: "<name>: <the system's reason>", or empty.
  std::string outputFailureReason() const { return outputFile.reason(); }
  // Writes the 44-byte header of sampleCount mono samples at the given rate.
  void writeHeader(std::int32_t rate, std::int32_t sampleCount) override;
  // Writes the 44-byte header of frameCount frames of channels samples
  // each (monoChannels or stereoChannels) at the given rate; the counts of
  // bytes it holds wrap in 32 bits, as the RIFF length always did.
  void writeHeader(std::int32_t rate, std::int32_t frameCount, std::uint16_t channels);
  // Writes the input's header up to its first sample, RIFF length adjusted
  // to a file that ends with the data chunk; the input then stands at dataStart.
  void writeHeaderFromInput() override;
  // Appends one sample; throws "File writing error" when the output is in
  // error afterwards. Inline so that a call on a WAVSound object compiles
  // down to the stream buffer's own put.
  void writeSample(std::int8_t sample) override {
    outputFile.writeByte(TypeConversion_ns::Conversions2sComplement::toUnsigned(sample));
  }
  // Appends the sample of a sine shape at asin(x) + phase (the upper or the
  // lower half-wave, chosen by phase and polarity) through writeSample.
  void writeSineSample(double x, double phase, std::uint8_t polarity) override;

  // Copies count bytes (none when count is below 1) from the input to the
  // output in blocks; afterwards throws "File reading error" when the input
  // is in error, else "File writing error" when the output is.
  void copyInputBytes(std::int32_t count);
  // Forgets the input's description: sampleRate, totalCount, dataStart and
  // dataEnd become 0.
  void clearInputInfo();
  // After a read: throws "WAV file reading error" on a hard error; true, with
  // endFlag set, when the read delivered no byte.
  bool checkReadState();

  // Stream of the WAV file being read.
  SoundInputFile inputFile;
  // Stream of the WAV file being written.
  SoundOutputFile outputFile;
  // Offset of the first sample of the input's data chunk; 0 when none was found.
  std::int32_t dataStart = 0;
  // Offset just past the input's data chunk, dataStart plus its length; a
  // chunk claiming more than a file can hold ends at the largest offset.
  std::int32_t dataEnd = 0;

private:
  // Bytes that copyInputBytes moves at a time.
  static constexpr std::int32_t copyBlockSize = 1000;

  // Reads a 4-byte tag; throws "File reading error" when the read failed.
  WaveTag readTag();
  // Appends a tag as one block, untested.
  void putTag(const WaveTag& tag);
  // Appends a 16-bit number, lowest byte first, untested.
  void putWord(std::uint16_t value);
  // Appends a 32-bit number, lowest byte first, untested.
  void putLongWord(std::uint32_t value);
  // Throws "File writing error" when the output is in error.
  void checkOutput() const;
  // Closes both sides; keepOutput puts a complete output in its place.
  bool closeBoth(bool keepOutput) noexcept;
  // Removes the temporary file of an unfinished output, if there is one.
  void discardTemporaryFile() noexcept;

  // Work buffer of copyInputBytes.
  std::array<char, copyBlockSize> copyBuffer{};
  // The file the open output is for.
  std::filesystem::path outputTarget;
  // Where the open output is written until it is finished; empty when it
  // is written straight into its target or into a buffer.
  std::filesystem::path temporaryOutput;
};

#endif
