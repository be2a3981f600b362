#ifndef SINUVANE_CLI_INFO_REPORT_H
#define SINUVANE_CLI_INFO_REPORT_H

// The command line's report on tape files: aligned text for people, JSON
// for scripts, both walking the one list of fields of each file's report.

#include <iosfwd>
#include <string>
#include <vector>

#include "conversion/Tape_report.h"

// One file's report as the command line prints it.
struct FileReport {
  std::string file;  // the name as given
  TapeReport report; // what describeTape found
};

// Whether the file converts.
bool converts(const TapeReport& report);

// The report of one file as aligned text: its name, then a line a field.
void printTextReport(std::ostream& out, const FileReport& file);

// The reports of all files as one JSON array of objects.
void printJsonReports(std::ostream& out, const std::vector<FileReport>& files);

#endif
