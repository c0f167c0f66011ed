#include "render/render_context.h"

#include "render/cursor_map.h"
#include "render/font_atlas.h"
#include "render/font_map.h"
#include "render/image.h"
#include "render/image_report.h"
#include "render/scene_batch.h"
#include "render/screenshot_writer.h"
#include "render/texture_map.h"
#include "services/cvar.h"

#include <physfs.h>

static const char *render_context_string_cvar(const char *name) {
  CvarType type;
  char **value = (char **)cvar_get(name, &type, NULL);
  return value && type == CVAR_TYPE_STRING && *value ? *value : "";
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

// The game's icon, when it names one that loads; the default icon otherwise.
// Most games keep the default name without the file: only a file that is
// there and does not load is told.
static void render_context_set_icon(SDL_Window *window) {
  const char *icon = render_context_string_cvar("game_metadata.icon");
  if (!*icon || !PHYSFS_exists(icon)) return;
  int w = 0, h = 0;
  uint8_t *pixels = image_report_load(icon, &w, &h);
  if (!pixels) return;
  SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
  if (surface) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
  free_image(pixels);
}

static SDL_Renderer *render_context_create_renderer(SDL_Window *window) {
  // SDL's OpenGL renderer otherwise compiles all fourteen of its shader
  // programs at start, eleven of them for video formats the engine never
  // makes. The fixed-function stage draws what the engine draws, at the same
  // speed on Mesa's software driver, which builds each program it needs on
  // first use: a start 9 MiB smaller and 30-80 ms sooner.
  SDL_SetHint(SDL_HINT_RENDER_OPENGL_SHADERS, "0");
  SDL_Renderer *renderer = NULL;
  if (renderer_cvars()->vsync) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  return renderer;
}

// The default font is read and checked on a thread of its own while the
// window and the renderer are made, which keep the main thread far longer.
// One context is made at a time, on the main thread.
struct DefaultFontLoad {
  SDL_Thread *thread;  // NULL: not started, joined, or the thread could not be had
  fontatlas *atlas;
  char error[512];  // SDL's error is per thread: the reader's, when atlas is NULL
};
static DefaultFontLoad default_font_load;

static int render_context_read_default_font(void *data) {
  DefaultFontLoad *load = (DefaultFontLoad *)data;
  load->atlas = fontatlas_open(FONT_MAP_DEFAULT_FONT);
  if (!load->atlas) SDL_strlcpy(load->error, SDL_GetError(), sizeof(load->error));
  return 0;
}

static void render_context_start_default_font(void) {
  default_font_load = DefaultFontLoad{};
  default_font_load.thread = SDL_CreateThread(render_context_read_default_font, "font", &default_font_load);
}

// The default font, attached to renderer; read here when no thread did.
// NULL with SDL's error set.
static fontatlas *render_context_join_default_font(SDL_Renderer *renderer) {
  if (!default_font_load.thread) return fontatlas_new(renderer, FONT_MAP_DEFAULT_FONT);
  SDL_WaitThread(default_font_load.thread, NULL);
  default_font_load.thread = NULL;
  if (!default_font_load.atlas) {
    SDL_SetError("%s", default_font_load.error);
    return NULL;
  }
  fontatlas_attach(default_font_load.atlas, renderer);
  return default_font_load.atlas;
}

// Keeps SDL's error text across the clean-up that follows a failure.
static RenderContext *render_context_fail(RenderContext *rc) {
  char reason[512];
  SDL_strlcpy(reason, SDL_GetError(), sizeof(reason));
  if (default_font_load.thread) {
    SDL_WaitThread(default_font_load.thread, NULL);
    default_font_load.thread = NULL;
    fontatlas_delete(default_font_load.atlas);
  }
  render_context_delete(rc);
  SDL_SetError("%s", reason);
  return NULL;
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
  rc->measure_lock = SDL_CreateMutex();
  if (!rc->scene_queue || !rc->event_queue || !rc->measure_lock || !screenshot_writer_init()) {
    return render_context_fail(rc);
  }
  render_context_start_default_font();

  const Uint32 flags = renderer_cvars()->fullscreen ? (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN)
                                                    : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  float w = (float)logical_w, h = (float)logical_h;
  render_context_fit_to_display(&w, &h);
  SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, "3");
  // The 2D renderer needs neither, and Mesa's software driver uses its span
  // rasterizer only on a framebuffer without them.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  rc->window = SDL_CreateWindow(render_context_string_cvar("game_metadata.gametitle"),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                (int)(w * scale), (int)(h * scale), flags);
  if (!rc->window) return render_context_fail(rc);
  rc->window_id = SDL_GetWindowID(rc->window);
  SDL_GetWindowSize(rc->window, &rc->device_width, &rc->device_height);
  render_context_set_icon(rc->window);

  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  rc->renderer = render_context_create_renderer(rc->window);
  if (!rc->renderer) return render_context_fail(rc);
  if (!renderer_cvars()->start_headless) SDL_ShowWindow(rc->window);
  SDL_SetRenderDrawColor(rc->renderer, 0, 0, 0, 255);
  SDL_RenderClear(rc->renderer);
  SDL_RenderPresent(rc->renderer);
  SDL_GetRendererOutputSize(rc->renderer, &rc->output_width, &rc->output_height);
  rc->screen_target = SDL_GetRenderTarget(rc->renderer);
  // SDL's software renderer takes geometry apart into single copies again
  // (and fills such rectangles with the blend mode BLEND whatever was asked),
  // so it draws primitive by primitive. Without memory for a batch the
  // executor does the same.
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(rc->renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE)) {
    rc->batch = scene_batch_new(rc->renderer);
  }

  rc->fallback_texture = fallback_texture_new(rc->renderer);
  if (!rc->fallback_texture) return render_context_fail(rc);
  rc->fonts = font_map_allocate();
  if (!rc->fonts) return render_context_fail(rc);
  rc->default_font = render_context_join_default_font(rc->renderer);
  if (!rc->default_font) return render_context_fail(rc);

  SDL_RenderSetLogicalSize(rc->renderer, rc->logical_width, rc->logical_height);
  SDL_SetRenderDrawBlendMode(rc->renderer, SDL_BLENDMODE_BLEND);
  SDL_AtomicSet(&rc->keyboard_focus, 1);
  SDL_AtomicSet(&rc->mouse_focus, 1);
  return rc;
}

void render_context_delete(RenderContext *rc) {
  if (!rc) return;
  // Screenshots still being encoded finish first: they name the game directory.
  screenshot_writer_quit();
  // Fonts and textures first: they belong to the renderer.
  font_map_delete(rc->fonts);
  texture_map_delete(rc->textures);
  cursor_map_delete(rc->cursors);
  image_report_quit();  // a new context tells each image that fails to load again
  fontatlas_delete(rc->default_font);
  if (rc->fallback_texture) SDL_DestroyTexture(rc->fallback_texture);
  if (rc->canvas) SDL_DestroyTexture(rc->canvas);
  scene_batch_delete(rc->batch);
  if (rc->renderer) SDL_DestroyRenderer(rc->renderer);
  if (rc->window) SDL_DestroyWindow(rc->window);
  threadstream_free(rc->shown_scene);
  threadstreamqueue_free(rc->scene_queue);
  threadstreamqueue_free(rc->event_queue);
  if (rc->measure_lock) SDL_DestroyMutex(rc->measure_lock);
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

void render_context_lock(RenderContext *rc) {
  if (rc && rc->measure_lock) SDL_LockMutex(rc->measure_lock);
}

void render_context_unlock(RenderContext *rc) {
  if (rc && rc->measure_lock) SDL_UnlockMutex(rc->measure_lock);
}
