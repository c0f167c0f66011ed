/*
 * Reports a SIGSEGV on standard error using only write, backtrace and _exit, on a per-thread
 * alternate stack. Installing warms the unwinder, gives the calling thread its stack and registers
 * the handler; other threads must call crash_handler_thread_init themselves. Each thread's stack
 * is held in a key created once, whose destructor disables and frees the stack at thread exit.
 */
#include "engine/crash_handler.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <SDL.h>

enum { CRASH_MAX_FRAMES = 10, CRASH_ALT_STACK_SIZE = 256 * 1024 };

static pthread_key_t crash_stack_key;
static pthread_once_t crash_stack_key_once = PTHREAD_ONCE_INIT;

static void crash_write(const char *text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(2, text, length);
    if (written <= 0) return;
    text += written;
    length -= (size_t)written;
  }
}

void crash_signal_handler(int signal_number) {
  // No stdio, no allocation: the heap or the stack may be what broke.
  char line[48] = "Error: signal ";
  // The length of the prefix above, where the signal number starts.
  size_t length = 14;
  char digits[12];
  size_t count = 0;
  unsigned value = signal_number < 0 ? 0u : (unsigned)signal_number;
  // Digits come out lowest first (signal 42 is stored as 2, 4) and are copied back in reverse
  // order.
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value && count < sizeof(digits));
  while (count) line[length++] = digits[--count];
  line[length++] = ':';
  line[length++] = '\n';
  crash_write(line, length);

  void *frames[CRASH_MAX_FRAMES];
  const int depth = backtrace(frames, CRASH_MAX_FRAMES);
  backtrace_symbols_fd(frames, depth, 2);
  _exit(1);
}

static void crash_free_stack(void *memory) {
  // Stop using the stack before it goes away.
  stack_t disable = {};
  disable.ss_flags = SS_DISABLE;
  sigaltstack(&disable, NULL);
  SDL_free(memory);
}

static void crash_make_key(void) { pthread_key_create(&crash_stack_key, crash_free_stack); }

int crash_handler_thread_init(void) {
  pthread_once(&crash_stack_key_once, crash_make_key);
  // A thread that already has its stack keeps it and reports success.
  if (pthread_getspecific(crash_stack_key)) return 1;
  void *memory = SDL_malloc(CRASH_ALT_STACK_SIZE);
  if (!memory) return 0;
  stack_t stack = {};
  stack.ss_sp = memory;
  stack.ss_size = CRASH_ALT_STACK_SIZE;
  if (sigaltstack(&stack, NULL) != 0) {
    SDL_free(memory);
    return 0;
  }
  pthread_setspecific(crash_stack_key, memory);
  return 1;
}

int crash_handler_install(void) {
  // The first backtrace() loads the unwinder, which allocates: do it now,
  // not inside the handler.
  void *warm[1];
  backtrace(warm, 1);

  const int stack_ok = crash_handler_thread_init();
  struct sigaction action = {};
  action.sa_handler = crash_signal_handler;
  // SA_RESETHAND restores the default action, so a second fault inside the handler ends the
  // process.
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGSEGV, &action, NULL) == 0 && stack_ok;
}
