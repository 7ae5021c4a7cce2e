// Mesa and the D-Bus client it loads keep allocations alive until exit, which
// the leak checker of a sanitizer build reports as leaks; GL tests run without it.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
