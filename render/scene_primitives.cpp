// Solids, borders, lines, sprites and triangles.
#include "render/image.h"
#include "render/scene_batch.h"
#include "render/scene_commands.h"
#include "render/scene_executor.h"
#include "render/texture_map.h"

#include <cmath>
#include <initializer_list>

// How far out a turned sprite or a triangle may reach, and where rectangles
// are cut (see scene_sprite, scene_triangle and scene_solid).
static const float SCENE_TURN_REACH = 1048576.0f;

static int32_t scene_read_i32(threadstream *scene) { return (int32_t)threadstream_unpack_int(scene); }

struct SceneColor {
  int32_t r, g, b, a;
};

static SceneColor scene_read_color(threadstream *scene) {
  SceneColor c;
  c.r = scene_read_i32(scene);
  c.g = scene_read_i32(scene);
  c.b = scene_read_i32(scene);
  c.a = scene_read_i32(scene);
  return c;
}

static SDL_Color scene_sdl_color(const SceneColor &c) {
  return SDL_Color{scene_channel(c.r), scene_channel(c.g), scene_channel(c.b), scene_channel(c.a)};
}

static void scene_set_draw_color(RenderContext *rc, const SceneColor &c, int32_t blendmode_enum) {
  SDL_SetRenderDrawColor(rc->renderer, scene_channel(c.r), scene_channel(c.g), scene_channel(c.b),
                         scene_channel(c.a));
  SDL_SetRenderDrawBlendMode(rc->renderer, scene_executor_blend_mode(blendmode_enum));
}

// Cuts rect to SCENE_TURN_REACH around the origin; 0 when it has no number in it.
static int scene_clamp_rect(SDL_FRect *rect) {
  for (float value : {rect->x, rect->y, rect->w, rect->h}) {
    if (!std::isfinite(value)) return 0;
  }
  const float x0 = SDL_clamp(rect->x, -SCENE_TURN_REACH, SCENE_TURN_REACH);
  const float y0 = SDL_clamp(rect->y, -SCENE_TURN_REACH, SCENE_TURN_REACH);
  const float x1 = SDL_clamp(rect->x + rect->w, -SCENE_TURN_REACH, SCENE_TURN_REACH);
  const float y1 = SDL_clamp(rect->y + rect->h, -SCENE_TURN_REACH, SCENE_TURN_REACH);
  *rect = SDL_FRect{x0, y0, x1 - x0, y1 - y0};
  return 1;
}

// The payload of a solid or border command.
struct SceneSolid {
  SDL_FRect rect;
  SceneColor color;
  int32_t blend;
};

static SceneSolid scene_read_solid(threadstream *scene) {
  SceneSolid solid;
  solid.rect.x = threadstream_unpack_float(scene);
  solid.rect.y = threadstream_unpack_float(scene);
  threadstream_unpack_int(scene);  // z
  solid.rect.w = threadstream_unpack_float(scene);
  solid.rect.h = threadstream_unpack_float(scene);
  solid.color = scene_read_color(scene);
  solid.blend = scene_read_i32(scene);
  return solid;
}

// A fill that covers a whole w x h render target and replaces what it covers
// (no blending, or blending an opaque colour) leaves the same pixels as a
// clear with its colour. Only on render targets: their viewport is the whole
// texture and they have no letterbox, which a clear of the screen would also
// paint.
static int scene_fill_replaces_target(const SDL_FRect *rect, const SceneColor &color, SDL_BlendMode mode, int w,
                                      int h) {
  if (mode != SDL_BLENDMODE_NONE && !(mode == SDL_BLENDMODE_BLEND && scene_channel(color.a) == 255)) return 0;
  return rect->x <= 0.0f && rect->y <= 0.0f && rect->x + rect->w >= (float)w && rect->y + rect->h >= (float)h;
}

// Such a fill drawn as a clear, which is a plain memory fill instead of a
// rasterized rectangle; on a software GL it is also one shader fewer to compile.
static int scene_fill_as_clear(RenderContext *rc, const SDL_FRect *rect, const SceneColor &color,
                               SDL_BlendMode mode) {
  SDL_Texture *target = SDL_GetRenderTarget(rc->renderer);
  int w = 0, h = 0;
  if (!target || SDL_QueryTexture(target, NULL, NULL, &w, &h) != 0 || SDL_RenderIsClipEnabled(rc->renderer)) return 0;
  if (!scene_fill_replaces_target(rect, color, mode, w, h)) return 0;
  if (rc->batch) scene_batch_flush(rc->batch);
  const SDL_Color c = scene_sdl_color(color);
  SDL_SetRenderDrawColor(rc->renderer, c.r, c.g, c.b, c.a);
  SDL_RenderClear(rc->renderer);
  return 1;
}

int scene_pass_only_fills(RenderContext *rc, threadstream *scene, int w, int h, SDL_Color *colour) {
  if (threadstream_unpack_int(scene) != SCENE_SOLID || scene->failed) return 0;
  SceneSolid solid = scene_read_solid(scene);
  if (threadstream_unpack_int(scene) != SCENE_END_OF_PASS || scene->failed) return 0;
  scene_transform_rect(rc, &solid.rect);
  if (!scene_clamp_rect(&solid.rect)) return 0;
  if (!scene_fill_replaces_target(&solid.rect, solid.color, scene_executor_blend_mode(solid.blend), w, h)) return 0;
  *colour = scene_sdl_color(solid.color);
  return 1;
}

void scene_solid(RenderContext *rc, threadstream *scene, int draw, int border) {
  SceneSolid solid = scene_read_solid(scene);
  if (!draw || scene->failed) return;

  SDL_FRect rect = solid.rect;
  const SceneColor color = solid.color;
  const int32_t blend = solid.blend;
  scene_transform_rect(rc, &rect);
  // The software renderer works out rectangle edges in int and crashes when
  // they overflow: a rectangle is cut to a million pixels around the origin,
  // far beyond any target, which leaves what any target shows of it as it was.
  if (!scene_clamp_rect(&rect)) return;
  const SDL_BlendMode mode = scene_executor_blend_mode(blend);
  if (!border && scene_fill_as_clear(rc, &rect, color, mode)) return;
  if (rc->batch) {
    if (!border) {
      scene_batch_fill(rc->batch, mode, &rect, scene_sdl_color(color));
      return;
    }
    // The outline SDL_RenderDrawRectF draws: through the centres of the edge pixels.
    const float right = rect.x + rect.w - 1, bottom = rect.y + rect.h - 1;
    const SDL_FPoint outline[5] = {{rect.x, rect.y}, {right, rect.y}, {right, bottom}, {rect.x, bottom}, {rect.x, rect.y}};
    if (scene_batch_lines(rc->batch, mode, outline, 5, scene_sdl_color(color))) return;
    scene_batch_flush(rc->batch);
  }
  scene_set_draw_color(rc, color, blend);
  if (border) {
    SDL_RenderDrawRectF(rc->renderer, &rect);
  } else {
    SDL_RenderFillRectF(rc->renderer, &rect);
  }
}

void scene_line(RenderContext *rc, threadstream *scene, int draw) {
  float x = threadstream_unpack_float(scene);
  float y = threadstream_unpack_float(scene);
  threadstream_unpack_int(scene);  // z
  float x2 = threadstream_unpack_float(scene);
  float y2 = threadstream_unpack_float(scene);
  const SceneColor color = scene_read_color(scene);
  const int32_t blend = scene_read_i32(scene);
  if (!draw || scene->failed) return;

  scene_transform_point(rc, &x, &y);
  scene_transform_point(rc, &x2, &y2);
  if (rc->batch) {
    const SDL_FPoint ends[2] = {{(float)scene_trunc(x), (float)scene_trunc(y)}, {(float)scene_trunc(x2), (float)scene_trunc(y2)}};
    if (scene_batch_lines(rc->batch, scene_executor_blend_mode(blend), ends, 2, scene_sdl_color(color))) return;
    scene_batch_flush(rc->batch);
  }
  scene_set_draw_color(rc, color, blend);
  SDL_RenderDrawLine(rc->renderer, scene_trunc(x), scene_trunc(y), scene_trunc(x2), scene_trunc(y2));
}

// A texture's size; 0 when it cannot be queried or is empty.
static int scene_texture_size(SDL_Texture *texture, int *w, int *h) {
  *w = *h = 0;
  if (!texture || SDL_QueryTexture(texture, NULL, NULL, w, h) != 0) return 0;
  return *w > 0 && *h > 0;
}

// A sprite's payload after its path, in the order packed: read in one piece,
// since the executor reads tens of thousands of them per second.
struct SceneSpriteFields {
  float x, y;
  uint32_t z;
  float w, h;
  uint32_t angle_x, angle_y;
  float angle;
  int32_t r, g, b, a;
  float tile_x, tile_y, tile_w, tile_h;
  float source_x, source_y, source_w, source_h;
  uint32_t flip_horizontally, flip_vertically;
  float anchor_x, anchor_y;
  int32_t blend;
};
static_assert(sizeof(SceneSpriteFields) == 25 * 4, "a sprite's fields are 25 words");

// The software renderer turns a sprite into a new surface as large as the
// turned sprite's bounding box, wherever the sprite lies: a 64 x 32800 sprite
// turned by 33 degrees made it allocate 2 GB. There, a turned sprite whose
// box holds more pixels than the largest image is not drawn.
static int scene_turn_fits_software(RenderContext *rc, const SDL_FRect &dst, float angle) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(rc->renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return 1;
  const double w = std::fabs((double)dst.w), h = std::fabs((double)dst.h);
  // Past a million degrees the sine SDL works out from the angle it is
  // given depends on the last bits of its arithmetic: such a turn is held to
  // the largest box any turn makes, the square on the diagonal.
  if (std::fabs((double)angle) > 1e6) return w * w + h * h <= (double)IMAGE_MAX_PIXELS;
  const double radians = (double)angle * M_PI / 180.0;
  const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
  return (w * c + h * s) * (w * s + h * c) <= (double)IMAGE_MAX_PIXELS;
}

void scene_sprite(RenderContext *rc, threadstream *scene, int draw) {
  const char *path = threadstream_unpack_string(scene, NULL);
  const void *payload = threadstream_unpack_bytes(scene, sizeof(SceneSpriteFields));
  if (!draw || !payload || scene->failed) return;
  SceneSpriteFields f;
  SDL_memcpy(&f, payload, sizeof f);
  SDL_FRect dst = {f.x, f.y, f.w, f.h};
  const float angle = f.angle;
  const SceneColor color = {f.r, f.g, f.b, f.a};
  const float tile_x = f.tile_x, tile_y = f.tile_y, tile_w = f.tile_w, tile_h = f.tile_h;
  const float source_x = f.source_x, source_y = f.source_y, source_w = f.source_w, source_h = f.source_h;
  const uint32_t flip_horizontally = f.flip_horizontally, flip_vertically = f.flip_vertically;
  const float anchor_x = f.anchor_x, anchor_y = f.anchor_y;
  const int32_t blend = f.blend;

  scene_transform_rect(rc, &dst);
  SDL_Texture *texture = lookup_texture(rc, path);
  int tw, th;
  if (!scene_texture_size(texture, &tw, &th)) return;

  // Source rectangles count from the image's bottom-left corner, tiles from its top-left.
  float sx, sy, sw, sh;
  if (tile_x == 0.0f && tile_y == 0.0f && tile_w == -1.0f && tile_h == -1.0f) {
    sx = source_x;
    sw = source_w < 0 ? (float)tw : source_w;
    sh = source_h < 0 ? (float)th : source_h;
    sy = (float)th - source_y - sh;
  } else {
    sx = tile_x;
    sy = tile_y;
    sw = tile_w;
    sh = tile_h;
  }
  if (sw < 0) sw = (float)tw;
  if (sh < 0) sh = (float)th;
  if (sx >= (float)tw || sy >= (float)th || sw == 0.0f || sh == 0.0f || dst.w == 0.0f || dst.h == 0.0f) return;

  const SDL_Rect src = {scene_trunc(sx), scene_trunc(sy), scene_trunc(sw), scene_trunc(sh)};
  const SDL_FPoint center = {anchor_x * dst.w, (1.0f - anchor_y) * dst.h};
  int flip = SDL_FLIP_NONE;
  if (flip_horizontally) flip |= SDL_FLIP_HORIZONTAL;
  if (flip_vertically) flip |= SDL_FLIP_VERTICAL;
  // A place, size, anchor or angle that is no number (a game's 0 / 0) or
  // infinite puts the sprite nowhere: it is not drawn, as the GPU renderers
  // draw nothing for it, where the software renderer would crash working out
  // its rotated bounds.
  for (float value : {dst.x, dst.y, dst.w, dst.h, center.x, center.y, angle}) {
    if (!std::isfinite(value)) return;
  }
  // Turned or flipped, a sprite goes through the renderer's rotation, which in
  // the software renderer works out the turned bounds in int and crashes when
  // they overflow; a sprite or turning centre that far out (a million pixels)
  // lies outside any target and is not drawn.
  // The same test SDL makes: a huge angle that is a whole number of turns
  // as a float is still turned there.
  if (flip != SDL_FLIP_NONE || !scene_batch_whole_turns(360.0 - (double)angle)) {
    for (float value : {dst.x, dst.y, dst.w, dst.h, center.x, center.y}) {
      if (std::fabs(value) > SCENE_TURN_REACH) return;
    }
    if (!scene_turn_fits_software(rc, dst, angle)) return;
  } else if (!scene_turn_fits_software(rc, dst, 0.0f)) {
    // Unturned too, the software renderer stretches a sprite through a
    // surface the size of its whole destination (4 GB for one 33 million
    // pixels wide).
    return;
  }
  if (rc->batch) {
    scene_batch_copy(rc->batch, texture, tw, th, scene_executor_blend_mode(blend), &src, &dst, 360.0 - (double)angle,
                     &center, (SDL_RendererFlip)flip, scene_sdl_color(color));
    return;
  }
  SDL_SetTextureColorMod(texture, scene_channel(color.r), scene_channel(color.g), scene_channel(color.b));
  SDL_SetTextureAlphaMod(texture, scene_channel(color.a));
  SDL_SetTextureBlendMode(texture, scene_executor_blend_mode(blend));
  SDL_RenderCopyExF(rc->renderer, texture, &src, &dst, 360.0 - (double)angle, &center, (SDL_RendererFlip)flip);
}

void scene_triangle(RenderContext *rc, threadstream *scene, int draw) {
  SDL_Vertex vertices[3];
  for (SDL_Vertex &vertex : vertices) {
    vertex.position.x = threadstream_unpack_float(scene);
    vertex.position.y = threadstream_unpack_float(scene);
    threadstream_unpack_int(scene);  // z
  }
  const SceneColor color = scene_read_color(scene);
  const char *path = threadstream_unpack_string(scene, NULL);
  float source[6];
  for (float &value : source) value = threadstream_unpack_float(scene);
  const int32_t blend = scene_read_i32(scene);
  if (!draw || scene->failed) return;
  // Drawn on its own: a textured triangle takes the blend mode its texture last had.
  scene_batch_flush(rc->batch);

  SDL_Texture *texture = NULL;
  int tw = 0, th = 0;
  if (path) {
    texture = lookup_texture(rc, path);
    if (!scene_texture_size(texture, &tw, &th)) return;
  }
  const SDL_Color vertex_color = {scene_channel(color.r), scene_channel(color.g), scene_channel(color.b),
                                  scene_channel(color.a)};
  for (int i = 0; i < 3; i++) {
    SDL_Vertex &vertex = vertices[i];
    scene_transform_point(rc, &vertex.position.x, &vertex.position.y);
    vertex.color = vertex_color;
    // Source corners count from the image's bottom-left corner.
    if (texture) {
      vertex.tex_coord.x = source[2 * i] / (float)tw;
      vertex.tex_coord.y = 1.0f - source[2 * i + 1] / (float)th;
    } else {
      vertex.tex_coord.x = vertex.tex_coord.y = 0.0f;
    }
  }
  // A corner or texture coordinate that is no number, or out beyond the reach,
  // has the software renderer's triangle setup crash: such a triangle is not drawn.
  for (const SDL_Vertex &vertex : vertices) {
    for (float value : {vertex.position.x, vertex.position.y, vertex.tex_coord.x, vertex.tex_coord.y}) {
      if (!std::isfinite(value) || std::fabs(value) > SCENE_TURN_REACH) return;
    }
  }
  SDL_SetRenderDrawBlendMode(rc->renderer, scene_executor_blend_mode(blend));
  SDL_RenderGeometry(rc->renderer, texture, vertices, 3, NULL, 0);
}
