#ifndef SINUVANE_SOUND_RAW_FILE_HANDLER_H
#define SINUVANE_SOUND_RAW_FILE_HANDLER_H

// File holders through which every device reads and writes, and the sample
// coding of 8-bit sound files.
//
// A holder's stream carries three flags: the hard-error flag (badbit), the
// failure flag (failbit) and the end-of-file flag (eofbit). A stream is in
// error when the hard-error or the failure flag is set. One rule governs every
// read, skip, seek and write: when any flag is already set the operation does
// nothing but set a flag (the failure flag on input, the hard-error flag on
// output). Only clearState clears the flags; open and close keep them.
//
// The holders work on the stream's buffer directly (sbumpc, sputc, ...): the
// buffer gives the same bytes as the formatted stream operations at a
// fraction of the cost, and the flag rules are kept here, not by the stream.
// So is the stream's handling of a read the system refuses: the buffer throws,
// and the holder sets the hard-error flag, as the stream's own reads would.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <string>
#include <system_error>

#include "sound/File_name.h"
#include "sound/Sound_error.h"
#include "sound/Sound_file_errors.h"
#include "sound/Write_failure.h"

namespace TypeConversion_ns {

// Converts between the offset-binary bytes of 8-bit sound files (0x80 is
// silence) and signed two's-complement samples: both ways the top bit flips.
class Conversions2sComplement {
public:
  // File byte to sample: the byte plus 128, modulo 256.
  static constexpr std::int8_t toSigned(std::uint8_t byte) {
    return static_cast<std::int8_t>(byte ^ kTopBit);
  }
  // Sample to file byte: the sample plus 128, modulo 256.
  static constexpr std::uint8_t toUnsigned(std::int8_t sample) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(sample) ^ kTopBit);
  }

private:
  static constexpr std::uint8_t kTopBit = 0x80;
};

} // namespace TypeConversion_ns

// What both holders share: the stream, its state flags and closing.
template <class SampleT, class ConversionT, class StreamT> class SoundFileHolder {
public:
  // Type of one sample as the devices deliver and accept it.
  using sample_type = SampleT;
  // Conversion between file bytes and samples.
  using conversion_type = ConversionT;

  SoundFileHolder() = default;
  SoundFileHolder(const SoundFileHolder&) = delete;
  SoundFileHolder& operator=(const SoundFileHolder&) = delete;
  // Closes a file that is still open (an output's buffer written out first);
  // never throws.
  ~SoundFileHolder() = default;

  // Whether a file is open.
  bool isOpen() const { return fileStream.is_open(); }

  // Closes the file, writing out an output's buffer first; false, with the
  // failure flag set, when that failed.
  bool close() {
    if (fileStream.rdbuf()->close() == nullptr) {
      fileStream.setstate(std::ios::failbit);
      return false;
    }
    return true;
  }

  // Clears all three flags.
  void clearState() { fileStream.clear(); }
  // Whether the stream is in error (hard-error or failure flag).
  bool failed() const { return fileStream.fail(); }

  // The binary file stream.
  StreamT fileStream;

protected:
  // The rule: an operation started while any flag is set does nothing but
  // set refusalFlag. Returns whether the operation is refused.
  bool refuseWhenFlagged(std::ios::iostate refusalFlag) {
    if (fileStream.rdstate() != std::ios::goodbit) {
      fileStream.setstate(refusalFlag);
      return true;
    }
    return false;
  }
};

// Holder of one binary input file stream, or of a stream buffer the caller
// owns (a tape file's bytes, read whole) standing in for the file: bytes
// come from wherever source points, under the same rules.
template <class SampleT, class ConversionT, class TraitsT, class StreamT>
class SoundInputFileImplementation : public SoundFileHolder<SampleT, ConversionT, StreamT> {
  using Base = SoundFileHolder<SampleT, ConversionT, StreamT>;
  using BufferT = std::basic_streambuf<typename TraitsT::char_type, TraitsT>;

public:
  using Base::failed;
  using Base::fileStream;

  // Opens the named, existing file for binary reading; the flags stay as
  // they are. Throws "Could not open <name>" with the system's reason
  // (failure flag set) on failure, also for a folder, which some systems
  // open but which holds no bytes.
  void open(const std::string& name) {
    // A name whose kind cannot be found out is left to the open to judge.
    std::error_code kindUnknown;
    const std::filesystem::path path = pathOfFileName(name);
    if (std::filesystem::is_directory(path, kindUnknown)) {
      fileStream.setstate(std::ios::failbit);
      throwError(SoundFileError::couldNotOpen, name,
                 std::make_error_code(std::errc::is_a_directory).message());
    }
    errno = 0;
    // The buffer's own open: the stream's open would clear the flags.
    if (fileStream.rdbuf()->open(path, std::ios::in | std::ios::binary) == nullptr) {
      const int reason = errno;
      fileStream.setstate(std::ios::failbit);
      throwError(SoundFileError::couldNotOpen, name,
                 reason == 0 ? std::string() : std::generic_category().message(reason));
    }
  }

  // Takes buffer, which outlives the holder's use of it, as the input; the
  // flags stay as they are.
  void openOn(BufferT& buffer) { source = &buffer; }

  // Whether a file (or a buffer standing in for one) is open.
  bool isOpen() const { return source != fileStream.rdbuf() || fileStream.is_open(); }

  // Closes the file, or gives a buffer standing in for it back; false, with
  // the failure flag set, when the file's close failed.
  bool close() {
    if (source != fileStream.rdbuf()) {
      source = fileStream.rdbuf();
      return true;
    }
    return Base::close();
  }

  // Whether the hard-error flag is set.
  bool isBad() const { return fileStream.bad(); }
  // Whether the end-of-file flag is set.
  bool atEndOfFile() const { return fileStream.eof(); }

  // The next byte, 0 to 255, or -1 when none could be read.
  std::int32_t readByte() {
    if (refuseWhenFlagged()) {
      return kNoByte;
    }
    const auto next = nextByte();
    if (TraitsT::eq_int_type(next, TraitsT::eof())) {
      // A refused read has set the hard-error flag; else this is the end.
      if (!isBad()) {
        fileStream.setstate(std::ios::eofbit | std::ios::failbit);
      }
      return kNoByte;
    }
    return static_cast<std::int32_t>(static_cast<unsigned char>(TraitsT::to_char_type(next)));
  }

  // Two bytes, low byte first, modulo 65536. Meaningful only while the
  // stream is not in error afterwards.
  std::uint16_t readUInt16() {
    const std::int32_t low = readByte();
    const std::int32_t high = readByte();
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(low) +
                                      kByteRange * static_cast<std::uint32_t>(high));
  }

  // Reads up to count bytes into buffer; returns how many were read. A short
  // read sets the end-of-file and failure flags.
  std::int32_t readBlock(void* buffer, std::int32_t count) {
    if (refuseWhenFlagged()) {
      return 0;
    }
    const std::streamsize wanted = count > 0 ? count : 0;
    std::streamsize got = 0;
    try {
      got = source->sgetn(static_cast<typename TraitsT::char_type*>(buffer), wanted);
    } catch (const std::ios_base::failure&) {
      fileStream.setstate(std::ios::badbit);
      return 0;
    }
    if (got < wanted) {
      fileStream.setstate(std::ios::eofbit | std::ios::failbit);
    }
    return static_cast<std::int32_t>(got);
  }

  // Reads and discards up to count bytes; meeting the end of the file sets
  // the end-of-file flag only, so the next read fails by the rule.
  void skipBytes(std::int32_t count) {
    if (refuseWhenFlagged()) {
      return;
    }
    for (std::int32_t skipped = 0; skipped < count; ++skipped) {
      if (TraitsT::eq_int_type(nextByte(), TraitsT::eof())) {
        if (!isBad()) {
          fileStream.setstate(std::ios::eofbit);
        }
        return;
      }
    }
  }

  // Moves the read position to offset bytes from the start of the file.
  void seekTo(std::int32_t offset) {
    if (!refuseWhenFlagged()) {
      checkSeek(source->pubseekpos(offset, std::ios::in));
    }
  }
  // Moves the read position by offset bytes from where it stands.
  void seekBy(std::int32_t offset) {
    if (!refuseWhenFlagged()) {
      checkSeek(source->pubseekoff(offset, std::ios::cur, std::ios::in));
    }
  }
  // Moves the read position to the end of the file.
  void seekToEnd() {
    if (!refuseWhenFlagged()) {
      checkSeek(source->pubseekoff(0, std::ios::end, std::ios::in));
    }
  }

  // The read position, or -1 when the stream is in error or the position
  // lies beyond what a signed 32-bit offset can address.
  std::int32_t tell() {
    if (failed()) {
      return kNoPosition;
    }
    const std::streamoff where = source->pubseekoff(0, std::ios::cur, std::ios::in);
    if (where < 0 || where > std::numeric_limits<std::int32_t>::max()) {
      return kNoPosition;
    }
    return static_cast<std::int32_t>(where);
  }

private:
  static constexpr std::int32_t kNoByte = -1;
  static constexpr std::int32_t kNoPosition = -1;
  static constexpr std::uint32_t kByteRange = 256;

  // The rule: an operation started while any flag is set fails.
  bool refuseWhenFlagged() { return Base::refuseWhenFlagged(std::ios::failbit); }

  // The buffer's next byte, or eof. A read the system refuses (a failing
  // disk) makes the buffer throw; the stream's own reads would set the
  // hard-error flag instead, and so does this.
  typename TraitsT::int_type nextByte() {
    try {
      return source->sbumpc();
    } catch (const std::ios_base::failure&) {
      fileStream.setstate(std::ios::badbit);
      return TraitsT::eof();
    }
  }

  // A positioning the file refused (a closed file, before its start) fails;
  // moving past the end is allowed and sets no flag.
  void checkSeek(typename TraitsT::pos_type result) {
    if (result == typename TraitsT::pos_type(typename TraitsT::off_type(-1))) {
      fileStream.setstate(std::ios::failbit);
    }
  }

  // Where the bytes come from: the file stream's buffer, or the caller's.
  BufferT* source = fileStream.rdbuf();
};

// Holder of one binary output file stream, or of a stream buffer the caller
// owns (standard output) standing in for the file: bytes go wherever sink
// points.
template <class SampleT, class ConversionT, class TraitsT, class StreamT>
class SoundOutputFileImplementation : public SoundFileHolder<SampleT, ConversionT, StreamT> {
  using Base = SoundFileHolder<SampleT, ConversionT, StreamT>;
  using BufferT = std::basic_streambuf<typename TraitsT::char_type, TraitsT>;

public:
  using Base::failed;
  using Base::fileStream;

  // Opens the named file for binary writing, created or emptied; sets the
  // failure flag when that fails. Returns whether the file is open.
  bool open(const std::string& name) {
    errno = 0;
    if (fileStream.rdbuf()->open(pathOfFileName(name),
                                 std::ios::out | std::ios::binary | std::ios::trunc) == nullptr) {
      noteSystemError();
      fileStream.setstate(std::ios::failbit);
    }
    return isOpen();
  }

  // Takes buffer, which outlives the holder's use of it, as the output:
  // bytes go to it, and close writes out what it holds but leaves it open.
  void openOn(BufferT& buffer) { sink = &buffer; }

  // Whether a file (or a buffer standing in for one) is open.
  bool isOpen() const { return sink != fileStream.rdbuf() || fileStream.is_open(); }

  // Writes out what is buffered and closes the file (gives the buffer back);
  // false, with the failure flag set, when that failed.
  bool close() {
    errno = 0;
    if (sink != fileStream.rdbuf()) {
      const bool written = sink->pubsync() == 0;
      sink = fileStream.rdbuf();
      if (!written) {
        noteSystemError();
        fileStream.setstate(std::ios::failbit);
      }
      return written;
    }
    if (fileStream.is_open() && fileStream.rdbuf()->close() == nullptr) {
      noteSystemError();
      fileStream.setstate(std::ios::failbit);
      return false;
    }
    return !fileStream.is_open();
  }

  // Clears all three flags and the system's reason of the last failure.
  void clearState() {
    Base::clearState();
    systemError = 0;
  }

  // Appends one byte; a refused byte sets the hard-error flag. Not tested.
  void putByte(std::uint8_t byte) {
    if (refuseWhenFlagged()) {
      return;
    }
    const auto character = TraitsT::to_char_type(static_cast<typename TraitsT::int_type>(byte));
    if (TraitsT::eq_int_type(sink->sputc(character), TraitsT::eof())) {
      noteWriteError();
      fileStream.setstate(std::ios::badbit);
    }
  }

  // Appends one byte; throws "File writing error" with the reason when the
  // stream is in error afterwards.
  void writeByte(std::uint8_t byte) {
    putByte(byte);
    if (failed()) {
      throwError(SoundFileError::fileWritingError, {}, reason());
    }
  }

  // Appends count bytes from buffer; a short write sets the hard-error flag.
  // Not tested.
  void writeBlock(const void* buffer, std::int32_t count) {
    if (refuseWhenFlagged()) {
      return;
    }
    const std::streamsize wanted = count > 0 ? count : 0;
    if (sink->sputn(static_cast<const typename TraitsT::char_type*>(buffer), wanted) != wanted) {
      noteWriteError();
      fileStream.setstate(std::ios::badbit);
    }
  }

  // The reason of the first failure the system gave since clearState,
  // "<shownName>: <reason>" (the reason alone without a shownName); empty
  // when the system gave none.
  std::string reason() const {
    if (systemError == 0) {
      return {};
    }
    const std::string text = std::generic_category().message(systemError);
    return shownName.empty() ? text : shownName + ": " + text;
  }

  // Marks the output failed for a reason the system gave outside the
  // holder (its file could not be put in place).
  void noteFailure(const std::error_code& reason) {
    if (systemError == 0) {
      systemError = reason.value();
    }
    fileStream.setstate(std::ios::failbit);
  }

  // The name the reason of a failure gives: the file the output is for.
  std::string shownName;

private:
  // The rule: a write started while any flag is set writes nothing and sets
  // the hard-error flag.
  bool refuseWhenFlagged() { return Base::refuseWhenFlagged(std::ios::badbit); }

  // Keeps the system's reason of a failed open, write or close, the first
  // one only: later failures follow from it.
  void noteSystemError() {
    if (systemError == 0) {
      systemError = lastWriteFailure();
    }
  }
  // The same for a write, which reached the system only when a file is open.
  void noteWriteError() {
    if (isOpen()) {
      noteSystemError();
    }
  }

  // Where the bytes go: the file stream's buffer, or the caller's.
  BufferT* sink = fileStream.rdbuf();
  // errno of the first failure since clearState; 0 when none was seen.
  int systemError = 0;
};

// Throws "File reading error" when input's stream is in error.
template <class InputHolder> void throwIfReadFailed(const InputHolder& input) {
  if (input.failed()) {
    throwError(SoundFileError::fileReadingError);
  }
}

// The length in bytes of input's file, for a refusal that says where the
// file ends: the flags are cleared and the read position is lost, so the
// input is read no more. -1 when the length cannot be told.
template <class InputHolder> std::int32_t lengthForRefusal(InputHolder& input) {
  input.clearState();
  input.seekToEnd();
  return input.tell();
}

// A 16-bit number, low byte first; throws "File reading error" when the
// read left the stream in error.
template <class InputHolder> std::uint16_t readTestedUInt16(InputHolder& input) {
  const std::uint16_t word = input.readUInt16();
  throwIfReadFailed(input);
  return word;
}

// A 32-bit number as two 16-bit words, low word first, each word tested.
template <class InputHolder> std::uint32_t readTestedUInt32(InputHolder& input) {
  constexpr std::uint32_t wordRange = 65536;
  const std::uint32_t low = readTestedUInt16(input);
  const std::uint32_t high = readTestedUInt16(input);
  return high * wordRange + low;
}

// The one instantiation of each holder that the devices use.
using SoundInputFile =
    SoundInputFileImplementation<std::int8_t, TypeConversion_ns::Conversions2sComplement,
                                 std::char_traits<char>,
                                 std::basic_ifstream<char, std::char_traits<char>>>;
using SoundOutputFile =
    SoundOutputFileImplementation<std::int8_t, TypeConversion_ns::Conversions2sComplement,
                                  std::char_traits<char>,
                                  std::basic_ofstream<char, std::char_traits<char>>>;

#endif
