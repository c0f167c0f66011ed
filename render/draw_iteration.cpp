#include "render/render_context.h"
#include "render/renderstream.h"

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

// The newest queued scene becomes the one on screen; the older ones and the
// one it replaces leave the screen unseen.
static void draw_iteration_take_scenes(RenderContext *rc) {
  const int queued = threadstreamqueue_getcount(rc->scene_queue);
  if (queued < 1) return;
  renderstream_queue_scene(rc->shown_scene);
  rc->shown_scene = NULL;
  for (int i = 0; i < queued - 1; i++) renderstream_queue_scene(threadstreamqueue_getitem(rc->scene_queue));
  threadstream *newest = threadstreamqueue_getitem(rc->scene_queue);
  if (newest) newest->read_pos = 0;
  rc->shown_scene = newest;
}

void draw_iteration(RenderContext *rc) {
  if (!rc) return;
  draw_iteration_queue_events(rc);
  draw_iteration_take_scenes(rc);

  SDL_SetRenderTarget(rc->renderer, NULL);
  if (rc->shown_scene) {
    SDL_SetRenderDrawColor(rc->renderer, rc->clear_r, rc->clear_g, rc->clear_b, 255);
  } else {
    SDL_SetRenderDrawColor(rc->renderer, 0, 0, 0, 255);
  }
  SDL_RenderClear(rc->renderer);
  SDL_RenderPresent(rc->renderer);

  const uint32_t background_sleep = renderer_cvars()->background_sleep;
  if (!SDL_AtomicGet(&rc->keyboard_focus) && background_sleep) SDL_Delay(background_sleep);
  SDL_AtomicSet(&rc->render_fps, (int)fps_iteration(&rc->render_counter));
}
