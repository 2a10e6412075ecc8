// Defaults for the sanitizers in every harness.
//
// Qt's libraries are built without frame pointers, so the fast unwinder that ASan uses on each
// allocation walks into garbage past the first Qt frame: nearly every allocation then records a
// "new" stack, the stack depot grows without bound (RSS passes the fuzzer's 2 GB limit within
// half an hour and reports an out-of-memory finding) and each lookup in it gets slower. The
// harnesses keep no allocation stacks; to see them for a finding, rerun its input with
//   ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0
// (the environment overrides these defaults).

extern "C" const char* __asan_default_options() {
    return "malloc_context_size=0";
}
