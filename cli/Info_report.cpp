#include "cli/Info_report.h"

#include <array>
#include <iomanip>
#include <locale>
#include <ostream>
#include <sstream>
#include <string_view>

#include "csw/Csw_format.h"
#include "tape/Rom_block.h"
#include "tape/Tape_events.h"
#include "tape/Tape_place.h"

namespace {

// Width of the label column of the text report.
constexpr std::size_t labelWidth = 20;
constexpr double millisecondsPerSecond = 1000.0;
constexpr std::uint64_t secondsPerMinute = 60;

// value with a fixed number of decimals, in the C locale.
std::string decimals(double value, int count) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << std::fixed << std::setprecision(count) << value;
  return text.str();
}

// value written with at least two digits.
std::string twoDigits(std::uint64_t value) {
  constexpr std::uint64_t firstTwoDigitNumber = 10;
  return (value < firstTwoDigitNumber ? "0" : "") + std::to_string(value);
}

std::string versionText(const TapeHeaderReport& header) {
  return std::to_string(unsigned{*header.versionMajor}) + "." + twoDigits(*header.versionMinor);
}

// Whether the reader knows the compression type.
bool isSupportedCompression(std::uint8_t type) {
  return type == csw_format::compressionRle || type == csw_format::compressionZrle;
}

// "RLE", "Z-RLE", or "unsupported" for a type the reader does not know.
std::string compressionName(std::uint8_t type) {
  if (!isSupportedCompression(type)) {
    return "unsupported";
  }
  return type == csw_format::compressionRle ? "RLE" : "Z-RLE";
}

// The hint beside the edges the default rendering loses.
constexpr const char* keepEdgesHint = "--keep-edges keeps them";

std::string polarityName(bool startsHigh) { return startsHigh ? "high" : "low"; }

// "1, 2" for the entry types met.
std::string typeList(const std::vector<std::uint8_t>& types) {
  std::string list;
  for (const std::uint8_t type : types) {
    list += (list.empty() ? "" : ", ") + std::to_string(type);
  }
  return list;
}

// Seconds with three decimals, and minutes:seconds from a minute on.
std::string durationText(std::uint64_t samples, std::uint32_t sampleRate) {
  const double seconds = playingSeconds(samples, sampleRate);
  std::string text = decimals(seconds, 3) + " s";
  if (sampleRate != 0 && samples / sampleRate >= secondsPerMinute) {
    const std::uint64_t whole = samples / sampleRate;
    text += " (" + std::to_string(whole / secondsPerMinute) + ":" +
            twoDigits(whole % secondsPerMinute) + ")";
  }
  return text;
}

// Seconds of a stretch of T-states with count decimals.
std::string tStateDecimals(std::uint64_t tStates, int count) {
  return decimals(static_cast<double>(tStates) / static_cast<double>(Tape_ns::tStatesPerSecond),
                  count);
}

// Seconds of a stretch of T-states, with three decimals.
std::string tStateSeconds(std::uint64_t tStates) { return tStateDecimals(tStates, 3) + " s"; }

// The name of a ROM header's type byte.
std::string headerTypeName(std::uint8_t type) {
  constexpr std::array<const char*, 4> names{"program", "number array", "character array", "bytes"};
  return type < names.size() ? names[type] : "type " + std::to_string(type);
}

// What a ROM block holds, in words: "ROM header: bytes "name", 6912 bytes
// follow, checksum ok" or "ROM data, flag 0xFF, checksum bad".
std::string romText(const Tape_ns::RomBlockInfo& rom) {
  std::string text;
  if (rom.headerType) {
    text = "ROM header: " + headerTypeName(*rom.headerType) + " \"" +
           Tape_ns::printableAscii(rom.name) + "\", " + std::to_string(rom.dataLength.value_or(0)) +
           " bytes follow";
  } else {
    text = "ROM " + std::string(rom.flag < Tape_ns::rom_encoding::dataFlag ? "header" : "data") +
           ", flag " + Tape_ns::hexNumber(rom.flag);
  }
  return text + ", checksum " + (rom.checksumOk ? "ok" : "bad");
}

// One block of a tape image on one line.
std::string blockText(const Tape_ns::TimedBlock& timed) {
  const Tape_ns::TapeBlock& block = timed.block;
  std::string text = Tape_ns::hexNumber(block.offset) + " " + Tape_ns::printableAscii(block.kind) +
                     ", " + tStateSeconds(timed.duration);
  if (block.rom) {
    text += "; " + romText(*block.rom);
  }
  if (!block.text.empty()) {
    text += "; \"" + Tape_ns::printableAscii(block.text) + "\"";
  }
  if (timed.stops > 0) {
    text += "; the tape stops";
  }
  return text;
}

// The result line: what converting the file gives.
std::string resultText(const TapeReport& report, bool ignoring) {
  if (report.error.empty()) {
    return report.onlyThePulseTotalIsWrong ? "converts, with the pulse total of the data"
                                           : "converts";
  }
  if (report.onlyThePulseTotalIsWrong && !ignoring) {
    return report.error + " (converts with --ignore-pulse-total)";
  }
  if (report.convertsAsVersionOne) {
    return report.error + " (converts with --accept-v1)";
  }
  return report.error;
}

void line(std::ostream& out, std::string_view label, const std::string& value) {
  out << "  " << label << std::string(labelWidth - label.size(), ' ') << value << '\n';
}

// text as a JSON string: quotes, backslashes and control characters
// escaped, and every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string jsonString(std::string_view text) {
  constexpr unsigned char firstPrintable = 0x20;
  constexpr unsigned char asciiEnd = 0x80;
  std::string json = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += static_cast<char>(byte);
      ++i;
    } else if (byte < firstPrintable) {
      constexpr std::string_view hexDigits = "0123456789abcdef";
      constexpr unsigned nibbleBits = 4;
      constexpr unsigned nibbleMask = 0x0F;
      json += "\\u00";
      json += hexDigits[byte >> nibbleBits];
      json += hexDigits[byte & nibbleMask];
      ++i;
    } else if (byte < asciiEnd) {
      json += static_cast<char>(byte);
      ++i;
    } else {
      // The length of the sequence this lead byte starts; 0 when invalid.
      const std::size_t length = (byte & 0xE0U) == 0xC0U && byte >= 0xC2U   ? 2
                                 : (byte & 0xF0U) == 0xE0U                  ? 3
                                 : (byte & 0xF8U) == 0xF0U && byte <= 0xF4U ? 4
                                                                            : 0;
      bool valid = length != 0 && i + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0U) == 0x80U;
      }
      if (valid) {
        json.append(text.substr(i, length));
        i += length;
      } else {
        json += "\uFFFD";
        ++i;
      }
    }
  }
  return json + '"';
}

// Writes the members of one JSON object, separating them with commas.
class JsonObject {
public:
  explicit JsonObject(std::ostream& stream) : out(stream) { out << '{'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;
  ~JsonObject() { out << '}'; }

  // One member whose value is already JSON.
  void member(std::string_view name, const std::string& json) {
    out << (first ? "" : ", ") << jsonString(name) << ": " << json;
    first = false;
  }

private:
  std::ostream& out;
  bool first = true;
};

std::string jsonBool(bool value) { return value ? "true" : "false"; }

template <class Number> std::string jsonNumber(Number value) { return std::to_string(value); }

// The fields of a tape image: its format, rate, blocks and stops.
void printJsonImage(JsonObject& object, const TapeImageReport& image, std::uint32_t rate) {
  const auto seconds = [](std::uint64_t tStates) { return tStateDecimals(tStates, 6); };
  object.member("format", jsonString(image.format));
  object.member("outputRate", jsonNumber(rate));
  std::ostringstream blocks;
  blocks << '[';
  for (std::size_t i = 0; i < image.blocks.size(); ++i) {
    const Tape_ns::TimedBlock& timed = image.blocks[i];
    blocks << (i == 0 ? "" : ", ");
    JsonObject block(blocks);
    block.member("number", jsonNumber(timed.block.number));
    block.member("offset", jsonNumber(timed.block.offset));
    block.member("kind", jsonString(timed.block.kind));
    block.member("seconds", seconds(timed.duration));
    block.member("stops", jsonNumber(timed.stops));
    if (!timed.block.text.empty()) {
      block.member("text", jsonString(timed.block.text));
    }
    if (const auto& rom = timed.block.rom) {
      std::ostringstream romJson;
      {
        JsonObject romObject(romJson);
        romObject.member("flag", jsonNumber(unsigned{rom->flag}));
        if (rom->headerType) {
          romObject.member("headerType", jsonNumber(unsigned{*rom->headerType}));
          romObject.member("name", jsonString(rom->name));
          romObject.member("dataLength", jsonNumber(unsigned{rom->dataLength.value_or(0)}));
        }
        romObject.member("checksumOk", jsonBool(rom->checksumOk));
      }
      block.member("rom", romJson.str());
    }
  }
  blocks << ']';
  object.member("blocks", blocks.str());
  std::string stops;
  for (const std::uint64_t stop : image.stops) {
    stops += (stops.empty() ? "" : ", ") + seconds(stop);
  }
  object.member("stopsAtSeconds", "[" + stops + "]");
  object.member("tapeSeconds", seconds(image.tStates));
}

void printJsonReport(std::ostream& out, const FileReport& file) {
  const TapeReport& report = file.report;
  const TapeHeaderReport& header = report.header;
  JsonObject object(out);
  object.member("file", jsonString(file.file));
  if (header.versionMajor) {
    object.member("version", jsonString(versionText(header)));
  }
  if (header.sampleRate) {
    object.member("sampleRate", jsonNumber(*header.sampleRate));
  }
  // A version 1 header has no such fields: they are told as absent.
  const bool absentFields = header.versionOne && header.sampleRate;
  if (absentFields) {
    object.member("declaredPulses", "null");
  }
  if (header.declaredPulses) {
    object.member("declaredPulses", jsonNumber(*header.declaredPulses));
  }
  if (header.compressionType) {
    object.member("compression", jsonString(compressionName(*header.compressionType)));
    object.member("compressionType", jsonNumber(unsigned{*header.compressionType}));
  }
  if (header.startsHigh) {
    object.member("initialPolarity", jsonString(polarityName(*header.startsHigh)));
  }
  if (absentFields && header.startsHigh) {
    object.member("application", "null");
    object.member("extensionLength", "null");
  }
  if (header.application) {
    object.member("application", jsonString(*header.application));
  }
  if (header.extensionLength) {
    object.member("extensionLength", jsonNumber(unsigned{*header.extensionLength}));
    object.member("extensionEntryTypes", "[" + typeList(header.extensionEntryTypes) + "]");
  }
  if (report.image) {
    printJsonImage(object, *report.image, report.drawnRate);
  } else if (report.header.sampleRate && report.drawnRate != *report.header.sampleRate) {
    object.member("outputRate", jsonNumber(report.drawnRate));
  }
  if (report.data) {
    const TapePulseReport& data = *report.data;
    object.member("dataComplete", jsonBool(data.complete));
    object.member("pulses", jsonNumber(data.pulses));
    if (data.complete) {
      object.member("samples", jsonNumber(data.samples));
      object.member("seconds", decimals(playingSeconds(data.samples, report.drawnRate), 6));
      object.member("longestPulse", jsonNumber(data.longestPulse));
      object.member("silentPulses", jsonNumber(data.silentPulses));
      object.member("lostEdges", jsonNumber(data.lostEdges));
      if (data.lostEdges != 0) {
        object.member("lostEdgesHint", jsonString(keepEdgesHint));
      }
    }
  }
  object.member("converts", jsonBool(converts(report)));
  object.member("error", report.error.empty() ? "null" : jsonString(report.error));
  object.member("onlyThePulseTotalIsWrong", jsonBool(report.onlyThePulseTotalIsWrong));
}

} // namespace

bool converts(const TapeReport& report) { return report.error.empty(); }

void printTextReport(std::ostream& out, const FileReport& file, bool ignoring) {
  const TapeReport& report = file.report;
  const TapeHeaderReport& header = report.header;
  out << file.file << '\n';
  if (report.image) {
    line(out, "format", report.image->format);
    line(out, "output rate", std::to_string(report.drawnRate) + " Hz");
  }
  if (header.versionMajor) {
    line(out, "format version", versionText(header));
  }
  if (header.sampleRate) {
    line(out, "sample rate", std::to_string(*header.sampleRate) + " Hz");
  }
  // A version 1 header has no such fields: they are told as absent.
  constexpr const char* absent = "absent";
  const bool absentFields = header.versionOne && header.sampleRate;
  if (absentFields) {
    line(out, "declared pulses", absent);
  }
  if (header.declaredPulses) {
    line(out, "declared pulses", std::to_string(*header.declaredPulses));
  }
  if (header.compressionType) {
    const std::uint8_t type = *header.compressionType;
    std::string compression = compressionName(type);
    if (!isSupportedCompression(type)) {
      compression += " (" + std::to_string(type) + ")";
    }
    line(out, "compression", compression);
  }
  if (header.startsHigh) {
    line(out, "initial polarity", polarityName(*header.startsHigh));
  }
  if (absentFields && header.startsHigh) {
    line(out, "application", absent);
    line(out, "header extension", absent);
  }
  if (header.application) {
    line(out, "application", "\"" + *header.application + "\"");
  }
  if (header.extensionLength) {
    std::string extension = std::to_string(*header.extensionLength) + " bytes";
    if (!header.extensionEntryTypes.empty()) {
      extension += ", entry types " + typeList(header.extensionEntryTypes);
    }
    line(out, "header extension", extension);
  }
  if (report.image) {
    const TapeImageReport& image = *report.image;
    for (const Tape_ns::TimedBlock& timed : image.blocks) {
      line(out, "block " + std::to_string(timed.block.number), blockText(timed));
    }
    if (!image.stops.empty()) {
      std::string stops;
      for (const std::uint64_t stop : image.stops) {
        stops += (stops.empty() ? "at " : ", ") + tStateSeconds(stop);
      }
      line(out, "stops", stops);
    }
  } else if (header.sampleRate && report.drawnRate != *header.sampleRate) {
    line(out, "output rate", std::to_string(report.drawnRate) + " Hz");
  }
  if (report.data) {
    const TapePulseReport& data = *report.data;
    const std::uint32_t rate = report.drawnRate;
    if (!data.complete) {
      line(out, "pulses read", std::to_string(data.pulses) + " before the error");
    } else {
      line(out, "pulses in the data", std::to_string(data.pulses));
      line(out, "samples", std::to_string(data.samples));
      line(out, "playing time", durationText(data.samples, rate));
      line(out, "longest pulse",
           std::to_string(data.longestPulse) + " samples" + " (" +
               decimals(playingSeconds(data.longestPulse, rate) * millisecondsPerSecond, 1) +
               " ms)");
      line(out, "silent pulses", std::to_string(data.silentPulses));
      line(out, "edges lost",
           std::to_string(data.lostEdges) +
               (data.lostEdges != 0 ? " (" + std::string(keepEdgesHint) + ")" : ""));
    }
  }
  line(out, converts(report) ? "result" : "error", resultText(report, ignoring));
}

void printJsonReports(std::ostream& out, const std::vector<FileReport>& files) {
  out << "[\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "  ";
    printJsonReport(out, files[i]);
    out << (i + 1 < files.size() ? ",\n" : "\n");
  }
  out << "]\n";
}
