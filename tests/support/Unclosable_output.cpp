#include "tests/support/Unclosable_output.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "sound/File_name.h"
#endif

namespace test_support {

#ifdef _WIN32

// A sharing violation, as the generic error it stands for.
const char* const UnclosableOutput::reason = "Permission denied";

UnclosableOutput::UnclosableOutput(const std::string& name) {
  // Shared for reading and writing, not for deleting: a rename over it fails
  // with a sharing violation.
  const HANDLE file =
      CreateFileW(pathOfFileName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    held = file;
    made = true;
  }
}

UnclosableOutput::~UnclosableOutput() {
  if (held != nullptr) {
    CloseHandle(held);
  }
}

#else

const char* const UnclosableOutput::reason = "No space left on device";

UnclosableOutput::UnclosableOutput(const std::string& name) {
  std::error_code failure;
  if (std::filesystem::exists("/dev/full", failure)) {
    std::filesystem::create_symlink("/dev/full", name, failure);
    made = !failure;
  }
}

UnclosableOutput::~UnclosableOutput() = default;

#endif

} // namespace test_support
