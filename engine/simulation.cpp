#include "engine/simulation.h"

#include <mruby/array.h>
#include <mruby/string.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "audio/audio_sync.h"
#include "engine/crash_handler.h"
#include "engine/engine_state.h"
#include "engine/game.h"
#include "engine/input_bridge.h"
#include "engine/log_drain.h"
#include "engine/ruby_exception.h"
#include "engine/ruby_loader.h"
#include "engine/scene_handoff.h"
#include "input/controllers.h"
#include "input/event_dispatch.h"
#include "net/http_bindings.h"
#include "render/pass_walk.h"
#include "services/fps.h"
#include "services/log.h"

static RenderContext *simulation_rc = NULL;
static FpsCounter simulation_counter;
static uint64_t simulation_next_fps_log = 1000;  // SDL milliseconds, 64-bit: no wrap after 49.7 days

static const char *const simulation_analog_methods[GAME_PLAYERS * GAME_AXES] = {
    "left_analog_x_player_1", "left_analog_y_player_1", "right_analog_x_player_1", "right_analog_y_player_1",
    "left_analog_x_player_2", "left_analog_y_player_2", "right_analog_x_player_2", "right_analog_y_player_2",
    "left_analog_x_player_3", "left_analog_y_player_3", "right_analog_x_player_3", "right_analog_y_player_3",
    "left_analog_x_player_4", "left_analog_y_player_4", "right_analog_x_player_4", "right_analog_y_player_4",
};

void simulation_set_render_context(RenderContext *rc) {
  simulation_rc = rc;
  input_bridge_install(&game_context);
}

// A path taken from the reload list as a C string (SDL_malloc'd); NULL when
// it is no String (after to_s), holds a NUL or memory runs out.
static char *simulation_path_text(mrb_state *mrb, mrb_value path) {
  if (!mrb_string_p(path)) path = ruby_call_checked(mrb, path, "to_s", 0, NULL);
  if (!mrb_string_p(path)) return NULL;
  const size_t length = (size_t)RSTRING_LEN(path);
  if (memchr(RSTRING_PTR(path), '\0', length)) return NULL;
  char *text = (char *)SDL_malloc(length + 1);
  if (!text) return NULL;
  SDL_memcpy(text, RSTRING_PTR(path), length);
  text[length] = '\0';
  return text;
}

// The files queued for loading, in queue order; files they require join the
// same Array and load in this step too. 1 when the list was not empty.
static int simulation_load_queued_files(GameContext *ctx) {
  mrb_state *mrb = ctx->ruby;
  mrb_value list = ruby_call_checked(mrb, ctx->runtime, "get_ruby_reload_list", 0, NULL);
  if (!mrb_array_p(list) || RARRAY_LEN(list) == 0) return 0;
  mrb_sym shift = mrb_intern_lit(mrb, "shift");
  while (mrb_array_p(list) && RARRAY_LEN(list) > 0) {
    const int arena = mrb_gc_arena_save(mrb);
    mrb_value path = ruby_call_checked(mrb, list, shift, 0, NULL);
    char *text = simulation_path_text(mrb, path);
    if (text && *text) ruby_loader_load(mrb, ctx->runtime, text);
    SDL_free(text);
    mrb_gc_arena_restore(mrb, arena);
  }
  return 1;
}

static void simulation_dispatch_event_batches(GameContext *ctx) {
  if (!simulation_rc) return;
  // Only what is queued now: the main thread keeps adding while we work.
  for (int queued = threadstreamqueue_getcount(simulation_rc->event_queue); queued > 0; queued--) {
    threadstream *batch = threadstreamqueue_getitem(simulation_rc->event_queue);
    if (!batch) break;
    const uint64_t count = threadstream_unpack_size_t(batch);
    for (uint64_t i = 0; i < count; i++) {
      const void *raw = threadstream_unpack_bytes(batch, THREADSTREAM_EVENT_SIZE);
      if (!raw) break;
      SDL_Event event;
      SDL_memcpy(&event, raw, sizeof(event));
      input_dispatch_event(simulation_rc, &ctx->key_slots[0][GAME_QUIT_REQUEST_SLOT], &event);
    }
    threadstream_free(batch);
  }
}

static void simulation_feed_analog_sticks(GameContext *ctx) {
  mrb_state *mrb = ctx->ruby;
  for (int player = 0; player < GAME_PLAYERS; player++) {
    for (int axis = 0; axis < GAME_AXES; axis++) {
      mrb_value value = mrb_int_value(mrb, ctx->raw_axes[player][axis]);
      ruby_call_checked(mrb, ctx->runtime, simulation_analog_methods[player * GAME_AXES + axis], 1, &value);
    }
  }
}

int simulation_step(void) {
  if (SDL_AtomicGet(&sleep_occurred_flag)) return 1;
  GameContext *ctx = &game_context;
  mrb_state *mrb = ctx->ruby;

  threadstream *scene = threadstream_allocate();
  if (!scene) return 0;
  threadstream_pack_scene_header(scene);
  engine_set_current_scene(scene);

  const uint32_t simulation_fps = fps_iteration(&simulation_counter);
  const uint32_t render_fps = simulation_rc ? (uint32_t)SDL_AtomicGet(&simulation_rc->render_fps) : 0;
  if (SDL_GetTicks64() >= simulation_next_fps_log) {
    simulation_next_fps_log += 1000;
    log_spam("Engine", "Simulation fps: %u", simulation_fps);
    log_spam("Render", "Render fps: %u", render_fps);
  }

  // Everything the step's native code creates stays protected until it ends.
  const int arena = mrb_gc_arena_save(mrb);

  const int loaded_files = simulation_load_queued_files(ctx);

  mrb_value rates[2] = {mrb_int_value(mrb, simulation_fps), mrb_int_value(mrb, render_fps)};
  ruby_call_checked(mrb, ctx->runtime, "current_fps", 2, rates);

  for (int player = 1; player <= GAME_PLAYERS; player++) controller_key_edges(ctx->key_slots[player - 1], player);
  simulation_dispatch_event_batches(ctx);
  for (int player = 1; player <= GAME_PLAYERS; player++) {
    controller_poll(ctx->key_slots[player - 1], ctx->raw_axes[player - 1], player);
  }
  simulation_feed_analog_sticks(ctx);

  http_server_step(mrb, ctx->runtime, ruby_exception_check);

  // __sdl_tick__ rescues what the game raises, but its rescue can raise too.
  mrb_value now = mrb_int_value(mrb, (mrb_int)SDL_GetTicks64());
  ruby_call_checked(mrb, ctx->runtime, game_sdl_tick_symbol(), 1, &now);

  if (loaded_files) ruby_call_checked(mrb, ctx->runtime, "reload_complete", 0, NULL);
  // The walk uploads the pixel arrays before the passes and packs the screenshots after
  // them: each once per step.
  const PassWalk walk = {mrb, ctx->runtime, ctx->ffi_draw, ctx->open_entity_class, (int)ctx->production,
                         ruby_exception_check};
  pack_render_passes(&walk);

  scene_hand_off(simulation_rc ? simulation_rc->scene_queue : NULL, scene, 1);
  engine_set_current_scene(NULL);

  audio_sync_sources(mrb, ctx->runtime, ruby_exception_check);
  http_client_step(ruby_exception_check);

  const int quit_requested = ruby_truthy(ruby_call_checked(mrb, ctx->runtime, "quit_requested?", 0, NULL));
  const int go_on = !quit_requested && ctx->key_slots[0][GAME_QUIT_REQUEST_SLOT] == 0;

  log_drain(ctx);
  mrb_gc_arena_restore(mrb, arena);
  return go_on;
}

// Waits for the performance counter to reach target: one sleep up to a
// quarter of a millisecond before it, then a spin over the rest. A thread of
// time-critical priority that woke every millisecond and spun for two would
// take the core from the renderer's rasterizer threads (which draw a frame
// only when every one of them has finished its part) for nothing.
static void simulation_wait_until(Sint64 target, Uint64 frequency) {
  const Sint64 spin = (Sint64)frequency / 4000;
  const Sint64 left = target - spin - (Sint64)SDL_GetPerformanceCounter();
  if (left > 0) {
    const uint64_t nanoseconds = (uint64_t)((double)left * 1e9 / (double)frequency);
    struct timespec pause = {(time_t)(nanoseconds / 1000000000u), (long)(nanoseconds % 1000000000u)};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  while ((Sint64)SDL_GetPerformanceCounter() < target) {
  }
}

int simulation_thread(void *render_context) {
  simulation_set_render_context((RenderContext *)render_context);
  crash_handler_thread_init();
  // High, not time-critical: on Linux time-critical is the strongest nice
  // value, and a busy step at it starves the renderer's rasterizer threads
  // whenever the cores are shared, so that the render rate collapses while
  // the simulation would keep its 60 steps at high priority just as well.
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);

  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Sint64 period = (Sint64)(frequency / 60);
  const Sint64 one_ms = (Sint64)frequency / 1000;
  Sint64 target = (Sint64)SDL_GetPerformanceCounter();

  if (engine_quit_flag()) {
    engine_set_quit_flag(1);
    return 0;
  }
  for (;;) {
    if (!simulation_step()) break;
    if (SDL_AtomicGet(&wake_occurred_flag)) {
      // Back from the background: start the schedule again instead of
      // making up for the time away.
      SDL_AtomicSet(&wake_occurred_flag, 0);
      target = (Sint64)SDL_GetPerformanceCounter() - one_ms;
    } else {
      target += period;
      simulation_wait_until(target, frequency);
      // A late step leaves the target behind: the next ones start at once
      // until the schedule is caught up.
    }
    if (engine_quit_flag()) break;
  }
  engine_set_quit_flag(1);
  return 0;
}
