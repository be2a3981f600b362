/*
 * Carries the state and checks that fuzz harnesses share: one work folder per process, refusals
 * recorded as text and code, and judgements returned as verdicts. The folder is made on the first
 * call to workFolder and removed at normal exit. Checks report a broken promise as text, and an
 * empty text means that it held.
 */
#include "fuzz/Fuzz_plumbing.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include "tests/support/Test_plumbing.h"

namespace fuzz_harness {

namespace {

namespace fs = std::filesystem;

// Folder under which the work folder is made when set: fuzz/run points it at
// a folder of its own, removed when the run ends, crashed targets included.
constexpr const char* workRootVariable = "SINUVANE_FUZZ_WORKDIR";
// The memory file system, used when there is one.
constexpr const char* memoryFolder = "/dev/shm";

// Removes the work folder when the process ends.
void removeWorkFolder() {
  // The error code overload keeps a failed removal from throwing, since an exception leaving an
  // exit handler would end the process through std::terminate.
  std::error_code ignored;
  fs::remove_all(workFolder(), ignored);
}

} // namespace

Verdict fault(std::string text) { return Verdict{std::move(text)}; }

const fs::path& workFolder() {
  static const fs::path folder = [] {
    std::error_code error;
    fs::path root;
    // A variable set to an empty text counts as unset.
    if (const char* given = std::getenv(workRootVariable); given != nullptr && *given != '\0') {
      root = given;
    } else if (fs::is_directory(memoryFolder, error)) {
      root = memoryFolder;
    } else {
      root = fs::temp_directory_path();
    }
    try {
      return test_support::makeUniqueFolder(root, "sinuvane-fuzz-");
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "fuzz harness: cannot make a work folder: %s\n", failure.what());
      std::abort();
    }
  }();
  // Registered only after the folder's path is constructed: exit handlers and static destructors
  // run in reverse order, so the removal still finds the path alive.
  static const bool removalRegistered = std::atexit(removeWorkFolder) == 0;
  (void)removalRegistered;
  return folder;
}

// A file that cannot be read gives the same empty bytes as an empty file.
Bytes fileContent(const fs::path& path) { return test_support::readFile(path).value_or(Bytes{}); }

void keepRefusal(const SoundError& error, Outcome& outcome) {
  outcome.refusal = error.what();
  outcome.refusalMessage = error.message();
  outcome.refusalCode = test_support::codeOf(error);
}

bool isWrongTotal(const Outcome& outcome) { return outcome.refusalCode == wrongTotal; }

bool isCutStream(const Outcome& outcome) {
  return outcome.refusalCode == ErrorCode{CswError::zlibStreamCut};
}

Verdict judgeRefusal(const char* step, std::string_view text, bool expected) {
  if (expected) {
    return {};
  }
  return fault(std::string(step) + " failed with an unexpected error: \"" + std::string(text) +
               "\"");
}

bool inflatesBeyondLimit(const std::uint8_t* data, std::size_t size) {
  return test_support::inflatesBeyond(data, size, maxInflatedPulseBytes);
}

test_support::DecodedPulses decodePulses(const std::uint8_t* data, std::size_t size) {
  return test_support::decodeCswPulses(data, size, maxInflatedPulseBytes);
}

// Returns the first fault found, or an empty text. Pulses of 10 and 20 samples need samples() to
// be 30 and the tape's end to fall on sample 30.
std::string drawnPulsesFault(const Tape_ns::PulseRenderer& renderer) {
  std::uint64_t sum = 0;
  for (const std::uint32_t pulse : renderer.pulses()) {
    if (pulse == 0) {
      return "the pulse list holds a pulse of no samples";
    }
    sum += pulse;
  }
  if (sum != renderer.samples()) {
    return "the pulse list does not add up to its samples";
  }
  // A list marked too long is excused from matching the tape's time, but not from the two checks
  // above.
  if (!renderer.tooLong() &&
      sum != Tape_ns::edgeSample(renderer.time(), renderer.clock(), tapeHarnessRate)) {
    return "the last edge is not the sample of the tape's end";
  }
  return {};
}

} // namespace fuzz_harness
