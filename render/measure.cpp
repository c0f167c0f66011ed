#include "render/measure.h"

#include "render/font_atlas.h"
#include "render/font_map.h"
#include "render/render_context.h"
#include "render/sprite_size.h"
#include "render/texture_map.h"

int measure_pixel_size(int64_t size_enum) {
  const int64_t px = size_enum * 2 + 22;  // size_enum is far inside 64 bits: it came from an int or a Ruby Integer
  return px > INT32_MAX ? INT32_MAX : px < INT32_MIN ? INT32_MIN : (int)px;
}

int measure_string(RenderContext *rc, const char *text, int64_t size_enum, const char *font, float *width,
                   float *height) {
  *width = *height = 0.0f;
  if (!rc) return 0;
  render_context_lock(rc);
  fontatlas *atlas = lookup_font(rc, font);
  if (atlas) fontatlas_calcstringrect(atlas, text, measure_pixel_size(size_enum), width, height);
  render_context_unlock(rc);
  return atlas ? 1 : 0;
}

int measure_sprite(RenderContext *rc, const char *path, int *width, int *height) {
  *width = *height = 0;
  if (rc) {
    render_context_lock(rc);
    const texture_map_entry *entry = texture_map_find(rc->textures, path);
    SDL_Texture *texture = entry ? entry->texture : NULL;
    const int queried = texture ? SDL_QueryTexture(texture, NULL, NULL, width, height) == 0 : 1;
    // A target held as one colour has the size it will be made at.
    const int filled = !texture && entry && entry->fill_w > 0;
    if (filled) *width = entry->fill_w, *height = entry->fill_h;
    render_context_unlock(rc);
    if (texture || filled) return queried;
  }
  // Not loaded yet: the size the main thread's load will give it, the
  // fallback texture's for an image that does not decode.
  sprite_size_of_file(path, width, height);
  return 1;
}
