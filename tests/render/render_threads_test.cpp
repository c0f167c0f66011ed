// The render iteration on the main thread reads renderer.background_sleep
// every frame while the simulation thread may set it (a game's cvar set):
// both sides go through the cvar's atomic storage, so ThreadSanitizer has
// nothing to report and the iteration sees the last value set.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <thread>

#include "render/render_context.h"
#include "services/cvar.h"
#include "tests/render/executor_fixture.h"

namespace executor_test {
namespace {

class RenderThreadsTest : public ExecutorTest {};

TEST_F(RenderThreadsTest, BackgroundSleepIsSetWhileTheRenderLoopReadsIt) {
  make();
  SDL_AtomicSet(&rc->keyboard_focus, 0);  // in the background: the sleep applies
  std::atomic<int> iterations{0};
  std::thread simulation([&iterations] {
    // Sets until the render loop has run a while, at least a hundred times.
    for (int i = 0; i < 100 || iterations.load() < 20; i++) {
      cvar_set("renderer.background_sleep", i % 2 ? "1" : "0");
    }
    cvar_set("renderer.background_sleep", "0");
  });
  for (int i = 0; i < 40; i++) {
    draw_iteration(rc);
    iterations++;
  }
  simulation.join();
  EXPECT_EQ(renderer_cvars()->background_sleep, 0u);
  cvar_set("renderer.background_sleep", "7");
  EXPECT_EQ(renderer_cvars()->background_sleep, 7u);
}

}  // namespace
}  // namespace executor_test
