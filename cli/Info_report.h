#ifndef SINUVANE_CLI_INFO_REPORT_H
#define SINUVANE_CLI_INFO_REPORT_H

// The command line's report on CSW files: aligned text for people, JSON
// for scripts.

#include <iosfwd>
#include <string>
#include <vector>

#include "conversion/Tape_report.h"

// One file's report as the command line prints it.
struct FileReport {
  std::string file;  // the name as given
  TapeReport report; // what describeTape found
};

// Whether the file converts, with the pulse total ignored or not.
bool converts(const TapeReport& report);

// The report of one file as aligned text, a line a field, ending in the
// result; ignoring tells whether the pulse total is being ignored.
void printTextReport(std::ostream& out, const FileReport& file, bool ignoring);

// The reports of all files as one JSON array of objects.
void printJsonReports(std::ostream& out, const std::vector<FileReport>& files);

#endif
