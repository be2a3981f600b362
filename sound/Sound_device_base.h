#ifndef SINUVANE_SOUND_SOUND_DEVICE_BASE_H
#define SINUVANE_SOUND_SOUND_DEVICE_BASE_H

#include <cstdint>
#include <string>

// Rounds numerator / denominator to a whole percentage, halves upward, the
// way every device reports progress. Division by 0 gives 100 (nothing left to
// process); a quotient outside the range of the result is clamped to it.
std::int32_t roundedPercentage(double numerator, double denominator);

// The abstract sound device. Each kind of sound file has one device class
// derived from it; every operation that is not pure has a harmless default so
// that a device overrides only what its file kind supports. The order of the
// virtual operations below is fixed.
class SoundBase {
public:
  SoundBase() = default;
  SoundBase(const SoundBase&) = delete;
  SoundBase& operator=(const SoundBase&) = delete;

  // Forgets what has been read: endFlag false, position 0. Default: nothing.
  virtual void resetReadState();
  // Pure, with an empty body: the devices close their files in their own.
  virtual ~SoundBase() = 0;
  // Opens the named file as input and reads and checks its header.
  virtual void openInputFile(const std::string& name) = 0;
  // Closes whatever is open; true when a stream is left in error. Never throws.
  virtual bool closeFiles() = 0;
  // Back to the first data item of the input. Default: nothing.
  virtual void rewind();
  // Whether a read has met the end of the input data.
  virtual bool endReached();
  // How far reading has come, as a rounded percentage of totalCount.
  virtual std::int32_t percentProcessed();
  // The next sample of the input. Default: 0.
  virtual std::int8_t readSample();
  // The length of the next pulse, 0 when there is none. Default: 0.
  virtual std::uint32_t readPulse();
  // Whether the input stands at the end of its data. Default: false.
  virtual bool atDataEnd();
  // Opens (creates or empties) the named output file. Default: nothing.
  virtual void openOutputFile(const std::string& name);
  // Writes the header of an output of sampleCount samples. Default: nothing.
  virtual void writeHeader(std::int32_t sampleRate, std::int32_t sampleCount);
  // Writes an output header copied from the open input. Default: nothing.
  virtual void writeHeaderFromInput();
  // Appends one sample to the output. Default: nothing.
  virtual void writeSample(std::int8_t sample);
  // Computes one sample of a sine shape and appends it. Default: nothing.
  virtual void writeSineSample(double x, double phase, std::uint8_t polarity);

  // Samples per second of the open input; 0 until a header has been read.
  std::int32_t sampleRate = 0;
  // Total length of the open input's data, in samples.
  std::int32_t totalCount = 0;
  // Set by a read that meets the end of the input data.
  bool endFlag = false;
  // Samples delivered since the last resetReadState.
  std::uint32_t position = 0;
};

#endif
