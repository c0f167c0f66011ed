// Commands that act once, when their scene is first executed: screenshots,
// texture unloading, cursors, fullscreen, pixel-array uploads and URLs.
#include "render/cursor_map.h"
#include "render/image.h"
#include "render/render_target.h"
#include "render/scene_commands.h"
#include "render/screenshot_canvas.h"
#include "render/screenshot_writer.h"
#include "render/texture_bounds.h"
#include "render/texture_map.h"
#include "render/texture_storage.h"

// The largest screenshot side in pixels; a rectangle beyond it is refused
// before anything is allocated.
enum { SCENE_SCREENSHOT_MAX_SIDE = 16384 };

struct SceneScreenshot {
  const char *path;
  SDL_FRect rect;
  ScreenshotKey key;
};

// Reads the rectangle from the screenshot canvas and hands the pixels to the
// screenshot writer, which keys, encodes and writes them off this thread.
// Nothing is written when any step fails.
static void scene_screenshot(RenderContext *rc, SceneScreenshot shot) {
  if (!rc->canvas || !shot.path || !*shot.path || !rc->game_directory) return;
  scene_transform_rect(rc, &shot.rect);
  const int x = scene_trunc(shot.rect.x), y = scene_trunc(shot.rect.y);
  const int w = scene_trunc(shot.rect.w), h = scene_trunc(shot.rect.h);
  if (w < 1 || h < 1 || w > SCENE_SCREENSHOT_MAX_SIDE || h > SCENE_SCREENSHOT_MAX_SIDE) return;

  uint8_t *pixels = screenshot_writer_buffer(w, h);
  if (!pixels) return;
  // Cut to the canvas here, in 64 bits: SDL's own cut adds y + h in int,
  // and a rectangle near the int limit made it read past the buffer.
  int cw = 0, ch = 0;
  SDL_QueryTexture(rc->canvas, NULL, NULL, &cw, &ch);
  const int64_t x0 = SDL_max((int64_t)x, 0), y0 = SDL_max((int64_t)y, 0);
  const int64_t x1 = SDL_min((int64_t)x + w, (int64_t)cw), y1 = SDL_min((int64_t)y + h, (int64_t)ch);
  // Whatever part of the rectangle lies outside the canvas is transparent black.
  if (x0 != x || y0 != y || x1 != (int64_t)x + w || y1 != (int64_t)y + h) {
    SDL_memset(pixels, 0, (size_t)((uint64_t)w * (uint64_t)h * 4u));
  }
  // Reading back waits for the GPU to finish the frame so far, and handing
  // the picture over may wait for the janitor. Measuring touches neither the
  // renderer, the canvas nor the writer, so the simulation thread may measure
  // text meanwhile instead of waiting behind the picture.
  render_context_unlock(rc);
  int read = 1, bgra = 0;
  if (x0 < x1 && y0 < y1) {
    const SDL_Rect rect = {(int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0)};
    uint8_t *first = pixels + ((size_t)(y0 - y) * (size_t)w + (size_t)(x0 - x)) * 4;
    read = screenshot_canvas_read(rc, &rect, first, w * 4, &bgra);
  }
  if (read) {
    screenshot_writer_submit(rc->game_directory, shot.path, pixels, w, h, &shot.key, bgra);
  } else {
    SDL_free(pixels);
  }
  render_context_lock(rc);
}

// A texture of exactly width x height under name, filled with the pixels.
static void scene_pixel_array(RenderContext *rc, const char *name, uint32_t width, uint32_t height,
                              const void *pixels, uint32_t length) {
  if (!name || !*name || !pixels || width < 1 || height < 1) return;
  if ((uint64_t)width * (uint64_t)height * 4u != (uint64_t)length) return;
  texture_map_entry *entry = lookup_texture_no_fallback(rc, name);
  if (!entry) return;
  render_target_drop_fill(entry);
  if (entry->texture) {
    int w = 0, h = 0;
    if (SDL_QueryTexture(entry->texture, NULL, NULL, &w, &h) != 0) return;
    if ((uint32_t)w != width || (uint32_t)h != height) {
      SDL_DestroyTexture(entry->texture);
      entry->texture = NULL;
    }
  }
  if (entry->texture) {
    SDL_UpdateTexture(entry->texture, NULL, pixels, (int)(width * 4));
    texture_bounds_measure(entry->texture, (const uint8_t *)pixels, (int)width, (int)height);
  } else {
    entry->texture = texture_storage_create(rc->renderer, (const uint8_t *)pixels, (int)width, (int)height);
  }
}

static void scene_unload_sprite(RenderContext *rc, const char *path) {
  if (!path || !*path) return;
  texture_map_entry *entry = lookup_texture_no_fallback(rc, path);
  if (!entry) return;
  render_target_drop_fill(entry);
  if (!entry->texture) return;
  SDL_DestroyTexture(entry->texture);
  entry->texture = NULL;
}

static void scene_system_cursor(RenderContext *rc, const char *name) {
  if (!name) return;
  static const struct {
    const char *name;
    SDL_SystemCursor id;
  } cursors[] = {{"arrow", SDL_SYSTEM_CURSOR_ARROW},
                 {"ibeam", SDL_SYSTEM_CURSOR_IBEAM},
                 {"wait", SDL_SYSTEM_CURSOR_WAIT},
                 {"hand", SDL_SYSTEM_CURSOR_HAND}};
  for (const auto &cursor : cursors) {
    if (SDL_strcmp(name, cursor.name) == 0) {
      SDL_SetCursor(lookup_system_cursor(rc, (int)cursor.id));
      return;
    }
  }
}

int scene_one_shot(RenderContext *rc, threadstream *scene, uint32_t id, int act) {
  switch (id) {
    case SCENE_SCREENSHOT: {
      SceneScreenshot shot;
      shot.path = threadstream_unpack_string(scene, NULL);
      shot.rect.x = threadstream_unpack_float(scene);
      shot.rect.y = threadstream_unpack_float(scene);
      shot.rect.w = threadstream_unpack_float(scene);
      shot.rect.h = threadstream_unpack_float(scene);
      shot.key.tolerance = (int32_t)threadstream_unpack_int(scene);
      shot.key.r = (int32_t)threadstream_unpack_int(scene);
      shot.key.g = (int32_t)threadstream_unpack_int(scene);
      shot.key.b = (int32_t)threadstream_unpack_int(scene);
      shot.key.a = (int32_t)threadstream_unpack_int(scene);
      if (act && !scene->failed) scene_screenshot(rc, shot);
      return 1;
    }
    case SCENE_UNLOAD_SPRITE: {
      const char *path = threadstream_unpack_string(scene, NULL);
      if (act && !scene->failed) scene_unload_sprite(rc, path);
      return 1;
    }
    case SCENE_CURSOR_VISIBILITY: {
      const uint32_t shown = threadstream_unpack_int(scene);
      if (act && !scene->failed) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
      return 1;
    }
    case SCENE_FULLSCREEN: {
      const uint32_t enabled = threadstream_unpack_int(scene);
      if (act && !scene->failed && rc->window) {
        SDL_SetWindowFullscreen(rc->window, enabled ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      }
      return 1;
    }
    case SCENE_PIXEL_ARRAY: {
      const char *name = threadstream_unpack_string(scene, NULL);
      const uint32_t width = threadstream_unpack_int(scene);
      const uint32_t height = threadstream_unpack_int(scene);
      uint32_t length = 0;
      const char *pixels = threadstream_unpack_buffer(scene, &length);
      if (act && !scene->failed) scene_pixel_array(rc, name, width, height, pixels, length);
      return 1;
    }
    case SCENE_OPEN_URL: {
      const char *url = threadstream_unpack_string(scene, NULL);
      if (act && !scene->failed && url && *url) SDL_OpenURL(url);
      return 1;
    }
    case SCENE_IMAGE_CURSOR: {
      const char *path = threadstream_unpack_string(scene, NULL);
      const int32_t hot_x = (int32_t)threadstream_unpack_int(scene);
      const int32_t hot_y = (int32_t)threadstream_unpack_int(scene);
      if (act && !scene->failed) SDL_SetCursor(lookup_cursor(rc, path, hot_x, hot_y));
      return 1;
    }
    case SCENE_SYSTEM_CURSOR: {
      const char *name = threadstream_unpack_string(scene, NULL);
      if (act && !scene->failed) scene_system_cursor(rc, name);
      return 1;
    }
    default:
      return 0;
  }
}
