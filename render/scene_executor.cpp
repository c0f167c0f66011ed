#include "render/scene_executor.h"

#include "render/render_target.h"
#include "render/scene_batch.h"
#include "render/scene_commands.h"
#include "render/screenshot_canvas.h"
#include "render/texture_map.h"
#include "render/texture_storage.h"

SDL_BlendMode scene_executor_blend_mode(int32_t blendmode_enum) {
  switch (blendmode_enum) {
    case 0: return SDL_BLENDMODE_NONE;
    case 2: return SDL_BLENDMODE_ADD;
    case 3: return SDL_BLENDMODE_MOD;
    case 4: return SDL_BLENDMODE_MUL;
    default: return SDL_BLENDMODE_BLEND;
  }
}

uint8_t scene_channel(int32_t value) { return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value); }

int scene_trunc(float value) {
  if (value != value) return 0;
  if (value >= 2147483647.0f) return SDL_MAX_SINT32;
  if (value <= -2147483648.0f) return SDL_MIN_SINT32;
  return (int)value;
}

void scene_transform_point(const RenderContext *rc, float *x, float *y) {
  if (!rc->grid_set) {
    *x = *y = 0.0f;
    return;
  }
  *x = *x + (float)rc->grid_origin_x;
  *y = *y * (float)rc->grid_y_scale + (float)rc->target_origin_y;
}

void scene_transform_rect(const RenderContext *rc, SDL_FRect *rect) {
  if (!rc->grid_set) {
    *rect = SDL_FRect{0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  scene_transform_point(rc, &rect->x, &rect->y);
  rect->h *= (float)rc->grid_y_scale;
  if (rect->w < 0) {
    rect->x += rect->w;
    rect->w = -rect->w;
  }
  if (rect->h < 0) {
    rect->y += rect->h;
    rect->h = -rect->h;
  }
}

// One pass header as packed by the pass walk.
struct ScenePassHeader {
  int32_t r, g, b, a;
  const char *target;  // NULL: the screen
  int32_t width, height;
  uint32_t transient, clear;
};

static void scene_read_pass_header(threadstream *scene, ScenePassHeader *pass) {
  pass->r = (int32_t)threadstream_unpack_int(scene);
  pass->g = (int32_t)threadstream_unpack_int(scene);
  pass->b = (int32_t)threadstream_unpack_int(scene);
  pass->a = (int32_t)threadstream_unpack_int(scene);
  pass->target = threadstream_unpack_string(scene, NULL);
  pass->width = (int32_t)threadstream_unpack_int(scene);
  pass->height = (int32_t)threadstream_unpack_int(scene);
  pass->transient = threadstream_unpack_int(scene);
  pass->clear = threadstream_unpack_int(scene);
}

// The largest render target side on a renderer that reports no limit (the
// software one, which would otherwise allocate whatever a scene asks for),
// the same as the largest screenshot.
enum { SCENE_TARGET_MAX_SIDE = 16384 };

// Whether the renderer can hold a target of the pass's size.
static int scene_target_size_fits(RenderContext *rc, const ScenePassHeader *pass) {
  SDL_RendererInfo info;
  SDL_zero(info);
  SDL_GetRendererInfo(rc->renderer, &info);
  const int max_w = info.max_texture_width > 0 ? info.max_texture_width : SCENE_TARGET_MAX_SIDE;
  const int max_h = info.max_texture_height > 0 ? info.max_texture_height : SCENE_TARGET_MAX_SIDE;
  return pass->width >= 1 && pass->height >= 1 && pass->width <= max_w && pass->height <= max_h;
}

// The render target texture of a named pass: the texture-map entry's own when
// it is a target of exactly the pass's size, else a new one in its place.
// NULL when the entry or the texture cannot be had.
static SDL_Texture *scene_render_target(RenderContext *rc, const ScenePassHeader *pass) {
  texture_map_entry *entry = lookup_texture_no_fallback(rc, pass->target);
  if (!entry) return NULL;
  // A pass drawing over a target held as one colour draws over that colour.
  if (entry->fill_w == pass->width && entry->fill_h == pass->height) render_target_make_filled(rc, entry);
  render_target_drop_fill(entry);
  if (entry->texture) {
    int access = 0, w = 0, h = 0;
    if (SDL_QueryTexture(entry->texture, NULL, &access, &w, &h) == 0 && access == SDL_TEXTUREACCESS_TARGET &&
        w == pass->width && h == pass->height) {
      return entry->texture;
    }
    SDL_DestroyTexture(entry->texture);
    entry->texture = NULL;
  }
  if (!scene_target_size_fits(rc, pass)) return NULL;
  entry->texture = render_target_create(rc, pass->width, pass->height);
  return entry->texture;
}

// A pass into a target that has no texture yet and that does nothing but
// cover it with one colour: noted instead of drawn (render/render_target.h).
// 1 with the stream after the pass; 0 with the stream where it was.
static int scene_defer_target_fill(RenderContext *rc, threadstream *scene, const ScenePassHeader *pass,
                                   int origin_y) {
  texture_map_entry *entry = lookup_texture_no_fallback(rc, pass->target);
  if (!entry || entry->texture || !rc->grid_set || !scene_target_size_fits(rc, pass)) return 0;
  const uint64_t start = scene->read_pos;
  const int origin_before = rc->target_origin_y;
  rc->target_origin_y = origin_y;
  SDL_Color colour;
  const int fills = scene_pass_only_fills(rc, scene, pass->width, pass->height, &colour);
  rc->target_origin_y = origin_before;
  if (!fills) {
    scene->read_pos = start;
    scene->failed = 0;
    return 0;
  }
  render_target_defer_fill(entry, pass->width, pass->height, colour);
  return 1;
}

static SDL_Texture *scene_canvas(RenderContext *rc) {
  if (!rc->canvas) {
    // The driver fills a new canvas's storage, tens of milliseconds of
    // fresh memory on a software GL; measuring needs none of it.
    render_context_unlock(rc);
    screenshot_canvas_make(rc);
    render_context_lock(rc);
  }
  return rc->canvas;
}

// Where the passes of one passes command currently draw.
struct SceneTarget {
  SDL_Texture *texture;  // NULL: the screen
};

static void scene_switch_target(RenderContext *rc, SceneTarget *current, SDL_Texture *texture, int origin_y) {
  if (current->texture != texture) {
    SDL_SetRenderTarget(rc->renderer, texture);
    current->texture = texture;
  }
  rc->target_origin_y = origin_y;
}

// Executes the commands of one pass up to its command 9. 0 when the scene
// ends inside the pass (end of stream, or an id whose payload is unknown).
static int scene_run_pass_loop(RenderContext *rc, threadstream *scene, int draw, int output_text) {
  for (;;) {
    if (threadstream_eos(scene)) return 0;
    const uint32_t id = threadstream_unpack_int(scene);
    if (scene->failed) return 0;
    switch (id) {
      case SCENE_END_OF_PASS: return 1;
      case SCENE_SOLID: scene_solid(rc, scene, draw, 0); break;
      case SCENE_BORDER: scene_solid(rc, scene, draw, 1); break;
      case SCENE_LINE: scene_line(rc, scene, draw); break;
      case SCENE_SPRITE: scene_sprite(rc, scene, draw); break;
      case SCENE_TRIANGLE: scene_triangle(rc, scene, draw); break;
      case SCENE_LABEL: scene_label(rc, scene, draw, output_text); break;
      case SCENE_NOOP: break;
      case SCENE_GRID:
        // A grid change belongs between scenes, not inside a pass.
        threadstream_unpack_float(scene);
        threadstream_unpack_float(scene);
        threadstream_unpack_int(scene);
        break;
      default:
        // One-shot commands packed during the walk are read and dropped.
        if (!scene_one_shot(rc, scene, id, 0)) return 0;
        break;
    }
  }
}

// The same; consecutive primitives are batched and the last run is drawn
// when the pass ends, before the next pass may replace a texture it uses or
// switch the target.
static int scene_run_pass_commands(RenderContext *rc, threadstream *scene, int draw, int output_text) {
  const int completed = scene_run_pass_loop(rc, scene, draw, output_text);
  scene_batch_flush(rc->batch);
  return completed;
}

// Command 8: every render pass, the last one first into the screenshot canvas
// when screenshots are pending. 0 when the scene ended inside it.
static int scene_run_passes(RenderContext *rc, threadstream *scene, int skip) {
  const int32_t count = (int32_t)threadstream_unpack_int(scene);
  int screenshot = threadstream_unpack_int(scene) != 0;
  if (count < 1 || scene->failed) return !scene->failed;

  SceneTarget current = {NULL};
  const int screen_output_text =
      rc->output_width != rc->logical_width || rc->output_height != rc->logical_height;
  int completed = 1;
  for (int32_t i = 0; i < count;) {
    const uint64_t header_pos = scene->read_pos;
    ScenePassHeader pass;
    scene_read_pass_header(scene, &pass);
    if (scene->failed) {
      completed = 0;
      break;
    }

    const int canvas_pass = screenshot && i == count - 1 && scene_canvas(rc) != NULL;
    if (screenshot && i == count - 1 && !canvas_pass) screenshot = 0;
    SDL_Texture *texture = NULL;
    int have_target = 1;
    int origin_y = rc->grid_origin_y;
    if (!canvas_pass && pass.target && !(skip && pass.transient) &&
        scene_defer_target_fill(rc, scene, &pass, rc->grid_y_scale < 0 ? pass.height : origin_y)) {
      i++;
      continue;
    }
    if (canvas_pass) {
      texture = rc->canvas;
    } else if (pass.target) {
      texture = scene_render_target(rc, &pass);
      have_target = texture != NULL;
      if (rc->grid_y_scale < 0) origin_y = pass.height;
    }
    const int on_screen = have_target && texture == NULL;
    int skipped = !have_target;
    if (skip && !((screenshot || !on_screen) && !pass.transient)) skipped = 1;
    if (have_target) scene_switch_target(rc, &current, texture, origin_y);

    if (!skipped) {
      SDL_SetRenderDrawColor(rc->renderer, scene_channel(pass.r), scene_channel(pass.g), scene_channel(pass.b),
                             scene_channel(pass.a));
      if (on_screen) {
        rc->screen_not_drawn = 0;
        rc->clear_r = scene_channel(pass.r);
        rc->clear_g = scene_channel(pass.g);
        rc->clear_b = scene_channel(pass.b);
        SDL_RenderClear(rc->renderer);
      } else if (pass.clear) {
        SDL_RenderClear(rc->renderer);
      }
    }

    // Before the game's first grid command every position collapses to the
    // origin; drawing nothing keeps renderers that widen empty shapes to a
    // pixel from leaving a dot there.
    const int draw = !skipped && rc->grid_set;
    if (!scene_run_pass_commands(rc, scene, draw, on_screen && screen_output_text)) {
      completed = 0;
      break;
    }
    if (canvas_pass) {
      // The main outputs went into the canvas; now the same pass onto its own target.
      screenshot = 0;
      scene->read_pos = header_pos;
      continue;
    }
    i++;
  }

  scene_switch_target(rc, &current, NULL, rc->grid_origin_y);
  return completed;
}

void renderstream_execute(RenderContext *rc, threadstream *scene, int skip, int rerun) {
  if (!rc || !scene) return;
  threadstream_unpack_bytes(scene, THREADSTREAM_SCENE_HEADER_SIZE);
  while (!threadstream_eos(scene)) {
    const uint32_t id = threadstream_unpack_int(scene);
    if (scene->failed) break;
    switch (id) {
      case SCENE_NOOP:
      case SCENE_END_OF_PASS:
        break;
      case SCENE_GRID: {
        const float x = threadstream_unpack_float(scene);
        const float y = threadstream_unpack_float(scene);
        const int32_t y_scale = (int32_t)threadstream_unpack_int(scene);
        if (scene->failed) return;
        rc->grid_origin_x = scene_trunc(x);
        rc->grid_origin_y = scene_trunc(y);
        rc->grid_y_scale = y_scale;
        rc->grid_set = 1;
        rc->target_origin_y = rc->grid_origin_y;
        break;
      }
      case SCENE_PASSES:
        if (!scene_run_passes(rc, scene, skip)) return;
        break;
      // Drawing commands packed outside the pass walk have no pass to draw in.
      case SCENE_SOLID: scene_solid(rc, scene, 0, 0); break;
      case SCENE_BORDER: scene_solid(rc, scene, 0, 1); break;
      case SCENE_LINE: scene_line(rc, scene, 0); break;
      case SCENE_SPRITE: scene_sprite(rc, scene, 0); break;
      case SCENE_TRIANGLE: scene_triangle(rc, scene, 0); break;
      case SCENE_LABEL: scene_label(rc, scene, 0, 0); break;
      default:
        if (!scene_one_shot(rc, scene, id, !rerun)) return;
        break;
    }
  }
}
