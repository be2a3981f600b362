// Linked into the test programs that start Qt. Qt's file dialog keeps what
// it last showed (the folders visited, its view, its columns) in
// QtProject.conf of the user's configuration folder and reads it back at
// the next dialog, and Qt makes a runtime folder under the temporary folder
// when the system names none. Each test program gets both folders of its
// own, made before the first test and removed after the last, so that no
// test reads what the user, another program or an earlier run left there,
// and nothing is left behind.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "tests/support/Test_support.h"

namespace {

class PrivateQtFolders : public ::testing::Environment {
public:
  void SetUp() override {
    folder = std::make_unique<test_support::TempDir>();
    const std::filesystem::path config = folder->path() / "config";
    const std::filesystem::path runtime = folder->path() / "runtime";
    std::filesystem::create_directory(config);
    std::filesystem::create_directory(runtime);
    // Qt takes a runtime folder only when nobody else may enter it.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }

  void TearDown() override { folder.reset(); }

private:
  std::unique_ptr<test_support::TempDir> folder; // holds both folders
};

// Owned and run by GoogleTest.
const ::testing::Environment* const privateQtFolders =
    ::testing::AddGlobalTestEnvironment(new PrivateQtFolders);

} // namespace
