// Linked into the GoogleTest programs of a ThreadSanitizer build: the options
// every run of them gets without an environment to carry them (CTest cannot
// hand a discovered case more than one variable). Suppressions name only
// uninstrumented libraries (tsan_suppressions.txt beside this file).
extern "C" const char *__tsan_default_options(void) {
  return "suppressions=" HV_TSAN_SUPPRESSIONS ":second_deadlock_stack=1:history_size=4";
}
