#include "render/render_context.h"
#include "render/renderstream.h"
#include "render/scene_executor.h"
#include "render/screenshot_canvas.h"
#include "services/cvar.h"

SDL_atomic_t sleep_occurred_flag;
SDL_atomic_t wake_occurred_flag;

// Every pending event, in polling order, into one batch for the simulation
// thread. The application and resize events are noted here as well, since
// the simulation thread may be asleep when they matter.
static void draw_iteration_queue_events(RenderContext *rc) {
  threadstream *batch = threadstream_allocate();
  if (!batch) return;
  threadstream_pack_size_t(batch, 0);
  uint64_t count = 0;
  SDL_Event *slot;
  while ((slot = (SDL_Event *)threadstream_reserve(batch, THREADSTREAM_EVENT_SIZE)) != NULL && SDL_PollEvent(slot)) {
    if (slot->type == SDL_APP_WILLENTERBACKGROUND) {
      SDL_AtomicSet(&sleep_occurred_flag, 1);
      SDL_AtomicSet(&wake_occurred_flag, 0);
    } else if (slot->type == SDL_APP_DIDENTERFOREGROUND) {
      SDL_AtomicSet(&sleep_occurred_flag, 0);
      SDL_AtomicSet(&wake_occurred_flag, 1);
    } else if (slot->type == SDL_WINDOWEVENT && slot->window.windowID == rc->window_id &&
               slot->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      SDL_GetRendererOutputSize(rc->renderer, &rc->output_width, &rc->output_height);
    }
    threadstream_commit(batch, THREADSTREAM_EVENT_SIZE);
    count++;
  }
  threadstream_set_size_t_at(batch, 0, count);
  if (batch->failed || count == 0) {
    threadstream_free(batch);
    return;
  }
  threadstreamqueue_putitem(rc->event_queue, batch);
}

// Draws scene onto the screen; without a screen pass the screen keeps the
// last clear colour. The scene is rewound to be shown again later.
static void draw_iteration_show(RenderContext *rc, threadstream *scene, int rerun) {
  rc->screen_not_drawn = 1;
  renderstream_execute(rc, scene, 0, rerun);
  if (rc->screen_not_drawn) {
    SDL_SetRenderDrawColor(rc->renderer, rc->clear_r, rc->clear_g, rc->clear_b, 255);
    SDL_RenderClear(rc->renderer);
  }
  // A read past its end stopped it this time; it stops at the same place next time.
  scene->read_pos = 0;
  scene->failed = 0;
}

// The queued scenes: the older ones only for what outlives the frame (render
// targets, one-shot commands) and then recorded, the newest drawn. Without a
// new scene the one on screen is drawn again, its one-shot commands not repeated.
// 1 when a new scene was drawn.
static int draw_iteration_execute_scenes(RenderContext *rc) {
  const int queued = threadstreamqueue_getcount(rc->scene_queue);
  SDL_SetRenderTarget(rc->renderer, rc->screen_target);
  if (queued >= 1) {
    renderstream_queue_scene(rc->shown_scene);
    rc->shown_scene = NULL;
    for (int i = 0; i < queued - 1; i++) {
      threadstream *older = threadstreamqueue_getitem(rc->scene_queue);
      renderstream_execute(rc, older, 1, 0);
      renderstream_queue_scene(older);
    }
    threadstream *newest = threadstreamqueue_getitem(rc->scene_queue);
    if (newest) draw_iteration_show(rc, newest, 0);
    rc->shown_scene = newest;
  } else if (rc->shown_scene) {
    draw_iteration_show(rc, rc->shown_scene, 1);
  }
  if (!rc->shown_scene) {
    SDL_SetRenderDrawColor(rc->renderer, 0, 0, 0, 255);
    SDL_RenderClear(rc->renderer);
  }
  return queued >= 1 && rc->shown_scene;
}

void draw_iteration(RenderContext *rc) {
  if (!rc) return;
  draw_iteration_queue_events(rc);

  render_context_lock(rc);
  const int new_scene = draw_iteration_execute_scenes(rc);
  render_context_unlock(rc);
  SDL_RenderPresent(rc->renderer);
  // Once, when the game has run for a moment: what the first screenshot
  // would otherwise spend in its frame.
  if (new_scene) screenshot_canvas_prepare(rc, ++rc->scenes_shown);

  // The simulation thread may set it at any time (cvar.h).
  const uint32_t background_sleep = cvar_read_u32(&renderer_cvars()->background_sleep);
  if (!SDL_AtomicGet(&rc->keyboard_focus) && background_sleep) SDL_Delay(background_sleep);
  SDL_AtomicSet(&rc->render_fps, (int)fps_iteration(&rc->render_counter));
}
