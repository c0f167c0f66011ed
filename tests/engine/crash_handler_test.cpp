// The crash report: the signal number and a short backtrace on standard
// error and exit status 1, even when the crash is a stack overflow (the
// handler then has no stack of its own to run on but the alternate one).
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>

#include "engine/crash_handler.h"

namespace {

// Never set: it only keeps the recursion below from looking endless to the compiler.
volatile bool stop_recursing = false;

// Deep enough to overflow any thread stack; the volatile buffer keeps the
// compiler from turning the recursion into a loop.
[[gnu::noinline]] int overflow_stack(int depth) {
  if (stop_recursing) return depth;
  volatile char frame[4096];
  frame[0] = (char)depth;
  return overflow_stack(depth + 1) + frame[0];
}

int overflow_on_thread(void *) { return overflow_stack(0); }

TEST(CrashHandlerDeathTest, ASegfaultIsReportedWithExitStatusOne) {
  EXPECT_EXIT(
      {
        crash_handler_install();
        std::raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(1), "^Error: signal 11:\n");
}

TEST(CrashHandlerDeathTest, AStackOverflowOnTheMainThreadIsReported) {
  EXPECT_EXIT(
      {
        crash_handler_install();
        overflow_stack(0);
      },
      ::testing::ExitedWithCode(1), "^Error: signal 11:\n");
}

TEST(CrashHandlerDeathTest, AStackOverflowOnAnotherThreadIsReported) {
  // The simulation thread prepares its own alternate stack the same way.
  EXPECT_EXIT(
      {
        crash_handler_install();
        SDL_Thread *thread = SDL_CreateThreadWithStackSize(
            [](void *) -> int {
              crash_handler_thread_init();
              return overflow_on_thread(nullptr);
            },
            "overflow", 256 * 1024, nullptr);
        SDL_WaitThread(thread, nullptr);
      },
      ::testing::ExitedWithCode(1), "^Error: signal 11:\n");
}

}  // namespace
