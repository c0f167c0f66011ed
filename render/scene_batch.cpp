#include "render/scene_batch.h"
#include "render/plain_copy.h"
#include "render/texture_bounds.h"
#include "render/texture_storage.h"

#include <climits>

enum {
  // 680 quads (4080 vertices as SDL sends them): Mesa's software driver
  // takes a draw of up to 4096 vertices whole, keeping its rectangles.
  SCENE_BATCH_VERTICES = 4 * 680,
  SCENE_BATCH_INDICES = 6 * 680,
  SCENE_BATCH_MAX_LINE_POINTS = 5,  // a border's closed outline
  // A white run this long or longer is drawn with the plain program. Runs of
  // 32 sprites between borders drew a frame about a fifth sooner with it;
  // runs of 24 or fewer were as often slower as faster, the extra draw and
  // the two program switches costing the driver what the rasterizer saved.
  SCENE_BATCH_PLAIN_QUADS = 32,
};

struct SceneBatch {
  SDL_Renderer *renderer;
  int rect_order[6];   // the renderer's split of a rectangle (corners clockwise from top-left) into triangles
  int upright_order[6];  // the same split with both triangles wound alike, for rectangles that are not turned
  int geometry_lines;  // lines are drawn as geometry, so they can join a batch
  int send_each;       // each flush is sent to the driver at once (OpenGL)
  PlainCopy *plain;    // white runs without SDL's colour multiply (OpenGL)
  SDL_Texture *texture;
  SDL_BlendMode blend;
  // What the current run draws onto, read at its first primitive (a run ends
  // before any change of target, logical size or viewport): whether logical
  // pixels are output pixels, the viewport's size in them, and whether the
  // run's texture is sampled nearest.
  int bounds_known;
  int one_to_one;
  float bound_w, bound_h;
  float scale_x, scale_y;
  int nearest;
  int vertex_count, index_count;
  uint64_t calls;
  uint64_t plain_runs;
  SDL_Vertex vertices[SCENE_BATCH_VERTICES];
  int indices[SCENE_BATCH_INDICES];
  float plain_xyuv[4 * SCENE_BATCH_INDICES];  // a white run's triangles as the plain program takes them
};

SceneBatch *scene_batch_new(SDL_Renderer *renderer) {
  SceneBatch *batch = (SceneBatch *)SDL_calloc(1, sizeof(SceneBatch));
  if (!batch) {
    SDL_OutOfMemory();
    return NULL;
  }
  batch->renderer = renderer;
  // SDL's OpenGL renderer cuts along the other diagonal; the same split keeps
  // interpolated texture coordinates equal to the last bit.
  // Mesa's software driver draws an upright rectangle given as two
  // triangles wound alike with its span rasterizer, several times faster
  // than as triangles; the wound-alike order keeps SDL's diagonal.
  static const int order_default[6] = {0, 1, 2, 0, 2, 3};
  static const int order_opengl[6] = {0, 1, 3, 1, 3, 2};
  static const int order_opengl_upright[6] = {0, 1, 3, 1, 2, 3};
  const int opengl = texture_storage_is_opengl(renderer);
  SDL_memcpy(batch->rect_order, opengl ? order_opengl : order_default, sizeof(batch->rect_order));
  SDL_memcpy(batch->upright_order, opengl ? order_opengl_upright : order_default, sizeof(batch->upright_order));
  batch->send_each = opengl;
  batch->plain = opengl ? plain_copy_new(renderer) : NULL;
  SDL_RendererInfo info;
  const char *line_method = SDL_GetHint(SDL_HINT_RENDER_LINE_METHOD);
  batch->geometry_lines = line_method && SDL_strcmp(line_method, "3") == 0 &&
                          SDL_GetRendererInfo(renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
  return batch;
}

void scene_batch_delete(SceneBatch *batch) {
  if (!batch) return;
  plain_copy_delete(batch->plain);
  SDL_free(batch);
}

static int scene_batch_white(const SceneBatch *batch) {
  for (int i = 0; i < batch->vertex_count; i++) {
    const SDL_Color c = batch->vertices[i].color;
    if ((c.r & c.g & c.b & c.a) != 255) return 0;
  }
  return 1;
}

// A long white run from a four-channel texture: SDL draws its first
// rectangle, which brings the GL state to what the run needs, and the plain
// program the rest, the same pixels without the colour multiply. 0 when the
// run is left to SDL whole.
static int scene_batch_draw_plain(SceneBatch *batch) {
  if (!batch->plain || !batch->texture || batch->index_count < 6 * SCENE_BATCH_PLAIN_QUADS) return 0;
  if (!scene_batch_white(batch) || !plain_copy_takes(batch->texture)) return 0;
  // Corners scaled as SDL scales them before sending them.
  float *out = batch->plain_xyuv;
  for (int i = 6; i < batch->index_count; i++) {
    const SDL_Vertex *v = &batch->vertices[batch->indices[i]];
    out[0] = v->position.x * batch->scale_x;
    out[1] = v->position.y * batch->scale_y;
    out[2] = v->tex_coord.x;
    out[3] = v->tex_coord.y;
    out += 4;
  }
  int first_vertices = 0;
  for (int i = 0; i < 6; i++) first_vertices = SDL_max(first_vertices, batch->indices[i] + 1);
  if (SDL_RenderGeometry(batch->renderer, batch->texture, batch->vertices, first_vertices, batch->indices, 6) != 0) {
    return 0;
  }
  SDL_RenderFlush(batch->renderer);
  batch->plain_runs++;
  if (!plain_copy_draw(batch->plain, batch->plain_xyuv, batch->index_count - 6)) {
    SDL_RenderGeometry(batch->renderer, batch->texture, batch->vertices, batch->vertex_count, batch->indices + 6,
                       batch->index_count - 6);
    SDL_RenderFlush(batch->renderer);
  }
  return 1;
}

void scene_batch_flush(SceneBatch *batch) {
  if (!batch) return;
  batch->bounds_known = 0;
  if (batch->index_count == 0) return;
  if (batch->texture) {
    SDL_SetTextureBlendMode(batch->texture, batch->blend);
  } else {
    SDL_SetRenderDrawBlendMode(batch->renderer, batch->blend);
  }
  if (!scene_batch_draw_plain(batch)) {
    SDL_RenderGeometry(batch->renderer, batch->texture, batch->vertices, batch->vertex_count, batch->indices,
                       batch->index_count);
  }
  // Sent now, as a draw of its own: SDL's OpenGL renderer would join
  // consecutive geometry into one draw, which Mesa's software driver then
  // cuts into pieces that split rectangles, losing its span rasterizer.
  if (batch->send_each) SDL_RenderFlush(batch->renderer);
  batch->calls++;
  batch->vertex_count = batch->index_count = 0;
  batch->texture = NULL;
}

uint64_t scene_batch_calls(const SceneBatch *batch) { return batch ? batch->calls : 0; }

uint64_t scene_batch_plain_runs(const SceneBatch *batch) { return batch ? batch->plain_runs : 0; }

// Room for one primitive in the run of (texture, blend); the index of its first vertex.
static int scene_batch_reserve(SceneBatch *batch, SDL_Texture *texture, SDL_BlendMode blend, int vertices,
                               int indices) {
  if (batch->index_count > 0 &&
      (batch->texture != texture || batch->blend != blend || batch->vertex_count + vertices > SCENE_BATCH_VERTICES ||
       batch->index_count + indices > SCENE_BATCH_INDICES)) {
    scene_batch_flush(batch);
  }
  if (!batch->bounds_known || batch->texture != texture) {
    float sx = 0.0f, sy = 0.0f;
    SDL_Rect viewport = {0, 0, 0, 0};
    SDL_RenderGetScale(batch->renderer, &sx, &sy);
    SDL_RenderGetViewport(batch->renderer, &viewport);
    batch->one_to_one = sx == 1.0f && sy == 1.0f && viewport.w > 0 && viewport.h > 0;
    batch->scale_x = sx;
    batch->scale_y = sy;
    batch->bound_w = (float)viewport.w;
    batch->bound_h = (float)viewport.h;
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    batch->nearest = texture && SDL_GetTextureScaleMode(texture, &mode) == 0 && mode == SDL_ScaleModeNearest;
    batch->bounds_known = 1;
  }
  batch->texture = texture;
  batch->blend = blend;
  return batch->vertex_count;
}

// An upright rectangle cut to the viewport, its texture coordinates with it
// (u and v may be NULL for an untextured one). A rectangle that reaches past
// the viewport's edge makes Mesa's software driver draw the whole draw call
// it belongs to with its general triangle path; the cut one covers the same
// pixels with the same texels. 0 when nothing of it is left to draw.
static int scene_batch_cut(const SceneBatch *batch, float *minx, float *miny, float *maxx, float *maxy, float *minu,
                           float *minv, float *maxu, float *maxv) {
  if (!batch->one_to_one) return 1;
  const float x0 = *minx, y0 = *miny, x1 = *maxx, y1 = *maxy;
  if (x1 <= 0.0f || y1 <= 0.0f || x0 >= batch->bound_w || y0 >= batch->bound_h) return 0;
  // Only the sides that are cut move, so that an axis left whole keeps its
  // texture coordinates to the last bit.
  if (x0 < 0.0f) *minx = 0.0f;
  if (y0 < 0.0f) *miny = 0.0f;
  if (x1 > batch->bound_w) *maxx = batch->bound_w;
  if (y1 > batch->bound_h) *maxy = batch->bound_h;
  if (minu) {
    const float u0 = *minu, u1 = *maxu, v0 = *minv, v1 = *maxv;
    if (*minx != x0) *minu = u0 + (u1 - u0) * ((*minx - x0) / (x1 - x0));
    if (*maxx != x1) *maxu = u0 + (u1 - u0) * ((*maxx - x0) / (x1 - x0));
    if (*miny != y0) *minv = v0 + (v1 - v0) * ((*miny - y0) / (y1 - y0));
    if (*maxy != y1) *maxv = v0 + (v1 - v0) * ((*maxy - y0) / (y1 - y0));
  }
  return 1;
}

static void scene_batch_vertex(SDL_Vertex *vertex, float x, float y, float u, float v, SDL_Color color) {
  vertex->position.x = x;
  vertex->position.y = y;
  vertex->color = color;
  vertex->tex_coord.x = u;
  vertex->tex_coord.y = v;
}

// Four corners clockwise from the top-left as given, in the triangle order given.
static void scene_batch_rect_indices(SceneBatch *batch, int first, const int *order) {
  int *out = &batch->indices[batch->index_count];
  for (int k = 0; k < 6; k++) out[k] = first + order[k];
  batch->vertex_count += 4;
  batch->index_count += 6;
}

// The driver places corners on a grid of 1/256 pixel, so an edge within half
// a step of a pixel centre covers that centre, while texture coordinates are
// worked out from the unrounded corner: there the texel columns or rows do
// not land one to a pixel, and such a sprite is left where it is.
static const float SCENE_BATCH_SNAP = 1.0f / 256.0f;

// Where a one-to-one sprite's edge at x lands: the whole pixel whose centre
// it covers first; 0 when x lies too near a pixel centre to be moved.
static int scene_batch_pixel_start(float x, float *start) {
  const float centre = SDL_floorf(x) + 0.5f;
  if (SDL_fabsf(x - centre) <= SCENE_BATCH_SNAP) return 0;
  *start = SDL_ceilf(x - 0.5f);
  return 1;
}

// A scaled sprite leaves out its transparent margins too, but for one texel
// along each side of what shows: the pixels left out then sampled texels at
// least one texel away from any that shows, however the driver rounds, and
// those within the kept texels sample what they sampled before (up to the
// rounding of a pixel centre that lies exactly on a texel boundary, as with
// any scaled sprite). src and the corners are narrowed together.
static void scene_batch_trim_scaled(SDL_Texture *texture, SDL_Rect *src, const SDL_FRect *dst, float *minx,
                                    float *miny, float *maxx, float *maxy) {
  SDL_Rect shows;
  if (!texture_bounds_get(texture, &shows)) return;
  SDL_Rect keep = {shows.x - 1, shows.y - 1, shows.w + 2, shows.h + 2};
  const SDL_Rect whole = *src;
  if (!SDL_IntersectRect(&whole, &keep, &keep)) return;  // drawn whole: a margin only ever narrows it
  if (keep.x == whole.x && keep.y == whole.y && keep.w == whole.w && keep.h == whole.h) return;
  const float x0 = *minx, y0 = *miny;
  const float scale_x = dst->w / (float)whole.w, scale_y = dst->h / (float)whole.h;
  if (keep.x != whole.x) *minx = x0 + (float)(keep.x - whole.x) * scale_x;
  if (keep.y != whole.y) *miny = y0 + (float)(keep.y - whole.y) * scale_y;
  if (keep.x + keep.w != whole.x + whole.w) *maxx = x0 + (float)(keep.x + keep.w - whole.x) * scale_x;
  if (keep.y + keep.h != whole.y + whole.h) *maxy = y0 + (float)(keep.y + keep.h - whole.y) * scale_y;
  *src = keep;
}

// The texture coordinates of the texels src, as SDL works them out.
static void scene_batch_texcoords(const SDL_Rect *src, int texture_w, int texture_h, float *minu, float *minv,
                                  float *maxu, float *maxv) {
  *minu = (float)src->x / (float)texture_w;
  *minv = (float)src->y / (float)texture_h;
  *maxu = (float)(src->x + src->w) / (float)texture_w;
  *maxv = (float)(src->y + src->h) / (float)texture_h;
}

// Whether SDL_RenderCopyExF takes its unrotated path: a whole number of turns
// (the range test keeps NaN and huge angles on the rotated path, where SDL's
// own int conversion sends them too).
int scene_batch_whole_turns(double angle) {
  const double turns = angle / 360;
  return turns >= (double)INT_MIN && turns <= (double)INT_MAX && (double)(int)turns == turns;
}

void scene_batch_copy(SceneBatch *batch, SDL_Texture *texture, int texture_w, int texture_h, SDL_BlendMode blend,
                      const SDL_Rect *src, const SDL_FRect *dst, double angle, const SDL_FPoint *center,
                      SDL_RendererFlip flip, SDL_Color color) {
  if (!batch || !texture || texture_w <= 0 || texture_h <= 0) return;
  SDL_Rect s = {0, 0, texture_w, texture_h};
  if (src && !SDL_IntersectRect(src, &s, &s)) return;
  float minu, minv, maxu, maxv;

  const int first = scene_batch_reserve(batch, texture, blend, 4, 6);
  SDL_Vertex *v = &batch->vertices[first];
  if (flip == SDL_FLIP_NONE && scene_batch_whole_turns(angle)) {
    float minx = dst->x, miny = dst->y, maxx = dst->x + dst->w, maxy = dst->y + dst->h;
    // Drawn one texel to one pixel with nearest sampling, a rectangle at a
    // fractional position shows each texel on the pixel whose centre it
    // covers: the same picture as at the whole position that puts texel
    // centres on pixel centres, which the driver's fast path takes.
    float startx = 0.0f, starty = 0.0f;
    if (batch->one_to_one && batch->nearest && dst->w == (float)s.w && dst->h == (float)s.h &&
        scene_batch_pixel_start(minx, &startx) && scene_batch_pixel_start(miny, &starty)) {
      // Blended or added, a wholly transparent texel changes nothing: the
      // texels around the part of the image that shows are left out.
      SDL_Rect shows;
      if ((blend == SDL_BLENDMODE_BLEND || blend == SDL_BLENDMODE_ADD) && texture_bounds_get(texture, &shows)) {
        const SDL_Rect whole = s;
        if (!SDL_IntersectRect(&whole, &shows, &s)) return;
        startx += (float)(s.x - whole.x);
        starty += (float)(s.y - whole.y);
      }
      minx = startx;
      miny = starty;
      maxx = minx + (float)s.w;
      maxy = miny + (float)s.h;
    } else if (batch->nearest && (blend == SDL_BLENDMODE_BLEND || blend == SDL_BLENDMODE_ADD)) {
      scene_batch_trim_scaled(texture, &s, dst, &minx, &miny, &maxx, &maxy);
    }
    scene_batch_texcoords(&s, texture_w, texture_h, &minu, &minv, &maxu, &maxv);
    if (!scene_batch_cut(batch, &minx, &miny, &maxx, &maxy, &minu, &minv, &maxu, &maxv)) return;
    scene_batch_vertex(&v[0], minx, miny, minu, minv, color);
    scene_batch_vertex(&v[1], maxx, miny, maxu, minv, color);
    scene_batch_vertex(&v[2], maxx, maxy, maxu, maxv, color);
    scene_batch_vertex(&v[3], minx, maxy, minu, maxv, color);
    scene_batch_rect_indices(batch, first, batch->upright_order);
  } else {
    scene_batch_texcoords(&s, texture_w, texture_h, &minu, &minv, &maxu, &maxv);
    // SDL's arithmetic step by step (single precision, the angle turned to
    // radians in double), so rotated edges land on the same pixels.
    const float radian_angle = (float)((M_PI * angle) / 180.0);
    const float sn = SDL_sinf(radian_angle);
    const float cs = SDL_cosf(radian_angle);
    const float centerx = center->x + dst->x;
    const float centery = center->y + dst->y;
    float minx, maxx, miny, maxy;
    if (flip & SDL_FLIP_HORIZONTAL) {
      minx = dst->x + dst->w;
      maxx = dst->x;
    } else {
      minx = dst->x;
      maxx = dst->x + dst->w;
    }
    if (flip & SDL_FLIP_VERTICAL) {
      miny = dst->y + dst->h;
      maxy = dst->y;
    } else {
      miny = dst->y;
      maxy = dst->y + dst->h;
    }
    const float s_minx = sn * (minx - centerx), s_miny = sn * (miny - centery);
    const float s_maxx = sn * (maxx - centerx), s_maxy = sn * (maxy - centery);
    const float c_minx = cs * (minx - centerx), c_miny = cs * (miny - centery);
    const float c_maxx = cs * (maxx - centerx), c_maxy = cs * (maxy - centery);
    scene_batch_vertex(&v[0], (c_minx - s_miny) + centerx, (s_minx + c_miny) + centery, minu, minv, color);
    scene_batch_vertex(&v[1], (c_maxx - s_miny) + centerx, (s_maxx + c_miny) + centery, maxu, minv, color);
    scene_batch_vertex(&v[2], (c_maxx - s_maxy) + centerx, (s_maxx + c_maxy) + centery, maxu, maxv, color);
    scene_batch_vertex(&v[3], (c_minx - s_maxy) + centerx, (s_minx + c_maxy) + centery, minu, maxv, color);
    scene_batch_rect_indices(batch, first, batch->rect_order);
  }
}

void scene_batch_fill(SceneBatch *batch, SDL_BlendMode blend, const SDL_FRect *rect, SDL_Color color) {
  if (!batch) return;
  const int first = scene_batch_reserve(batch, NULL, blend, 4, 6);
  SDL_Vertex *v = &batch->vertices[first];
  float minx = rect->x, miny = rect->y, maxx = rect->x + rect->w, maxy = rect->y + rect->h;
  if (!scene_batch_cut(batch, &minx, &miny, &maxx, &maxy, NULL, NULL, NULL, NULL)) return;
  scene_batch_vertex(&v[0], minx, miny, 0.0f, 0.0f, color);
  scene_batch_vertex(&v[1], maxx, miny, 0.0f, 0.0f, color);
  scene_batch_vertex(&v[2], maxx, maxy, 0.0f, 0.0f, color);
  scene_batch_vertex(&v[3], minx, maxy, 0.0f, 0.0f, color);
  scene_batch_rect_indices(batch, first, batch->upright_order);
}

int scene_batch_lines(SceneBatch *batch, SDL_BlendMode blend, const SDL_FPoint *points, int count,
                      SDL_Color color) {
  if (!batch || !batch->geometry_lines || count < 2 || count > SCENE_BATCH_MAX_LINE_POINTS) return 0;
  // At most a square per point and four triangles per segment.
  const int first = scene_batch_reserve(batch, NULL, blend, 4 * count, 6 * count + 12 * (count - 1));
  SDL_Vertex *v = &batch->vertices[first];
  int *out = &batch->indices[batch->index_count];
  int n = 0;
  // Point i owns vertices cur + 4 .. cur + 7: its square's corners clockwise
  // from the top-left; a segment joins the previous point's square (cur + 0
  // .. cur + 3) to the current one's along the sides that face each other.
  int cur = first - 4;
  const auto triangle = [&](int a, int b, int c) {
    out[n++] = cur + a;
    out[n++] = cur + b;
    out[n++] = cur + c;
  };
  const int looping = points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
  SDL_FPoint p = {0.0f, 0.0f};
  for (int i = 0; i < count; i++) {
    const SDL_FPoint q = points[i];
    SDL_Vertex *corner = &v[4 * i];
    scene_batch_vertex(&corner[0], q.x, q.y, 0.0f, 0.0f, color);
    scene_batch_vertex(&corner[1], q.x + 1.0f, q.y, 0.0f, 0.0f, color);
    scene_batch_vertex(&corner[2], q.x + 1.0f, q.y + 1.0f, 0.0f, 0.0f, color);
    scene_batch_vertex(&corner[3], q.x, q.y + 1.0f, 0.0f, 0.0f, color);
    // A closed outline does not draw its first point twice.
    if (i || !looping) {
      triangle(4, 5, 6);
      triangle(4, 6, 7);
    }
    if (i == 0) {
      p = q;
      cur += 4;
      continue;
    }
    if (p.y == q.y) {
      if (p.x < q.x) {
        triangle(1, 4, 7);
        triangle(1, 7, 2);
      } else {
        triangle(5, 0, 3);
        triangle(5, 3, 6);
      }
    } else if (p.x == q.x) {
      if (p.y < q.y) {
        triangle(2, 5, 4);
        triangle(2, 4, 3);
      } else {
        triangle(6, 1, 0);
        triangle(6, 0, 7);
      }
    } else if (p.y < q.y) {
      if (p.x < q.x) {
        triangle(1, 5, 4);
        triangle(1, 4, 2);
        triangle(2, 4, 7);
        triangle(2, 7, 3);
      } else {
        triangle(4, 0, 5);
        triangle(5, 0, 3);
        triangle(5, 3, 6);
        triangle(6, 3, 2);
      }
    } else if (p.x < q.x) {
      triangle(0, 4, 7);
      triangle(0, 7, 1);
      triangle(1, 7, 6);
      triangle(1, 6, 2);
    } else {
      triangle(6, 5, 1);
      triangle(6, 1, 0);
      triangle(7, 6, 0);
      triangle(7, 0, 3);
    }
    p = q;
    cur += 4;
  }
  batch->vertex_count += 4 * count;
  batch->index_count += n;
  return 1;
}
