// The sound output without a sound server: ctest runs this program under
// tests/support/with_sound_server.sh none, which points the program at a
// server that is not there. An open must fail with one message, the
// system's reason in it, within 5 s: never a hang or a crash (under Wine,
// once Wine has started its sound drivers).

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "playback/Playback_errors.h"
#include "playback/Sound_output.h"
#include "tests/support/Sink_recording.h"
#include "tests/support/Test_support.h"

namespace {

using namespace std::chrono_literals;
using Playback_ns::openSoundOutput;
using Playback_ns::PlaybackError;

// The longest an open may take to fail.
constexpr auto openLimit = 5s;
// The shape of the stream asked for.
constexpr Playback_ns::OutputFormat tapeFormat{44100, 1};

// The text of an open's failure, and how long it took; fails the test when
// the open succeeds or fails otherwise.
struct Failure {
  std::string text;
  std::chrono::steady_clock::duration took{};
};
Failure failedOpen() {
  const auto start = std::chrono::steady_clock::now();
  Failure failure;
  try {
    openSoundOutput(tapeFormat);
    ADD_FAILURE() << "the open did not fail";
  } catch (const CodedError<PlaybackError>& error) {
    EXPECT_EQ(error.code(), PlaybackError::noSoundOutput);
    failure.text = error.what();
  }
  failure.took = std::chrono::steady_clock::now() - start;
  return failure;
}

#ifndef _WIN32
// A unix socket of the test's own at path that takes connections (listen)
// or refuses them, and never says a word; closed when it goes.
class SilentSocket {
public:
  SilentSocket(const std::string& path, bool listens) : socketFd(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    EXPECT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    if (listens) {
      EXPECT_EQ(listen(socketFd, 1), 0);
    }
  }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  ~SilentSocket() { close(socketFd); }

private:
  int socketFd;
};

// Points libpulse at another server while it lives, and back when it goes.
class ServerAddress {
public:
  explicit ServerAddress(const std::string& address) : saved(std::getenv("PULSE_SERVER")) {
    setenv("PULSE_SERVER", address.c_str(), 1);
  }
  ServerAddress(const ServerAddress&) = delete;
  ServerAddress& operator=(const ServerAddress&) = delete;
  ~ServerAddress() { setenv("PULSE_SERVER", saved.c_str(), 1); }

private:
  std::string saved;
};
#endif

TEST(NoSoundOutputTest, AnOpenFailsWithOneMessageWithinFiveSeconds) {
  if (!test_support::runsWithoutSoundServer()) {
    GTEST_SKIP() << "runs pointed at a sound server that is not there: ctest runs it under "
                    "tests/support/with_sound_server.sh none";
  }
#ifdef _WIN32
  // Wine starts its sound drivers in the first open of a process, which
  // on a loaded machine, in a new prefix, has taken 10 s: the open timed is
  // the one after, as on Windows, where the drivers are the system's.
  failedOpen();
#endif
  const Failure failure = failedOpen();
  EXPECT_LT(failure.took, openLimit);
#ifdef _WIN32
  // Wine finds no device without the server; its text is the system's.
  EXPECT_EQ(failure.text.rfind("No sound output (", 0), 0U) << failure.text;
  EXPECT_EQ(failure.text.back(), ')') << failure.text;
#else
  EXPECT_EQ(failure.text, "No sound output (Connection refused)");

  // Servers that are there but do not serve.
  struct Case {
    const char* name;
    bool listens;     // the socket takes the connection
    const char* text; // the message
  };
  const std::vector<Case> cases{
      {"a socket that refuses connections", false, "No sound output (Connection refused)"},
      {"a server that never answers", true, "No sound output (Timeout)"},
  };
  const test_support::TempDir dir;
  int made = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.file("socket-" + std::to_string(made++));
    const SilentSocket silent(path, row.listens);
    const ServerAddress address("unix:" + path);
    const Failure refused = failedOpen();
    EXPECT_EQ(refused.text, row.text);
    EXPECT_LT(refused.took, openLimit);
  }
#endif
}

} // namespace
