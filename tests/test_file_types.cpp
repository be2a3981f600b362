// The list of tape file types read (conversion/Tape_extensions.h) against
// what is made from it or written after it: the rows that share a MIME type
// agree on what the desktop is told of it, and the README's table is the
// list's, row by row.

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/Tape_extensions.h"
#include "conversion/Tape_formats.h"

namespace {

using MainProgram_ns::TapeFileType;
using MainProgram_ns::tapeFileTypes;

// The README's row of a file type.
std::string readmeRow(const TapeFileType& type) {
  std::string extensions;
  for (const std::string_view list : {type.extensions, type.sharedExtensions}) {
    for (const std::string& extension : MainProgram_ns::wordsOf(list)) {
      extensions += (extensions.empty() ? "`." : ", `.") + extension + "`";
    }
  }
  return "| " + std::string(type.format) + " | " + extensions + " | `" + std::string(type.mimeType) +
         "` | " + std::string(type.machines) + " |";
}

// The header line of the README's table of file types.
constexpr const char* tableHeader = "| format | extensions | MIME type | machines |";

TEST(FileTypes, RowsOfOneMimeTypeTellTheDesktopTheSame) {
  std::map<std::string_view, const TapeFileType*> first;
  for (const TapeFileType& type : tapeFileTypes) {
    SCOPED_TRACE(type.format);
    EXPECT_FALSE(MainProgram_ns::wordsOf(type.extensions).empty());
    EXPECT_NE(type.mimeType.find('/'), std::string_view::npos);
    const auto [at, isNew] = first.emplace(type.mimeType, &type);
    if (!isNew) {
      EXPECT_EQ(type.description, at->second->description);
      EXPECT_EQ(type.signature, at->second->signature);
    }
  }
}

TEST(FileTypes, TheReadmeTableIsTheList) {
  std::ifstream readme(std::string(SINUVANE_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme.good());
  std::vector<std::string> table;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == tableHeader) {
      inTable = true;
      std::getline(readme, line); // the separator line
      continue;
    }
    if (inTable && line.rfind("| ", 0) != 0) {
      break;
    }
    if (inTable) {
      table.push_back(line);
    }
  }
  std::vector<std::string> expected;
  for (const TapeFileType& type : tapeFileTypes) {
    expected.push_back(readmeRow(type));
  }
  EXPECT_EQ(table, expected) << "the README's table of file types, after \"" << tableHeader
                             << "\", must list every row of conversion/Tape_extensions.h";
}

} // namespace

namespace {

// Every format the readers' table reads is a file type the user and the
// desktop are told of, under the same name, and every name it claims by
// is among that type's extensions.
TEST(FileTypes, EveryFormatReadIsAFileTypeOfTheList) {
  for (const MainProgram_ns::TapeFormatRow& row : MainProgram_ns::tapeFormats()) {
    SCOPED_TRACE(row.name);
    const auto type = std::find_if(tapeFileTypes.begin(), tapeFileTypes.end(),
                                   [&row](const TapeFileType& candidate) {
                                     return candidate.format == std::string_view(row.name);
                                   });
    ASSERT_NE(type, tapeFileTypes.end());
    std::vector<std::string> extensions = MainProgram_ns::wordsOf(type->extensions);
    const std::vector<std::string> shared = MainProgram_ns::wordsOf(type->sharedExtensions);
    extensions.insert(extensions.end(), shared.begin(), shared.end());
    for (const std::string& ending : MainProgram_ns::wordsOf(row.nameEndings)) {
      EXPECT_NE(std::find(extensions.begin(), extensions.end(), ending.substr(1)),
                extensions.end())
          << ending;
    }
  }
}

} // namespace
