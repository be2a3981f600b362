#ifndef SINUVANE_TESTS_SUPPORT_UNIQUE_FOLDER_H
#define SINUVANE_TESTS_SUPPORT_UNIQUE_FOLDER_H

#include <filesystem>
#include <string_view>

namespace test_support {

// Makes a new, empty folder under root whose name is prefix followed by
// random letters and digits, and returns its path: the portable mkdtemp.
// Throws std::runtime_error when no folder could be made.
std::filesystem::path makeUniqueFolder(const std::filesystem::path& root, std::string_view prefix);

} // namespace test_support

#endif
