// Draw commands written and read as whole records. A packer measures its
// command first, claims that room once and stores the fields straight into
// it: a sprite costs one growth check instead of twenty-seven.
#include "render/drawcmd.h"

#include <SDL.h>

#include <cstring>

// The scene stream that commands are being packed into, as set by drawcmd_set_current_scene;
// nothing here allocates or frees it.
static threadstream *drawcmd_scene = nullptr;

threadstream *drawcmd_current_scene(void) { return drawcmd_scene; }
void drawcmd_set_current_scene(threadstream *scene) { drawcmd_scene = scene; }

// The path a sprite or triangle gets by default; sizeof counts its NUL, so the length stored is 5.
static const char drawcmd_pixel_path[] = "pixel";

// A NULL string gives bytes NULL and length 0, which packs as the none marker. An empty string
// packs as length 0 followed by four zero bytes, so the two stay apart.
DrawText drawcmd_text(const char *cstr) {
  DrawText text = {cstr, cstr ? (uint32_t)SDL_strlen(cstr) : 0u};
  return text;
}

void drawcmd_sprite_defaults(DrawSprite *s) {
  *s = DrawSprite();
  s->path = {drawcmd_pixel_path, sizeof(drawcmd_pixel_path) - 1};
  s->r = s->g = s->b = s->a = 255;
  // These -1 sizes and the centred angle anchor are what a sprite carries when the caller sets
  // none.
  s->tile_w = s->tile_h = -1.0f;
  s->source_w = s->source_h = -1.0f;
  s->angle_anchor_x = s->angle_anchor_y = 0.5f;
  s->blendmode = DRAWCMD_BLEND_ALPHA;
}

void drawcmd_triangle_defaults(DrawTriangle *t) {
  *t = DrawTriangle();
  t->path = {drawcmd_pixel_path, sizeof(drawcmd_pixel_path) - 1};
  t->r = t->g = t->b = t->a = 255;
  t->blendmode = DRAWCMD_BLEND_ALPHA;
}

namespace {

// Room for one command inside the stream, filled front to back.
struct Room {
  // The next byte to write; each writer moves it past what it wrote. Room never checks bounds, so
  // the size given to begin must cover every field a packer writes.
  uint8_t *p;

  void u32(uint32_t v) {
    // memcpy is used because p need not be aligned for a 4-byte store; the value goes in the
    // machine's own byte order.
    memcpy(p, &v, 4);
    p += 4;
  }
  // A signed value is stored as its bit pattern.
  void i32(int32_t v) { u32((uint32_t)v); }
  void f32(float v) {
    memcpy(p, &v, 4);
    p += 4;
  }
  void text(DrawText t) {
    // A NULL string is the none marker alone, with no bytes after it.
    if (!t.bytes) {
      u32(THREADSTREAM_NONE);
      return;
    }
    u32(t.length);
    if (t.length) memcpy(p, t.bytes, t.length);
    // The NUL and the padding, zeroed so that equal scenes are equal bytes.
    const size_t tail = ((t.length + 1u + 3u) & ~(size_t)3) - t.length;
    memset(p + t.length, 0, tail);
    p += t.length + tail;
  }
};

// Bytes a text element takes: 4 for the none marker, else length, bytes,
// NUL and padding to 4.
size_t text_size(DrawText t) { return t.bytes ? 4 + (((size_t)t.length + 1u + 3u) & ~(size_t)3) : 4; }

// A length equal to the none marker would read as an absent string and
// everything after it as garbage.
int text_ok(threadstream *ts, DrawText t) {
  // A NULL string passes, as does any length but the marker; only a real string whose length
  // equals the marker fails.
  if (!t.bytes || t.length != THREADSTREAM_NONE) return 1;
  // Only the first failure sets the error, so the earliest cause stays in SDL_GetError.
  if (ts && !ts->failed) {
    ts->failed = 1;
    SDL_SetError("draw stream: a string of %u bytes is too long", t.length);
  }
  return 0;
}

int begin(threadstream *ts, size_t size, Room *room) {
  // Nearly always the room is there already: no call needed to find out.
  if (ts && !ts->failed && ts->capacity - ts->used >= size) {
    room->p = ts->data + ts->used;
    return 1;
  }
  room->p = (uint8_t *)threadstream_reserve(ts, size);
  return room->p != nullptr;
}

int finish(threadstream *ts, size_t size) {
  // Moves used past the record only once every field is written. It never fails, so a packer that
  // reaches it answers 1.
  ts->used += size;  // begin made the room
  return 1;
}

}  // namespace

int drawcmd_pack_rect(threadstream *ts, uint32_t id, const DrawRect *r) {
  // Only the two rectangle ids share this layout. Any other id is refused before anything is
  // written, and the stream is not marked failed.
  if (id != DRAWCMD_SOLID && id != DRAWCMD_BORDER) return 0;
  // The id plus ten words: x, y, a zero word, w, h, the four colour channels and the blend mode.
  const size_t size = 11 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(id);
  room.f32(r->x);
  room.f32(r->y);
  // A zero word that the reader reads and drops. The sprite, label, line and triangle records
  // place one after each x, y pair in the same way.
  room.u32(0);
  room.f32(r->w);
  room.f32(r->h);
  room.i32(r->r);
  room.i32(r->g);
  room.i32(r->b);
  room.i32(r->a);
  room.i32(r->blendmode);
  return finish(ts, size);
}

int drawcmd_pack_sprite(threadstream *ts, const DrawSprite *s) {
  if (!text_ok(ts, s->path)) return 0;
  // The id, the path, then 25 words; the default sprite, whose path is 5 bytes, takes 4 + 12 + 100
  // = 116 bytes.
  const size_t size = 4 + text_size(s->path) + 25 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_SPRITE);
  room.text(s->path);
  room.f32(s->x);
  room.f32(s->y);
  room.u32(0);
  room.f32(s->w);
  room.f32(s->h);
  // Two more zero words, between size and angle, that the reader drops.
  room.u32(0);
  room.u32(0);
  room.f32(s->angle);
  room.i32(s->r);
  room.i32(s->g);
  room.i32(s->b);
  room.i32(s->a);
  room.f32(s->tile_x);
  room.f32(s->tile_y);
  room.f32(s->tile_w);
  room.f32(s->tile_h);
  room.f32(s->source_x);
  room.f32(s->source_y);
  room.f32(s->source_w);
  room.f32(s->source_h);
  // Flags are stored as 1 or 0, whatever nonzero value the caller set.
  room.u32(s->flip_horizontally ? 1u : 0u);
  room.u32(s->flip_vertically ? 1u : 0u);
  room.f32(s->angle_anchor_x);
  room.f32(s->angle_anchor_y);
  room.i32(s->blendmode);
  return finish(ts, size);
}

int drawcmd_pack_label(threadstream *ts, const DrawLabel *l) {
  // Both strings are checked before room is claimed, so a refused label leaves nothing half
  // written.
  if (!text_ok(ts, l->text) || !text_ok(ts, l->font)) return 0;
  // The id, x, y and the zero word, then both strings, then eight words from size_enum to
  // blendmode.
  const size_t size = 4 + 3 * 4 + text_size(l->text) + text_size(l->font) + 8 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_LABEL);
  room.f32(l->x);
  room.f32(l->y);
  room.u32(0);
  room.text(l->text);
  room.text(l->font);
  room.f32(l->size_enum);
  room.i32(l->alignment);
  room.i32(l->r);
  room.i32(l->g);
  room.i32(l->b);
  room.i32(l->a);
  room.i32(l->vertical_alignment);
  room.i32(l->blendmode);
  return finish(ts, size);
}

int drawcmd_pack_line(threadstream *ts, const DrawLine *l) {
  const size_t size = 11 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_LINE);
  room.f32(l->x);
  room.f32(l->y);
  room.u32(0);
  room.f32(l->x2);
  room.f32(l->y2);
  room.i32(l->r);
  room.i32(l->g);
  room.i32(l->b);
  room.i32(l->a);
  room.i32(l->blendmode);
  return finish(ts, size);
}

int drawcmd_pack_triangle(threadstream *ts, const DrawTriangle *t) {
  if (!text_ok(ts, t->path)) return 0;
  // The id, three corners with a zero word each (9 words) and four colour words, then the path,
  // six source coordinates and the blend mode.
  const size_t size = 4 + 13 * 4 + text_size(t->path) + 7 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_TRIANGLE);
  room.f32(t->x);
  room.f32(t->y);
  room.u32(0);
  room.f32(t->x2);
  room.f32(t->y2);
  room.u32(0);
  room.f32(t->x3);
  room.f32(t->y3);
  room.u32(0);
  room.i32(t->r);
  room.i32(t->g);
  room.i32(t->b);
  room.i32(t->a);
  // The sprite's path comes first, but the triangle's path follows the colour;
  // drawcmd_unpack_triangle reads it in that same place.
  room.text(t->path);
  room.f32(t->source_x);
  room.f32(t->source_y);
  room.f32(t->source_x2);
  room.f32(t->source_y2);
  room.f32(t->source_x3);
  room.f32(t->source_y3);
  room.i32(t->blendmode);
  return finish(ts, size);
}

int drawcmd_pack_screenshot(threadstream *ts, const DrawScreenshot *s) {
  if (!text_ok(ts, s->path)) return 0;
  // The id, the path, then nine words: the rectangle, the tolerance and the colour.
  const size_t size = 4 + text_size(s->path) + 9 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_SCREENSHOT);
  room.text(s->path);
  room.f32(s->x);
  room.f32(s->y);
  room.f32(s->w);
  room.f32(s->h);
  room.i32(s->tolerance);
  room.i32(s->r);
  room.i32(s->g);
  room.i32(s->b);
  room.i32(s->a);
  return finish(ts, size);
}

int drawcmd_pack_grid(threadstream *ts, const DrawGrid *g) {
  // The id, origin x and y, and y_scale.
  const size_t size = 4 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_GRID);
  room.f32(g->origin_x);
  room.f32(g->origin_y);
  room.i32(g->y_scale);
  return finish(ts, size);
}

int drawcmd_pack_passes(threadstream *ts, uint32_t pass_count, uint32_t screenshot_flag) {
  const size_t size = 3 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_PASSES);
  room.u32(pass_count);
  // The screenshot flag is stored as 1 or 0.
  room.u32(screenshot_flag ? 1u : 0u);
  return finish(ts, size);
}

int drawcmd_pack_pass_header(threadstream *ts, const DrawPassHeader *h) {
  if (!text_ok(ts, h->target)) return 0;
  // This record carries no command id and starts with the colour, so drawcmd_skip has no case for
  // it. Its layout is four colour words, the target name, the width and height, and the two flags.
  const size_t size = 4 * 4 + text_size(h->target) + 4 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.i32(h->r);
  room.i32(h->g);
  room.i32(h->b);
  room.i32(h->a);
  room.text(h->target);
  room.i32(h->width);
  room.i32(h->height);
  room.u32(h->transient ? 1u : 0u);
  room.u32(h->clear ? 1u : 0u);
  return finish(ts, size);
}

// The end of a pass is the bare id: one int.
int drawcmd_pack_end_of_pass(threadstream *ts) { return threadstream_pack_int(ts, DRAWCMD_END_OF_PASS); }

int drawcmd_pack_text_command(threadstream *ts, uint32_t id, DrawText text) {
  // Only these three ids carry a single string and nothing else; any other id is refused with
  // nothing written.
  if (id != DRAWCMD_UNLOAD_SPRITE && id != DRAWCMD_OPEN_URL && id != DRAWCMD_SYSTEM_CURSOR) return 0;
  if (!text_ok(ts, text)) return 0;
  const size_t size = 4 + text_size(text);
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(id);
  room.text(text);
  return finish(ts, size);
}

int drawcmd_pack_flag_command(threadstream *ts, uint32_t id, uint32_t flag) {
  // Only these two ids carry a single flag word.
  if (id != DRAWCMD_CURSOR_VISIBILITY && id != DRAWCMD_FULLSCREEN) return 0;
  const size_t size = 2 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(id);
  room.u32(flag ? 1u : 0u);
  return finish(ts, size);
}

int drawcmd_pack_image_cursor(threadstream *ts, const DrawImageCursor *c) {
  if (!text_ok(ts, c->path)) return 0;
  // The id, the path, and hot spot x and y.
  const size_t size = 4 + text_size(c->path) + 2 * 4;
  Room room;
  if (!begin(ts, size, &room)) return 0;
  room.u32(DRAWCMD_IMAGE_CURSOR);
  room.text(c->path);
  room.i32(c->hot_x);
  room.i32(c->hot_y);
  return finish(ts, size);
}

// Claims the whole record and answers where its width * height * 4 pixel bytes go, for the caller
// to fill; the padding after them is already zeroed.
uint8_t *drawcmd_pack_pixel_array_room(threadstream *ts, DrawText name, uint32_t width, uint32_t height) {
  if (!text_ok(ts, name)) return nullptr;
  // In 64 bits: width x height x 4 overflows 32 bits long before it overflows these.
  const uint64_t bytes = (uint64_t)width * (uint64_t)height * 4u;
  // A size at or past the none marker could not be stored as a length, so the stream is marked
  // failed with an error, as text_ok does.
  if (bytes >= THREADSTREAM_NONE) {
    if (ts && !ts->failed) {
      ts->failed = 1;
      SDL_SetError("draw stream: a pixel array of %u x %u is too large", width, height);
    }
    return nullptr;
  }
  // Used only to size the record: a non-null string of that length, so text_size adds the NUL and
  // padding. Its bytes are never copied.
  const DrawText pixels = {"", (uint32_t)bytes};
  const size_t size = 4 + text_size(name) + 2 * 4 + text_size(pixels);
  Room room;
  if (!begin(ts, size, &room)) return nullptr;
  room.u32(DRAWCMD_PIXEL_ARRAY);
  room.text(name);
  room.u32(width);
  room.u32(height);
  // The length word of the pixel string; the pixels follow at room.p.
  room.u32((uint32_t)bytes);
  uint8_t *slots = room.p;
  // The same padding rule as Room::text: width 1 and height 1 give 4 bytes and a tail of 4.
  const size_t tail = (((size_t)bytes + 1u + 3u) & ~(size_t)3) - (size_t)bytes;
  memset(slots + bytes, 0, tail);
  if (!finish(ts, size)) return nullptr;
  return slots;
}

int drawcmd_pack_pixel_array(threadstream *ts, const DrawPixelArray *array) {
  // The pixels must be present and exactly width * height * 4 bytes, counted in 64 bits. A
  // mismatch answers 0 without marking the stream failed.
  if (!array->pixels.bytes || (uint64_t)array->pixels.length != (uint64_t)array->width * array->height * 4u) {
    return 0;
  }
  uint8_t *slots = drawcmd_pack_pixel_array_room(ts, array->name, array->width, array->height);
  if (!slots) return 0;
  // An empty array (width or height 0) copies nothing; its record still holds the name, the sizes,
  // a zero length and four zero bytes.
  if (array->pixels.length) memcpy(slots, array->pixels.bytes, array->pixels.length);
  return 1;
}

// Reading.

namespace {

// threadstream_unpack_buffer answers the bytes and stores the length into t.
DrawText read_text(threadstream *ts) {
  DrawText t;
  t.bytes = threadstream_unpack_buffer(ts, &t.length);
  return t;
}

int32_t read_i32(threadstream *ts) { return (int32_t)threadstream_unpack_int(ts); }

// Unpackers do not check each read. They answer with this test once every field is read: 1 only
// while the stream has not failed.
int read_ok(const threadstream *ts) { return ts && !ts->failed; }

}  // namespace

// Reads a rectangle record whose id the caller has already read, field by field in the order
// drawcmd_pack_rect wrote them.
int drawcmd_unpack_rect(threadstream *ts, DrawRect *r) {
  r->x = threadstream_unpack_float(ts);
  r->y = threadstream_unpack_float(ts);
  // The zero word, read and dropped.
  threadstream_unpack_int(ts);
  r->w = threadstream_unpack_float(ts);
  r->h = threadstream_unpack_float(ts);
  r->r = read_i32(ts);
  r->g = read_i32(ts);
  r->b = read_i32(ts);
  r->a = read_i32(ts);
  r->blendmode = read_i32(ts);
  return read_ok(ts);
}

// Same order as drawcmd_pack_sprite: the path first, then the 25 words, three of them zero words
// dropped here.
int drawcmd_unpack_sprite(threadstream *ts, DrawSprite *s) {
  s->path = read_text(ts);
  s->x = threadstream_unpack_float(ts);
  s->y = threadstream_unpack_float(ts);
  threadstream_unpack_int(ts);
  s->w = threadstream_unpack_float(ts);
  s->h = threadstream_unpack_float(ts);
  threadstream_unpack_int(ts);
  threadstream_unpack_int(ts);
  s->angle = threadstream_unpack_float(ts);
  s->r = read_i32(ts);
  s->g = read_i32(ts);
  s->b = read_i32(ts);
  s->a = read_i32(ts);
  s->tile_x = threadstream_unpack_float(ts);
  s->tile_y = threadstream_unpack_float(ts);
  s->tile_w = threadstream_unpack_float(ts);
  s->tile_h = threadstream_unpack_float(ts);
  s->source_x = threadstream_unpack_float(ts);
  s->source_y = threadstream_unpack_float(ts);
  s->source_w = threadstream_unpack_float(ts);
  s->source_h = threadstream_unpack_float(ts);
  // Flags come back as the int stored, which is 1 or 0 in records the packers wrote.
  s->flip_horizontally = threadstream_unpack_int(ts);
  s->flip_vertically = threadstream_unpack_int(ts);
  s->angle_anchor_x = threadstream_unpack_float(ts);
  s->angle_anchor_y = threadstream_unpack_float(ts);
  s->blendmode = read_i32(ts);
  return read_ok(ts);
}

int drawcmd_unpack_label(threadstream *ts, DrawLabel *l) {
  l->x = threadstream_unpack_float(ts);
  l->y = threadstream_unpack_float(ts);
  threadstream_unpack_int(ts);
  l->text = read_text(ts);
  l->font = read_text(ts);
  l->size_enum = threadstream_unpack_float(ts);
  l->alignment = read_i32(ts);
  l->r = read_i32(ts);
  l->g = read_i32(ts);
  l->b = read_i32(ts);
  l->a = read_i32(ts);
  l->vertical_alignment = read_i32(ts);
  l->blendmode = read_i32(ts);
  return read_ok(ts);
}

int drawcmd_unpack_line(threadstream *ts, DrawLine *l) {
  l->x = threadstream_unpack_float(ts);
  l->y = threadstream_unpack_float(ts);
  threadstream_unpack_int(ts);
  l->x2 = threadstream_unpack_float(ts);
  l->y2 = threadstream_unpack_float(ts);
  l->r = read_i32(ts);
  l->g = read_i32(ts);
  l->b = read_i32(ts);
  l->a = read_i32(ts);
  l->blendmode = read_i32(ts);
  return read_ok(ts);
}

int drawcmd_unpack_triangle(threadstream *ts, DrawTriangle *t) {
  t->x = threadstream_unpack_float(ts);
  t->y = threadstream_unpack_float(ts);
  threadstream_unpack_int(ts);
  t->x2 = threadstream_unpack_float(ts);
  t->y2 = threadstream_unpack_float(ts);
  threadstream_unpack_int(ts);
  t->x3 = threadstream_unpack_float(ts);
  t->y3 = threadstream_unpack_float(ts);
  threadstream_unpack_int(ts);
  t->r = read_i32(ts);
  t->g = read_i32(ts);
  t->b = read_i32(ts);
  t->a = read_i32(ts);
  t->path = read_text(ts);
  t->source_x = threadstream_unpack_float(ts);
  t->source_y = threadstream_unpack_float(ts);
  t->source_x2 = threadstream_unpack_float(ts);
  t->source_y2 = threadstream_unpack_float(ts);
  t->source_x3 = threadstream_unpack_float(ts);
  t->source_y3 = threadstream_unpack_float(ts);
  t->blendmode = read_i32(ts);
  return read_ok(ts);
}

int drawcmd_unpack_screenshot(threadstream *ts, DrawScreenshot *s) {
  s->path = read_text(ts);
  s->x = threadstream_unpack_float(ts);
  s->y = threadstream_unpack_float(ts);
  s->w = threadstream_unpack_float(ts);
  s->h = threadstream_unpack_float(ts);
  s->tolerance = read_i32(ts);
  s->r = read_i32(ts);
  s->g = read_i32(ts);
  s->b = read_i32(ts);
  s->a = read_i32(ts);
  return read_ok(ts);
}

int drawcmd_unpack_grid(threadstream *ts, DrawGrid *g) {
  g->origin_x = threadstream_unpack_float(ts);
  g->origin_y = threadstream_unpack_float(ts);
  g->y_scale = read_i32(ts);
  return read_ok(ts);
}

// The record has no id, so the caller must already know that a pass header comes next.
int drawcmd_unpack_pass_header(threadstream *ts, DrawPassHeader *h) {
  h->r = read_i32(ts);
  h->g = read_i32(ts);
  h->b = read_i32(ts);
  h->a = read_i32(ts);
  h->target = read_text(ts);
  h->width = read_i32(ts);
  h->height = read_i32(ts);
  h->transient = threadstream_unpack_int(ts);
  h->clear = threadstream_unpack_int(ts);
  return read_ok(ts);
}

// The pixels come back as a string of width * height * 4 bytes.
int drawcmd_unpack_pixel_array(threadstream *ts, DrawPixelArray *a) {
  a->name = read_text(ts);
  a->width = threadstream_unpack_int(ts);
  a->height = threadstream_unpack_int(ts);
  a->pixels = read_text(ts);
  return read_ok(ts);
}

int drawcmd_unpack_image_cursor(threadstream *ts, DrawImageCursor *c) {
  c->path = read_text(ts);
  c->hot_x = read_i32(ts);
  c->hot_y = read_i32(ts);
  return read_ok(ts);
}

// Reads past one command whose id the caller has already read, by unpacking it into a local and
// dropping it. This keeps skipping in step with each record's layout. It answers 0 when a read
// failed, or for an id it does not know, since that record's length cannot be found.
int drawcmd_skip(threadstream *ts, uint32_t id) {
  switch (id) {
    // These two carry nothing after the id.
    case DRAWCMD_NOOP:
    case DRAWCMD_END_OF_PASS:
      return read_ok(ts);
    case DRAWCMD_SOLID:
    case DRAWCMD_BORDER: {
      DrawRect r;
      return drawcmd_unpack_rect(ts, &r);
    }
    case DRAWCMD_SPRITE: {
      DrawSprite s;
      return drawcmd_unpack_sprite(ts, &s);
    }
    case DRAWCMD_LABEL: {
      DrawLabel l;
      return drawcmd_unpack_label(ts, &l);
    }
    case DRAWCMD_LINE: {
      DrawLine l;
      return drawcmd_unpack_line(ts, &l);
    }
    case DRAWCMD_SCREENSHOT: {
      DrawScreenshot s;
      return drawcmd_unpack_screenshot(ts, &s);
    }
    case DRAWCMD_GRID: {
      DrawGrid g;
      return drawcmd_unpack_grid(ts, &g);
    }
    // The pass count and the screenshot flag.
    case DRAWCMD_PASSES:
      threadstream_unpack_int(ts);
      threadstream_unpack_int(ts);
      return read_ok(ts);
    case DRAWCMD_UNLOAD_SPRITE:
    case DRAWCMD_OPEN_URL:
    case DRAWCMD_SYSTEM_CURSOR:
      read_text(ts);
      return read_ok(ts);
    case DRAWCMD_CURSOR_VISIBILITY:
    case DRAWCMD_FULLSCREEN:
      threadstream_unpack_int(ts);
      return read_ok(ts);
    case DRAWCMD_PIXEL_ARRAY: {
      DrawPixelArray a;
      return drawcmd_unpack_pixel_array(ts, &a);
    }
    case DRAWCMD_IMAGE_CURSOR: {
      DrawImageCursor c;
      return drawcmd_unpack_image_cursor(ts, &c);
    }
    case DRAWCMD_TRIANGLE: {
      DrawTriangle t;
      return drawcmd_unpack_triangle(ts, &t);
    }
    default:
      return 0;
  }
}
