// Defaults of the address sanitizer for the window tests (ASAN_OPTIONS still wins flag by flag).
// The leak check's tracking of dynamic thread-local blocks misreads the block of a Qt plugin that
// glibc has not set up yet, and the check itself then crashes at exit, depending on the test
// binary's layout; those blocks are left out.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
