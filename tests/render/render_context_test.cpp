// The render context as it stands before the scene executor: the window and
// renderer it makes from the renderer cvars, the event batch one iteration
// hands to the simulation thread, and which queued scene stays on screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include "render/render_context.h"
#include "render/renderstream.h"
#include "services/cvar.h"

namespace {

class RenderContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    cvar_init();
    ASSERT_TRUE(register_renderer_cvars());
    ASSERT_TRUE(threadstream_init());
    SDL_AtomicSet(&sleep_occurred_flag, 0);
    SDL_AtomicSet(&wake_occurred_flag, 0);
  }
  void TearDown() override {
    render_context_delete(rc);
    threadstream_quit();
    cvar_quit();
    SDL_Quit();
  }
  void make(float scale = 1.0f) {
    rc = render_context_new(1280, 720, 1280, 720, scale);
    ASSERT_NE(rc, nullptr) << SDL_GetError();
  }
  threadstream *scene(uint32_t marker) {
    threadstream *ts = threadstream_allocate();
    threadstream_pack_scene_header(ts);
    threadstream_pack_int(ts, marker);
    return ts;
  }
  void push(Uint32 type) {
    SDL_Event event = {};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  RenderContext *rc = nullptr;
};

TEST_F(RenderContextTest, CvarsAreRegisteredWithTheirDefaults) {
  struct Expected {
    const char *name;
    CvarType type;
    const char *description;
  };
  const Expected expected[] = {
      {"renderer.fullscreen", CVAR_TYPE_BOOL, "True if we should use the whole display"},
      {"renderer.start_headless", CVAR_TYPE_BOOL, "True if we shouldn't show a window at startup"},
      {"renderer.vsync", CVAR_TYPE_BOOL, "True if we should sync-to-vblank when presenting"},
      {"renderer.background_sleep", CVAR_TYPE_UINT,
       "Milliseconds to sleep per frame when in the background (zero to disable)"},
  };
  for (const Expected &e : expected) {
    CvarType type;
    const char *description = nullptr;
    EXPECT_NE(cvar_get(e.name, &type, &description), nullptr) << e.name;
    EXPECT_EQ(type, e.type) << e.name;
    EXPECT_STREQ(description, e.description);
  }
  EXPECT_EQ(renderer_cvars()->fullscreen, 0u);
  EXPECT_EQ(renderer_cvars()->start_headless, 0u);
  EXPECT_EQ(renderer_cvars()->vsync, 1u);
  EXPECT_EQ(renderer_cvars()->background_sleep, 50u);
}

TEST_F(RenderContextTest, TheWindowIsTheLogicalSizeFittedToTheDisplayTimesTheScaleAndHiddenWhenHeadless) {
  // The dummy driver's display is 1024 x 768: 1280 x 720 shrinks to 1024 x 576.
  SDL_Rect display;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  ASSERT_EQ(display.w, 1024);
  cvar_set("renderer.start_headless", "true");
  make(0.5f);
  EXPECT_EQ(rc->device_width, 512);
  EXPECT_EQ(rc->device_height, 288);
  EXPECT_NE(rc->renderer, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(rc->window) & SDL_WINDOW_HIDDEN);
  EXPECT_EQ(SDL_AtomicGet(&rc->keyboard_focus), 1);
  EXPECT_EQ(SDL_AtomicGet(&rc->mouse_focus), 1);
  EXPECT_EQ(rc->window_id, SDL_GetWindowID(rc->window));
}

TEST_F(RenderContextTest, OneIterationPutsEveryPendingEventIntoOneBatch) {
  make();
  draw_iteration(rc);  // whatever the window itself queued
  while (threadstream *old = threadstreamqueue_getitem(rc->event_queue)) threadstream_free(old);

  push(SDL_USEREVENT);
  push(SDL_USEREVENT + 1);
  push(SDL_APP_WILLENTERBACKGROUND);
  draw_iteration(rc);
  ASSERT_EQ(threadstreamqueue_getcount(rc->event_queue), 1);
  threadstream *batch = threadstreamqueue_getitem(rc->event_queue);
  ASSERT_EQ(threadstream_unpack_size_t(batch), 3u);
  Uint32 types[3];
  for (Uint32 &type : types) {
    SDL_Event event;
    SDL_memcpy(&event, threadstream_unpack_bytes(batch, THREADSTREAM_EVENT_SIZE), sizeof(event));
    type = event.type;
  }
  EXPECT_EQ(types[0], (Uint32)SDL_USEREVENT);
  EXPECT_EQ(types[1], (Uint32)SDL_USEREVENT + 1);
  // Noted by the main thread, and still handed on.
  EXPECT_EQ(types[2], (Uint32)SDL_APP_WILLENTERBACKGROUND);
  EXPECT_EQ(SDL_AtomicGet(&sleep_occurred_flag), 1);
  threadstream_free(batch);

  push(SDL_APP_DIDENTERFOREGROUND);
  draw_iteration(rc);
  EXPECT_EQ(SDL_AtomicGet(&sleep_occurred_flag), 0);
  EXPECT_EQ(SDL_AtomicGet(&wake_occurred_flag), 1);

  // No pending event: no batch at all.
  while (threadstream *old = threadstreamqueue_getitem(rc->event_queue)) threadstream_free(old);
  draw_iteration(rc);
  EXPECT_EQ(threadstreamqueue_getcount(rc->event_queue), 0);
}

TEST_F(RenderContextTest, TheNewestQueuedSceneStaysOnScreenUntilANewerOneComes) {
  make();
  threadstreamqueue_putitem(rc->scene_queue, scene(1));
  threadstreamqueue_putitem(rc->scene_queue, scene(2));
  threadstreamqueue_putitem(rc->scene_queue, scene(3));
  draw_iteration(rc);
  EXPECT_EQ(threadstreamqueue_getcount(rc->scene_queue), 0);
  ASSERT_NE(rc->shown_scene, nullptr);
  EXPECT_EQ(rc->shown_scene->read_pos, 0u);
  threadstream_unpack_bytes(rc->shown_scene, THREADSTREAM_SCENE_HEADER_SIZE);
  EXPECT_EQ(threadstream_unpack_int(rc->shown_scene), 3u);

  threadstream *shown = rc->shown_scene;
  draw_iteration(rc);
  EXPECT_EQ(rc->shown_scene, shown);

  threadstreamqueue_putitem(rc->scene_queue, scene(4));
  draw_iteration(rc);
  ASSERT_NE(rc->shown_scene, nullptr);
  threadstream_unpack_bytes(rc->shown_scene, THREADSTREAM_SCENE_HEADER_SIZE);
  EXPECT_EQ(threadstream_unpack_int(rc->shown_scene), 4u);
}

TEST(RenderStreamOrigin, IsFixedAtItsFirstUseAndNeverZero) {
  const uint32_t origin = renderstream_tick_offset();
  EXPECT_NE(origin, 0u);
  SDL_Delay(5);
  EXPECT_EQ(renderstream_tick_offset(), origin);
}

}  // namespace
