#pragma once
// Draw commands: the contract between the code that packs a scene (the
// FFI::Draw bindings, the record packers, the pass walk) and the scene
// executor that reads it. A scene is the 8-byte scene header, then commands;
// a command is a u32 id followed by its payload, untagged, in the order of
// the structs below, so every reader must know every payload.
//
// Scene layout of one step: top-level commands (grid 7, one-shots 10 to 16,
// pixel arrays 13), then one passes command 8: pass count, screenshot flag,
// and per pass its header, its drawing commands (1 to 5, 17) and 9; then the
// screenshots (6). A z word (and a sprite's angle_x, angle_y) is always 0.
//
// This module knows nothing of Ruby: the packers take plain structs (C++
// tests and the executor's own tests build scenes with them), the unpackers
// read the payload after the id. Every packer claims the command's room once
// and writes it whole, or writes nothing and fails the stream (see
// threadstream.h); it returns 1 or 0 like the stream's own packers.
#include <cstdint>

#include "render/threadstream.h"

enum DrawCommandId : uint32_t {
  DRAWCMD_NOOP = 0,
  DRAWCMD_SOLID = 1,
  DRAWCMD_SPRITE = 2,
  DRAWCMD_LABEL = 3,
  DRAWCMD_LINE = 4,
  DRAWCMD_BORDER = 5,
  DRAWCMD_SCREENSHOT = 6,
  DRAWCMD_GRID = 7,
  DRAWCMD_PASSES = 8,
  DRAWCMD_END_OF_PASS = 9,
  DRAWCMD_UNLOAD_SPRITE = 10,
  DRAWCMD_CURSOR_VISIBILITY = 11,
  DRAWCMD_FULLSCREEN = 12,
  DRAWCMD_PIXEL_ARRAY = 13,
  DRAWCMD_OPEN_URL = 14,
  DRAWCMD_IMAGE_CURSOR = 15,
  DRAWCMD_SYSTEM_CURSOR = 16,
  DRAWCMD_TRIANGLE = 17,
  DRAWCMD_COUNT = 18
};

// blendmode_enum values; the executor reads any other value as alpha blend.
enum {
  DRAWCMD_BLEND_NONE = 0,
  DRAWCMD_BLEND_ALPHA = 1,
  DRAWCMD_BLEND_ADD = 2,
  DRAWCMD_BLEND_MOD = 3,
  DRAWCMD_BLEND_MUL = 4
};

// A string field: its bytes and length, or absent (bytes NULL: the none
// marker). Unpacked strings point into the stream and are NUL-terminated.
struct DrawText {
  const char *bytes;
  uint32_t length;
};

// 1 solid and 5 border: x, y, z, w, h, r, g, b, a, blendmode_enum.
struct DrawRect {
  float x, y, w, h;
  int32_t r, g, b, a;
  int32_t blendmode;
};

// 2 sprite: path, x, y, z, w, h, angle_x, angle_y, angle, r, g, b, a, tile_x,
// tile_y, tile_w, tile_h, source_x, source_y, source_w, source_h,
// flip_horizontally, flip_vertically, angle_anchor_x, angle_anchor_y,
// blendmode_enum. Tiles have a top-left origin, sources a bottom-left one;
// a width or height of -1 means not given.
struct DrawSprite {
  DrawText path;
  float x, y, w, h;
  float angle;  // degrees
  int32_t r, g, b, a;
  float tile_x, tile_y, tile_w, tile_h;
  float source_x, source_y, source_w, source_h;
  uint32_t flip_horizontally, flip_vertically;  // 0 or 1
  float angle_anchor_x, angle_anchor_y;         // rotation centre as fractions of w and h
  int32_t blendmode;
};

// 3 label: x, y, z, text, font (absent: the default font), size_enum,
// alignment_enum, r, g, b, a, vertical_alignment_enum, blendmode_enum.
struct DrawLabel {
  float x, y;
  DrawText text, font;
  float size_enum;    // 0 is 22 pixels, each step 2 more
  int32_t alignment;  // 0 left, 1 centre, 2 right of x
  int32_t r, g, b, a;
  int32_t vertical_alignment;  // 0: y is the bottom, 1 the middle, 2 the top (default)
  int32_t blendmode;
};

// 4 line: x, y, z, x2, y2, r, g, b, a, blendmode_enum.
struct DrawLine {
  float x, y, x2, y2;
  int32_t r, g, b, a;
  int32_t blendmode;
};

// 17 triangle: x, y, z, x2, y2, z2, x3, y3, z3, r, g, b, a, path (absent:
// untextured), source_x, source_y, source_x2, source_y2, source_x3,
// source_y3 (texture pixels, bottom-left origin), blendmode_enum.
struct DrawTriangle {
  float x, y, x2, y2, x3, y3;
  int32_t r, g, b, a;
  DrawText path;
  float source_x, source_y, source_x2, source_y2, source_x3, source_y3;
  int32_t blendmode;
};

// 6 screenshot: path, x, y, w, h, tolerance, r, g, b, a (the chroma key and
// the alpha its matches get).
struct DrawScreenshot {
  DrawText path;
  float x, y, w, h;
  int32_t tolerance, r, g, b, a;
};

// 7 grid: origin x, origin y (added to every coordinate), y scale.
struct DrawGrid {
  float origin_x, origin_y;
  int32_t y_scale;
};

// Inside 8: one pass's header. target absent: the screen.
struct DrawPassHeader {
  int32_t r, g, b, a;
  DrawText target;
  int32_t width, height;
  uint32_t transient, clear;  // 0 or 1
};

// 13 pixel array: name, width, height, pixels (a buffer of width x height x 4
// bytes, one u32 per pixel in native order, bytes R, G, B, A in memory).
struct DrawPixelArray {
  DrawText name;
  uint32_t width, height;
  DrawText pixels;
};

// 15 image cursor: path (may be absent), hot x, hot y.
struct DrawImageCursor {
  DrawText path;
  int32_t hot_x, hot_y;
};

// The scene being filled
// The scene every packer of the Ruby layer writes into; NULL while none is open
// (between simulation steps), when they pack nothing.
threadstream *drawcmd_current_scene(void);
void drawcmd_set_current_scene(threadstream *scene);

// Defaults
// A sprite as the record packers default it: path "pixel", position and size 0, angle 0,
// colour 255, tiles 0, 0, -1, -1, sources 0, 0, -1, -1, no flips, anchors 0.5, alpha blend.
void drawcmd_sprite_defaults(DrawSprite *sprite);
// A triangle as the record packers default it: corners and sources 0, colour 255, path
// "pixel", alpha blend.
void drawcmd_triangle_defaults(DrawTriangle *triangle);
// A text from a NUL-terminated string; NULL gives the absent text.
DrawText drawcmd_text(const char *cstr);

// Packing (each writes the id and the whole payload, or nothing)
int drawcmd_pack_rect(threadstream *ts, uint32_t id, const DrawRect *rect);  // id 1 or 5; 0 for another id
int drawcmd_pack_sprite(threadstream *ts, const DrawSprite *sprite);
int drawcmd_pack_label(threadstream *ts, const DrawLabel *label);
int drawcmd_pack_line(threadstream *ts, const DrawLine *line);
int drawcmd_pack_triangle(threadstream *ts, const DrawTriangle *triangle);
int drawcmd_pack_screenshot(threadstream *ts, const DrawScreenshot *shot);
int drawcmd_pack_grid(threadstream *ts, const DrawGrid *grid);
int drawcmd_pack_passes(threadstream *ts, uint32_t pass_count, uint32_t screenshot_flag);  // 8 and its two words
int drawcmd_pack_pass_header(threadstream *ts, const DrawPassHeader *header);             // no id: follows 8 or 9
int drawcmd_pack_end_of_pass(threadstream *ts);                                           // 9
int drawcmd_pack_text_command(threadstream *ts, uint32_t id, DrawText text);  // 10, 14 or 16; 0 for another id
int drawcmd_pack_flag_command(threadstream *ts, uint32_t id, uint32_t flag);  // 11 or 12, flag as 0 or 1
int drawcmd_pack_image_cursor(threadstream *ts, const DrawImageCursor *cursor);
// 13 with its pixels copied from array->pixels (whose length must be width x height x 4, else 0).
int drawcmd_pack_pixel_array(threadstream *ts, const DrawPixelArray *array);
// 13 with room for the pixels left for the caller: the address of width x height u32 slots
// inside the stream (4-byte aligned), to fill before the stream is packed again; NULL when
// the stream failed or width x height x 4 does not fit a buffer.
uint8_t *drawcmd_pack_pixel_array_room(threadstream *ts, DrawText name, uint32_t width, uint32_t height);

// Unpacking: the payload after an id the caller read. 1 when every field was there; 0 when
// the stream ended or failed (the fields read as 0 and absent texts).
int drawcmd_unpack_rect(threadstream *ts, DrawRect *rect);
int drawcmd_unpack_sprite(threadstream *ts, DrawSprite *sprite);
int drawcmd_unpack_label(threadstream *ts, DrawLabel *label);
int drawcmd_unpack_line(threadstream *ts, DrawLine *line);
int drawcmd_unpack_triangle(threadstream *ts, DrawTriangle *triangle);
int drawcmd_unpack_screenshot(threadstream *ts, DrawScreenshot *shot);
int drawcmd_unpack_grid(threadstream *ts, DrawGrid *grid);
int drawcmd_unpack_pass_header(threadstream *ts, DrawPassHeader *header);
int drawcmd_unpack_pixel_array(threadstream *ts, DrawPixelArray *array);
int drawcmd_unpack_image_cursor(threadstream *ts, DrawImageCursor *cursor);
// Reads and drops the payload of a command whose id the caller read, so that a command
// met where it does not belong is passed over whole, never misread as others. For 8
// only its pass count and screenshot flag are read (its passes follow as commands).
// 1 for a known id (0 to 17) read whole; 0 for an unknown id or a stream that ended.
int drawcmd_skip(threadstream *ts, uint32_t id);
