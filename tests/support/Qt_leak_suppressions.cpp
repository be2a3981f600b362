// Linked into the test programs that start Qt. Fontconfig keeps caches from
// its first font lookup until the process ends and never frees them; the
// leak check of the sanitizer build leaves them out of its report. Our own
// allocations are still checked.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
