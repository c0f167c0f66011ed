#include "bridge/window_requests.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "services/log.h"
#include "tests/services/log_capture.h"

namespace {

// A hidden window on the dummy video driver, the calling (test) thread
// playing the main thread.
class WindowRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("start", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_EQ(window_requests_init(), 1);
    ASSERT_EQ(log_init(), 1);
    log_free_entries(log_get_entries());
  }
  void TearDown() override {
    log_free_entries(log_get_entries());
    FILE *sink = std::fopen("/dev/null", "w");  // log_quit's own last line
    log_set_output(sink);
    log_quit();
    log_set_output(nullptr);
    if (sink) std::fclose(sink);
    window_requests_quit();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // Runs fn on a thread of its own (the simulation thread's place) and waits for it.
  template <typename Fn>
  void on_other_thread(Fn fn) {
    struct Call {
      Fn *fn;
      static int run(void *data) {
        (*((Call *)data)->fn)();
        return 0;
      }
    } call{&fn};
    SDL_Thread *thread = SDL_CreateThread(Call::run, "other", &call);
    ASSERT_NE(thread, nullptr);
    SDL_WaitThread(thread, nullptr);
  }

  // Like on_other_thread, but this thread serves requests until the other one is done.
  template <typename Fn>
  void on_other_thread_while_serving(Fn fn) {
    SDL_atomic_t done;
    SDL_AtomicSet(&done, 0);
    auto body = [&] {
      fn();
      SDL_AtomicSet(&done, 1);
    };
    struct Call {
      decltype(body) *fn;
      static int run(void *data) {
        (*((Call *)data)->fn)();
        return 0;
      }
    } call{&body};
    SDL_Thread *thread = SDL_CreateThread(Call::run, "other", &call);
    ASSERT_NE(thread, nullptr);
    while (!SDL_AtomicGet(&done)) {
      window_requests_serve(window);
      SDL_Delay(1);
    }
    SDL_WaitThread(thread, nullptr);
  }

  SDL_Window *window = nullptr;
};

TEST_F(WindowRequestsTest, TitleFromAnotherThreadWaitsForTheMainThreadAndTheNewestWins) {
  on_other_thread([&] {
    window_requests_set_title(window, "first");
    window_requests_set_title(window, "second");
  });
  EXPECT_STREQ(SDL_GetWindowTitle(window), "start");
  window_requests_serve(window);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "second");
  // Served once: a later iteration does not apply it again over a newer main-thread title.
  window_requests_set_title(window, "main");
  window_requests_serve(window);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "main");
}

TEST_F(WindowRequestsTest, ClipboardFromAnotherThreadIsReadByTheMainThread) {
  ASSERT_EQ(SDL_SetClipboardText("pasted"), 0);
  std::string got;
  on_other_thread_while_serving([&] {
    char *text = window_requests_get_clipboard();
    got = text ? text : "(null)";
    SDL_free(text);
  });
  EXPECT_EQ(got, "pasted");
}

TEST_F(WindowRequestsTest, UnansweredClipboardReadGivesEmptyTextAndALateAnswerIsNotReused) {
  ASSERT_EQ(SDL_SetClipboardText("stale"), 0);
  std::string got = "(unset)";
  on_other_thread([&] {
    char *text = window_requests_get_clipboard();
    got = text ? text : "(null)";
    SDL_free(text);
  });
  EXPECT_EQ(got, "");
  const std::vector<CapturedLine> lines = take_log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, (uint32_t)LOG_WARN);

  // The main thread answers the abandoned read late; the next reader must
  // get a fresh answer, not that one.
  window_requests_serve(window);
  ASSERT_EQ(SDL_SetClipboardText("fresh"), 0);
  on_other_thread_while_serving([&] {
    char *text = window_requests_get_clipboard();
    got = text ? text : "(null)";
    SDL_free(text);
  });
  EXPECT_EQ(got, "fresh");
}

TEST_F(WindowRequestsTest, WithoutAWindowNothingHappens) {
  on_other_thread([&] { window_requests_set_title(nullptr, "lost"); });
  window_requests_serve(window);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "start");
}

}  // namespace
