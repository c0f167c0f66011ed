#pragma once
// The last words of a crashed process: on SIGSEGV, "Error: signal %d:" and
// a symbolised backtrace of at most 10 frames on standard error, then exit
// status 1. The handler runs on an alternate signal stack, so a stack
// overflow still gets its report, and uses only async-signal-safe calls.

// Installs the handler for SIGSEGV and an alternate stack for the calling
// thread; 1, 0 when either could not be set up.
int crash_handler_install(void);
// Gives the calling thread its own alternate stack (every thread that may
// overflow needs one); 1, 0 when it could not be set up. Freed at thread exit.
int crash_handler_thread_init(void);
// The handler itself; never returns.
void crash_signal_handler(int signal_number);
