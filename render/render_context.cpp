#include "render/render_context.h"

#include "services/cvar.h"

static const char *render_context_window_title(void) {
  CvarType type;
  char **title = (char **)cvar_get("game_metadata.gametitle", &type, NULL);
  return title && type == CVAR_TYPE_STRING && *title ? *title : "";
}

// The logical size shrunk, keeping its aspect, until it fits display 0.
static void render_context_fit_to_display(float *w, float *h) {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0) return;
  if ((float)bounds.w <= *w) {
    *h = SDL_truncf((float)bounds.w / (*w / *h));
    *w = (float)bounds.w;
  }
  if ((float)bounds.h <= *h) {
    *w = SDL_truncf((float)bounds.h / (*h / *w));
    *h = (float)bounds.h;
  }
}

static SDL_Renderer *render_context_create_renderer(SDL_Window *window) {
  SDL_Renderer *renderer = NULL;
  if (renderer_cvars()->vsync) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  return renderer;
}

RenderContext *render_context_new(uint32_t logical_w, uint32_t logical_h, uint32_t output_w, uint32_t output_h,
                                  float scale) {
  RenderContext *rc = (RenderContext *)SDL_calloc(1, sizeof(RenderContext));
  if (!rc) {
    SDL_OutOfMemory();
    return NULL;
  }
  rc->output_width = (int)output_w;
  rc->output_height = (int)output_h;
  rc->logical_width = (int)logical_w;
  rc->logical_height = (int)logical_h;
  rc->scene_queue = threadstreamqueue_allocate();
  rc->event_queue = threadstreamqueue_allocate();
  if (!rc->scene_queue || !rc->event_queue) {
    render_context_delete(rc);
    return NULL;
  }

  const Uint32 flags = renderer_cvars()->fullscreen ? (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN)
                                                    : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  float w = (float)logical_w, h = (float)logical_h;
  render_context_fit_to_display(&w, &h);
  SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, "3");
  rc->window = SDL_CreateWindow(render_context_window_title(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(0), (int)(w * scale), (int)(h * scale), flags);
  if (!rc->window) {
    render_context_delete(rc);
    return NULL;
  }
  rc->window_id = SDL_GetWindowID(rc->window);
  SDL_GetWindowSize(rc->window, &rc->device_width, &rc->device_height);

  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  rc->renderer = render_context_create_renderer(rc->window);
  if (!rc->renderer) {
    render_context_delete(rc);
    return NULL;
  }
  if (!renderer_cvars()->start_headless) SDL_ShowWindow(rc->window);
  SDL_SetRenderDrawColor(rc->renderer, 0, 0, 0, 255);
  SDL_RenderClear(rc->renderer);
  SDL_RenderPresent(rc->renderer);
  SDL_GetRendererOutputSize(rc->renderer, &rc->output_width, &rc->output_height);

  SDL_RenderSetLogicalSize(rc->renderer, rc->logical_width, rc->logical_height);
  SDL_SetRenderDrawBlendMode(rc->renderer, SDL_BLENDMODE_BLEND);
  SDL_AtomicSet(&rc->keyboard_focus, 1);
  SDL_AtomicSet(&rc->mouse_focus, 1);
  return rc;
}

void render_context_delete(RenderContext *rc) {
  if (!rc) return;
  if (rc->renderer) SDL_DestroyRenderer(rc->renderer);
  if (rc->window) SDL_DestroyWindow(rc->window);
  threadstream_free(rc->shown_scene);
  threadstreamqueue_free(rc->scene_queue);
  threadstreamqueue_free(rc->event_queue);
  SDL_free(rc->game_directory);
  SDL_free(rc);
}

int draw_init(RenderContext *rc, const char *game_directory) {
  if (!rc) return 1;
  SDL_free(rc->game_directory);
  rc->game_directory = game_directory ? SDL_strdup(game_directory) : NULL;
  rc->grid_set = 0;
  if (game_directory && !rc->game_directory) {
    SDL_OutOfMemory();
    return 0;
  }
  return 1;
}
