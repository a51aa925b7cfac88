// fontconfig keeps its configuration and caches until the process ends (nothing here calls
// FcFini, which would break later lookups); LeakSanitizer is told those are not leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
