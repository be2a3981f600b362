/*
 * Prints the fields of each file's report in list order, as text or JSON; an empty label keeps a
 * field out of the text, an empty key out of the JSON.
 */
#include "cli/Info_report.h"

#include <ostream>
#include <string_view>

#include "tape/Tape_fields.h"

namespace {

// Width of the label column of the text report.
constexpr std::size_t labelWidth = 20;

void line(std::ostream& out, std::string_view label, const std::string& value) {
  // A label may have at most labelWidth characters, since the unsigned difference would wrap; one
  // of 4 gets 16 spaces.
  out << "  " << label << std::string(labelWidth - label.size(), ' ') << value << '\n';
}

void printJsonReport(std::ostream& out, const FileReport& file) {
  out << "{" << Tape_ns::jsonString("file") << ": " << Tape_ns::jsonString(file.file);
  for (const Tape_ns::TapeField& field : file.report.fields) {
    if (!field.key.empty()) {
      // The value goes out unescaped, so it must already be JSON; "file" precedes it, so the comma
      // always fits.
      out << ", " << Tape_ns::jsonString(field.key) << ": " << field.json;
    }
  }
  out << "}";
}

} // namespace

bool converts(const TapeReport& report) { return report.error.empty(); }

void printTextReport(std::ostream& out, const FileReport& file) {
  out << file.file << '\n';
  for (const Tape_ns::TapeField& field : file.report.fields) {
    if (!field.label.empty()) {
      line(out, field.label, field.text);
    }
  }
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
