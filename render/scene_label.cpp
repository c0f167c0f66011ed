// Labels: text drawn glyph by glyph from the font atlas's page textures.
#include "render/font_atlas.h"
#include "render/font_map.h"
#include "render/scene_batch.h"
#include "render/scene_commands.h"
#include "render/scene_executor.h"
#include "services/text.h"

enum {
  SCENE_LABEL_BATCH = 64,            // code points rasterized per batch
  SCENE_LABEL_MAX_PIXELS = 0xFFFF,   // the glyph cache keys sizes by 16 bits
  SCENE_LABEL_DEFAULT_PIXELS = 22,   // size_enum 0
};

// Rasterizes the glyphs of text not yet cached at px, a batch at a time, so
// that the atlas can sort each batch by size and pack it densely. Glyphs
// already batched for drawing are drawn first, before their page changes.
static void scene_label_cache(RenderContext *rc, fontatlas *atlas, const char *text, int px) {
  uint32_t missing[SCENE_LABEL_BATCH];
  int count = 0;
  for (const char *p = text;;) {
    const uint32_t cp = utf8codepoint(&p);
    if (cp == 0) break;
    if (fontatlas_findglyph(atlas, cp, px)) continue;
    int listed = 0;
    for (int i = 0; i < count && !listed; i++) listed = missing[i] == cp;
    if (listed) continue;
    missing[count++] = cp;
    if (count == SCENE_LABEL_BATCH) {
      scene_batch_flush(rc->batch);
      fontatlas_cacheglyphs(atlas, px, missing, count);
      count = 0;
    }
  }
  if (count > 0) {
    scene_batch_flush(rc->batch);
    fontatlas_cacheglyphs(atlas, px, missing, count);
  }
}

// The advance of every glyph the text has, with kerning between neighbours.
static float scene_label_width(fontatlas *atlas, const char *text, int px, float scale) {
  float width = 0.0f;
  const char *p = text;
  uint32_t cp = utf8codepoint(&p);
  while (cp != 0) {
    const uint32_t next = utf8codepoint(&p);
    const fontatlas_glyph *glyph = fontatlas_getglyph(atlas, cp, px);
    if (glyph) width += glyph->advance + fontatlas_get_kerningadvance(atlas, cp, next, scale);
    cp = next;
  }
  return width;
}

struct SceneLabel {
  float x, y;
  const char *text;
  const char *font;
  float size_enum;
  int32_t alignment, r, g, b, a, vertical_alignment, blend;
};

static void scene_label_draw(RenderContext *rc, const SceneLabel &label, int output_text) {
  fontatlas *atlas = lookup_font(rc, label.font);
  if (!atlas || !label.text) return;
  // Added in 64 bits: a size_enum near the int range would overflow.
  const int64_t size = (int64_t)scene_trunc(2.0f * label.size_enum) + SCENE_LABEL_DEFAULT_PIXELS;
  if (size < 1 || size > SCENE_LABEL_MAX_PIXELS) return;
  int px = (int)size;
  const float scale = fontatlas_get_scale(atlas, px);

  float x = label.x, y = label.y;
  scene_transform_point(rc, &x, &y);
  if (label.alignment != 0) {
    scene_label_cache(rc, atlas, label.text, px);
    const float width = scene_label_width(atlas, label.text, px, scale);
    if (label.alignment == 1) x -= width / 2.0f;
    if (label.alignment == 2) x -= width;
  }
  y += (float)scene_trunc(fontatlas_get_ascent(atlas, scale));

  // Text at the window's own resolution: glyphs rasterized at the output
  // size stay sharp where the logical size is scaled up.
  if (output_text) {
    // What is batched so far belongs to the logical size.
    scene_batch_flush(rc->batch);
    float sx = 1.0f, sy = 1.0f;
    SDL_Rect viewport;
    SDL_RenderGetScale(rc->renderer, &sx, &sy);
    SDL_RenderGetViewport(rc->renderer, &viewport);
    px = scene_trunc(sy * (float)px);
    x = (x + (float)viewport.x) * sx;
    y = (y + (float)viewport.y) * sy;
    SDL_RenderSetLogicalSize(rc->renderer, 0, 0);
    const SDL_Rect clip = {scene_trunc((float)viewport.x * sx), scene_trunc((float)viewport.y * sy),
                           scene_trunc((float)viewport.w * sx), scene_trunc((float)viewport.h * sy)};
    SDL_RenderSetClipRect(rc->renderer, &clip);
  }

  if (px >= 1 && px <= SCENE_LABEL_MAX_PIXELS) {
    float line_height = 0.0f;
    fontatlas_calcstringrect(atlas, "W", px, NULL, &line_height);
    const int h = scene_trunc(line_height);
    const float offset = label.vertical_alignment == 0 ? (float)-h : label.vertical_alignment == 1 ? (float)-(h / 2) : 0.0f;

    scene_label_cache(rc, atlas, label.text, px);
    const SDL_BlendMode blend = scene_executor_blend_mode(label.blend);
    const SDL_Color color = {scene_channel(label.r), scene_channel(label.g), scene_channel(label.b),
                             scene_channel(label.a)};
    SDL_Texture *page = NULL;
    int page_w = 0, page_h = 0;
    const char *p = label.text;
    uint32_t cp = utf8codepoint(&p);
    while (cp != 0) {
      const uint32_t next = utf8codepoint(&p);
      const fontatlas_glyph *glyph = fontatlas_getglyph(atlas, cp, px);
      if (glyph) {
        if (glyph->texture) {
          const SDL_FRect dst = {x + glyph->xoff, y + glyph->yoff + offset, (float)glyph->width, (float)glyph->height};
          const SDL_Rect src = {(int)glyph->x, (int)glyph->y, (int)glyph->width, (int)glyph->height};
          if (rc->batch) {
            if (glyph->texture != page) {
              page = glyph->texture;
              if (SDL_QueryTexture(page, NULL, NULL, &page_w, &page_h) != 0) page_w = page_h = 0;
            }
            scene_batch_copy(rc->batch, page, page_w, page_h, blend, &src, &dst, 0.0, NULL, SDL_FLIP_NONE, color);
          } else {
            SDL_SetTextureColorMod(glyph->texture, scene_channel(label.r), scene_channel(label.g), scene_channel(label.b));
            SDL_SetTextureAlphaMod(glyph->texture, scene_channel(label.a));
            SDL_SetTextureBlendMode(glyph->texture, blend);
            SDL_RenderCopyF(rc->renderer, glyph->texture, &src, &dst);
          }
        }
        x += glyph->advance + fontatlas_get_kerningadvance(atlas, cp, next, scale);
      }
      cp = next;
    }
  }

  if (output_text) {
    scene_batch_flush(rc->batch);
    SDL_RenderSetClipRect(rc->renderer, NULL);
    SDL_RenderSetLogicalSize(rc->renderer, rc->logical_width, rc->logical_height);
  }
}

void scene_label(RenderContext *rc, threadstream *scene, int draw, int output_text) {
  SceneLabel label;
  label.x = threadstream_unpack_float(scene);
  label.y = threadstream_unpack_float(scene);
  threadstream_unpack_int(scene);  // z
  label.text = threadstream_unpack_string(scene, NULL);
  label.font = threadstream_unpack_string(scene, NULL);
  label.size_enum = threadstream_unpack_float(scene);
  label.alignment = (int32_t)threadstream_unpack_int(scene);
  label.r = (int32_t)threadstream_unpack_int(scene);
  label.g = (int32_t)threadstream_unpack_int(scene);
  label.b = (int32_t)threadstream_unpack_int(scene);
  label.a = (int32_t)threadstream_unpack_int(scene);
  label.vertical_alignment = (int32_t)threadstream_unpack_int(scene);
  label.blend = (int32_t)threadstream_unpack_int(scene);
  if (!draw || scene->failed) return;
  scene_label_draw(rc, label, output_text);
}
