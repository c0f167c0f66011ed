// The render context and the render iteration: the window and renderer made
// from the renderer cvars, the event batch one iteration hands to the
// simulation thread, which queued scenes are drawn, recorded or shown again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "render/measure.h"
#include "render/renderstream.h"
#include "render/screenshot_canvas.h"
#include "render/screenshot_writer.h"
#include "services/janitor.h"
#include "services/metadata.h"
#include "tests/render/executor_fixture.h"
#include "tests/support/janitor_gate.h"
#include "tests/services/log_capture.h"

namespace executor_test {
namespace {

class RenderContextTest : public ExecutorTest {
 protected:
  void SetUp() override {
    ExecutorTest::SetUp();
    SDL_AtomicSet(&sleep_occurred_flag, 0);
    SDL_AtomicSet(&wake_occurred_flag, 0);
  }
  void push(Uint32 type) {
    SDL_Event event = {};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  // A scene whose screen pass has the given background and whose marker
  // solid at (0, 0) says which scene is on screen.
  static threadstream *scene(uint8_t r, uint8_t g, uint8_t b, const char *target = nullptr,
                             const char *screenshot = nullptr) {
    SceneBuilder s;
    s.grid(0, H, -1);
    if (target) {
      s.passes(2, screenshot != nullptr).pass(r, 0, 255, 255, target, 4, 4).end_pass();
    } else {
      s.passes(1, screenshot != nullptr);
    }
    s.pass(r, g, b, 255, nullptr, W, H).end_pass();
    if (screenshot) s.screenshot(screenshot, 0, 0, 2, 2, 0, 0, 0, 0, 255);
    return s.release();
  }
  static uint32_t marker_of(threadstream *ts) {
    // The red channel of the first pass's background.
    const uint8_t *data = ts->data;
    uint32_t r = 0;
    const size_t header = 8 + 16 + 12;  // scene header, grid, passes
    memcpy(&r, data + header, 4);
    return r;
  }
};

TEST_F(RenderContextTest, CvarsAreRegisteredWithTheirDefaults) {
  cvar_quit();
  cvar_init();
  ASSERT_TRUE(register_renderer_cvars());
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

TEST_F(RenderContextTest, TheWindowIsTheLogicalSizeFittedToTheDisplayTimesTheScale) {
  // The dummy driver's display is 1024 x 768: 1280 x 720 shrinks to 1024 x 576.
  SDL_Rect display;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  ASSERT_EQ(display.w, 1024);
  // An icon that cannot be loaded leaves the default one.
  ASSERT_TRUE(register_metadata_cvars());
  cvar_unlock("game_metadata.icon");
  cvar_set("game_metadata.icon", "metadata/missing-icon.png");
  make(0.5f, 1280, 720);
  EXPECT_EQ(rc->device_width, 512);
  EXPECT_EQ(rc->device_height, 288);
  EXPECT_EQ(rc->output_width, 512) << "the output size is the renderer's own";
  EXPECT_TRUE(SDL_GetWindowFlags(rc->window) & SDL_WINDOW_HIDDEN);
  EXPECT_EQ(SDL_AtomicGet(&rc->keyboard_focus), 1);
  EXPECT_EQ(SDL_AtomicGet(&rc->mouse_focus), 1);
  EXPECT_EQ(rc->window_id, SDL_GetWindowID(rc->window));
  EXPECT_NE(rc->fallback_texture, nullptr);
  EXPECT_NE(rc->default_font, nullptr);
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(rc->renderer, &lw, &lh);
  EXPECT_EQ(lw, 1280);
  EXPECT_EQ(lh, 720);
}

// The default font is read on a thread of its own; its reason for failing
// must still reach the caller of render_context_new.
TEST_F(RenderContextTest, WithoutAUsableDefaultFontThereIsNoContextAndTheReasonStays) {
  const struct {
    const char *contents;  // nullptr: no file
    const char *reason;
  } cases[] = {
      {nullptr, "Couldn't load 'font.ttf'"},
      {"not a font at all", "Font 'font.ttf' is bogus or corrupt"},
  };
  for (const auto &c : cases) {
    std::remove(dir.file("font.ttf").c_str());
    if (c.contents) std::ofstream(dir.file("font.ttf"), std::ios::binary) << c.contents;
    SDL_ClearError();
    RenderContext *failed = render_context_new(W, H, W, H, 1.0f);
    EXPECT_EQ(failed, nullptr);
    EXPECT_NE(strstr(SDL_GetError(), c.reason), nullptr) << SDL_GetError();
  }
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
  EXPECT_EQ(batch->used, 8u + 3 * 56u);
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

TEST_F(RenderContextTest, OlderScenesRunInSkipModeAndAreRecordedTheNewestIsDrawnAndKept) {
  ASSERT_TRUE(renderstream_init());
  ASSERT_TRUE(cvar_set("renderstream.filename", "frames.hvr"));
  ASSERT_TRUE(janitor_init());
  make();
  threadstreamqueue_putitem(rc->scene_queue, scene(1, 0, 0));
  draw_iteration(rc);
  ASSERT_NE(rc->shown_scene, nullptr);

  // The first older scene fills a kept render target; the second's screen pass is not drawn.
  threadstreamqueue_putitem(rc->scene_queue, scene(2, 0, 0, "kept"));
  threadstreamqueue_putitem(rc->scene_queue, scene(3, 0, 0));
  threadstreamqueue_putitem(rc->scene_queue, scene(4, 0, 0));
  draw_iteration(rc);
  EXPECT_EQ(threadstreamqueue_getcount(rc->scene_queue), 0);
  ASSERT_NE(rc->shown_scene, nullptr);
  EXPECT_EQ(rc->shown_scene->read_pos, 0u);
  EXPECT_EQ(marker_of(rc->shown_scene), 4u);
  EXPECT_EQ(rc->clear_r, 4);
  ASSERT_NE(texture_of("kept"), nullptr);
  EXPECT_EQ(unpack(read_target(texture_of("kept"), 4, 4)[0]), (Rgba{2, 0, 255, 255}));
  read_screen();
  EXPECT_EQ(at(100, 100), (Rgba{4, 0, 0, 255}));

  janitor_quit();
  renderstream_quit();
  const std::string file = dir.read("frames.hvr");
  // Scenes left the screen in this order: the one shown before, then the two older ones.
  std::vector<uint32_t> markers;
  for (size_t at = 12; at + 4 <= file.size();) {
    uint32_t n = 0;
    memcpy(&n, file.data() + at, 4);
    threadstream copy = {};
    copy.data = (uint8_t *)file.data() + at + 4;
    markers.push_back(n >= 40 ? marker_of(&copy) : 0);
    at += 4 + n;
  }
  EXPECT_EQ(markers, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(RenderContextTest, WithoutANewSceneTheShownOneIsDrawnAgainWithoutItsOneShots) {
  make();
  threadstreamqueue_putitem(rc->scene_queue, scene(7, 8, 9, nullptr, "again.png"));
  draw_iteration(rc);
  ASSERT_TRUE(dir.exists("again.png"));
  std::remove(dir.file("again.png").c_str());
  threadstream *shown = rc->shown_scene;

  draw_iteration(rc);
  EXPECT_EQ(rc->shown_scene, shown);
  EXPECT_EQ(shown->read_pos, 0u);
  EXPECT_FALSE(dir.exists("again.png"));
  read_screen();
  EXPECT_EQ(at(10, 10), (Rgba{7, 8, 9, 255}));
}

TEST_F(RenderContextTest, AScreenWithoutAScreenPassShowsTheLastClearColourAndNoSceneShowsBlack) {
  make();
  draw_iteration(rc);
  read_screen();
  EXPECT_EQ(at(10, 10), (Rgba{0, 0, 0, 255}));

  threadstreamqueue_putitem(rc->scene_queue, scene(50, 60, 70));
  draw_iteration(rc);
  SceneBuilder target_only;
  target_only.passes(1).pass(255, 0, 0, 255, "rt", 4, 4).end_pass();
  threadstreamqueue_putitem(rc->scene_queue, target_only.release());
  draw_iteration(rc);
  read_screen();
  EXPECT_EQ(at(10, 10), (Rgba{50, 60, 70, 255}));
}

// The simulation thread measures under the measure lock; scenes run under
// it too, so an iteration waits for a measurement that is under way.
TEST_F(RenderContextTest, ScenesRunOnlyWhileNoMeasurementHoldsTheLock) {
  make();
  struct Shared {
    RenderContext *rc;
    SDL_sem *locked;
    SDL_atomic_t released;
  } shared = {rc, SDL_CreateSemaphore(0), {0}};
  SDL_Thread *measurer = SDL_CreateThread(
      [](void *arg) -> int {
        Shared *s = (Shared *)arg;
        render_context_lock(s->rc);
        SDL_SemPost(s->locked);
        SDL_Delay(100);  // a long measurement
        SDL_AtomicSet(&s->released, 1);
        render_context_unlock(s->rc);
        return 0;
      },
      "measurer", &shared);
  SDL_SemWait(shared.locked);
  threadstreamqueue_putitem(rc->scene_queue, scene(1, 2, 3));
  draw_iteration(rc);
  EXPECT_EQ(SDL_AtomicGet(&shared.released), 1) << "the scene ran while the lock was held";
  SDL_WaitThread(measurer, nullptr);
  SDL_DestroySemaphore(shared.locked);
}

// The first screenshot finds its canvas made: the render iteration makes it
// once the game has shown its first scenes, not in the frame that needs it.
TEST_F(RenderContextTest, TheCanvasIsMadeAfterTheFirstScenesBeforeAnyScreenshot) {
  make();
  for (int i = 1; i < SCREENSHOT_CANVAS_PREPARE_AFTER; i++) {
    threadstreamqueue_putitem(rc->scene_queue, scene(1, 2, 3));
    draw_iteration(rc);
    draw_iteration(rc);  // shown again: not a new scene
  }
  EXPECT_EQ(rc->canvas, nullptr) << "made before the game had run";
  threadstreamqueue_putitem(rc->scene_queue, scene(1, 2, 3));
  draw_iteration(rc);
  ASSERT_NE(rc->canvas, nullptr);
  int w = 0, h = 0;
  SDL_QueryTexture(rc->canvas, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
}

// A screenshot that has to wait for the janitor, with too many pictures in
// flight, waits outside the measure lock: the simulation thread measures
// text meanwhile instead of stalling until the janitor catches up.
TEST_F(RenderContextTest, AScreenshotWaitingForTheJanitorLeavesMeasuringFree) {
  ASSERT_EQ(log_init(), 1);
  ASSERT_TRUE(janitor_init());
  make();
  JanitorGate gate;
  ASSERT_TRUE(gate.hold());
  // One 2 x 2 picture in flight fills the bound, so the scene's must wait.
  screenshot_writer_set_limit(16);
  const ScreenshotKey no_key = {-1, 0, 0, 0, 0};
  ASSERT_TRUE(screenshot_writer_submit(dir.path().c_str(), "first.png", (uint8_t *)SDL_calloc(4, 4), 2, 2, &no_key));
  threadstreamqueue_putitem(rc->scene_queue, scene(1, 2, 3, nullptr, "second.png"));

  struct Shared {
    RenderContext *rc;
    JanitorGate *gate;
    int lock_free, measured;
    float width, height;
    std::vector<std::string> log;
  } shared = {rc, &gate, 0, 0, 0.0f, 0.0f, {}};
  SDL_Thread *simulation = SDL_CreateThread(
      [](void *arg) -> int {
        Shared *s = (Shared *)arg;
        // The render iteration logs that its picture waits, then waits.
        for (;;) {
          for (const std::string &text : texts_of(take_log())) s->log.push_back(text);
          if (std::any_of(s->log.begin(), s->log.end(),
                          [](const std::string &t) { return t.find("'second.png' waits") != std::string::npos; }))
            break;
          SDL_Delay(1);
        }
        s->lock_free = SDL_TryLockMutex(s->rc->measure_lock) == 0;
        if (s->lock_free) {
          SDL_UnlockMutex(s->rc->measure_lock);
          s->measured = measure_string(s->rc, "abc", 0, nullptr, &s->width, &s->height);
        }
        s->gate->open();
        return 0;
      },
      "simulation", &shared);
  ASSERT_NE(simulation, nullptr);
  draw_iteration(rc);
  SDL_WaitThread(simulation, nullptr);
  screenshot_writer_wait();

  EXPECT_TRUE(shared.lock_free) << "the render iteration held the measure lock while it waited for the janitor";
  EXPECT_TRUE(shared.measured);
  EXPECT_GT(shared.width, 0.0f);
  EXPECT_TRUE(dir.exists("first.png"));
  EXPECT_TRUE(dir.exists("second.png")) << "the waiting picture was dropped";
  janitor_quit();
  log_quit();
}

// Stops the main thread in each allocation of at least `bytes` (the
// decoder's buffers for an image's pixels, the texture's storage) until the
// other side has looked at what the main thread holds meanwhile.
struct AllocationGate {
  static AllocationGate *active;
  SDL_threadID thread = SDL_ThreadID();
  size_t bytes;
  SDL_atomic_t open = {1};
  SDL_sem *reached = SDL_CreateSemaphore(0), *go = SDL_CreateSemaphore(0);
  SDL_malloc_func real_malloc;
  SDL_calloc_func real_calloc;
  SDL_realloc_func real_realloc;
  SDL_free_func real_free;

  explicit AllocationGate(size_t at_least) : bytes(at_least) {
    SDL_GetMemoryFunctions(&real_malloc, &real_calloc, &real_realloc, &real_free);
    active = this;
    SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, real_free);
  }
  ~AllocationGate() {
    SDL_SetMemoryFunctions(real_malloc, real_calloc, real_realloc, real_free);
    active = nullptr;
    SDL_DestroySemaphore(reached);
    SDL_DestroySemaphore(go);
  }
  // The other side's wait for the next stop; false once the gate is closed.
  bool next() {
    SDL_SemWait(reached);
    return SDL_AtomicGet(&open);
  }
  void close() {
    SDL_AtomicSet(&open, 0);
    SDL_SemPost(reached);
  }
  static void pass(size_t size) {
    AllocationGate *g = active;
    if (size >= g->bytes && SDL_ThreadID() == g->thread && SDL_AtomicGet(&g->open)) {
      SDL_SemPost(g->reached);
      SDL_SemWait(g->go);
    }
  }
  static void *malloc_(size_t size) {
    pass(size);
    return active->real_malloc(size);
  }
  static void *calloc_(size_t count, size_t size) {
    pass(count * size);
    return active->real_calloc(count, size);
  }
  static void *realloc_(void *block, size_t size) {
    pass(size);
    return active->real_realloc(block, size);
  }
};
AllocationGate *AllocationGate::active = nullptr;

// A large image takes its first draw a second or more to read, decode and
// upload. Measuring reads nothing of that, so the simulation thread measures
// text meanwhile instead of waiting a tick that long; the image still shows
// in the frame that first draws it.
TEST_F(RenderContextTest, AnImagesFirstDrawLeavesMeasuringFreeWhileItLoads) {
  make();
  const int side = 512;
  dir.write("big.tga", tga(side, side, std::vector<uint32_t>((size_t)side * side, 0x3366CCFFu)));
  SceneBuilder s;
  s.grid(0, H, -1).passes(1).pass(0, 0, 0, 255, nullptr, W, H);
  Sprite sprite;
  sprite.path = "big.tga";
  sprite.w = W;
  sprite.h = H;
  s.sprite(sprite).end_pass();
  threadstreamqueue_putitem(rc->scene_queue, s.release());

  struct Shared {
    RenderContext *rc;
    AllocationGate gate{(size_t)side * side * 4};
    int stops = 0, stops_under_lock = 0, measured = 1;
  } shared;
  shared.rc = rc;
  SDL_Thread *simulation = SDL_CreateThread(
      [](void *arg) -> int {
        Shared *sh = (Shared *)arg;
        while (sh->gate.next()) {
          sh->stops++;
          if (SDL_TryLockMutex(sh->rc->measure_lock) == 0) {
            SDL_UnlockMutex(sh->rc->measure_lock);
            float width = 0, height = 0;
            sh->measured = measure_string(sh->rc, "abc", 0, nullptr, &width, &height) && width > 0 && sh->measured;
          } else {
            sh->stops_under_lock++;
          }
          SDL_SemPost(sh->gate.go);
        }
        return 0;
      },
      "simulation", &shared);
  ASSERT_NE(simulation, nullptr);
  draw_iteration(rc);
  shared.gate.close();
  SDL_WaitThread(simulation, nullptr);

  ASSERT_GT(shared.stops, 0) << "no allocation of the image's size while it was drawn";
  EXPECT_EQ(shared.stops_under_lock, 0) << "of " << shared.stops
                                        << " large allocations, these came while the measure lock was held";
  EXPECT_TRUE(shared.measured);
  read_screen();
  EXPECT_EQ(at(W / 2, H / 2), (Rgba{0x33, 0x66, 0xCC, 255})) << "the image is not on screen in its first frame";
  const texture_map_entry *entry = texture_map_find(rc->textures, "big.tga");
  ASSERT_NE(entry, nullptr);
  int w = 0, h = 0;
  ASSERT_EQ(SDL_QueryTexture(entry->texture, nullptr, nullptr, &w, &h), 0);
  EXPECT_EQ(w, side);
  EXPECT_EQ(h, side);
}

}  // namespace
}  // namespace executor_test
