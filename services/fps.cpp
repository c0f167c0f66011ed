#include "services/fps.h"

#include <SDL.h>

// A window closes once it is this long, so a slow frame still closes one
// and very fast frames do not churn the slots.
static const uint32_t FPS_WINDOW_MS = 125;
static const int32_t FPS_SLOTS = 8;

uint32_t fps_iteration(FpsCounter *c) { return fps_iteration_at(c, SDL_GetTicks()); }

uint32_t fps_iteration_at(FpsCounter *c, uint32_t now_ms) {
  uint32_t elapsed = now_ms - c->window_start;  // unsigned: wraps with the clock
  c->window_frames += 1;

  if (elapsed >= FPS_WINDOW_MS) {
    const int32_t i = c->index;
    c->ms_sum += elapsed - c->ms[i];
    c->frames_sum += c->window_frames - c->frames[i];
    c->ms[i] = elapsed;
    c->frames[i] = c->window_frames;
    c->window_start = now_ms;
    c->window_frames = 0;
    c->index = (i + 1) % FPS_SLOTS;
    elapsed = 0;
  }

  const uint32_t total_ms = c->ms_sum + elapsed;
  if (total_ms == 0) return 0;
  // frames * 1000 / ms keeps an exact rate exact (62.5 stays 62.5), where
  // frames / (ms / 1000.0) can land just below it and round down.
  const double frames = (double)c->frames_sum + (double)c->window_frames;
  return (uint32_t)(frames * 1000.0 / (double)total_ms + 0.5);
}
