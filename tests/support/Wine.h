#ifndef SINUVANE_TESTS_SUPPORT_WINE_H
#define SINUVANE_TESTS_SUPPORT_WINE_H

// What the Windows build's tests need to know of Wine, which runs them.

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_support {

// Whether this program runs under Wine.
inline bool runsUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// Whether Wine has a display to draw its windows on.
inline bool wineHasNoDisplay() { return runsUnderWine() && std::getenv("DISPLAY") == nullptr; }

// Whether Wine has its driver for PulseAudio servers, through which its
// waveOut reaches a private sound server.
inline bool wineHasPulseDriver() {
#ifdef _WIN32
  const HMODULE driver = LoadLibraryW(L"winepulse.drv");
  if (driver == nullptr) {
    return false;
  }
  FreeLibrary(driver);
  return true;
#else
  return false;
#endif
}

} // namespace test_support

// Ends a test as skipped, saying so, when it runs under Wine without a
// display: what the test uses makes a window of Wine's own (the text `what`
// says what does).
#define SKIP_UNDER_WINE_WITHOUT_DISPLAY(what)                                                      \
  if (test_support::wineHasNoDisplay())                                                            \
  GTEST_SKIP() << what                                                                             \
               << " makes a window of Wine's own, which needs a display: the test "                \
                  "command runs the Windows tests under xvfb-run"

#endif
