// The FFI::Draw bindings: parse the arguments, fill a command record with
// the number rule and its defaults, pack it into the current scene.
#include "render/ffi_draw.h"

#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include <cstring>

#include "render/drawcmd.h"
#include "render/ffi_draw_pack.h"
#include "render/threadstream_ruby.h"

namespace {

// The second argument is what the converter gives for nil, so every optional Ruby argument below
// may be nil and take the record's default; for example, a nil alpha packs 255.
inline float f32(mrb_value v, float deflt) { return threadstream_ruby_to_f32(v, deflt); }
inline int32_t i32(mrb_value v, int32_t deflt) { return threadstream_ruby_to_i32(v, deflt); }

// An Integer argument parsed by "i" as the i32 field takes it: its low 32 bits.
inline int32_t low32(mrb_int v) { return (int32_t)(uint32_t)(uint64_t)v; }

// Callers pass only values that "S" in mrb_get_args has already required to be Strings, so no
// mrb_state goes along here. optional_name, by contrast, checks the type itself and passes one.
DrawText string_text(mrb_value s) {
  return draw_ruby_path_text(nullptr, s, DrawText{nullptr, 0});
}

// A path or font that may be absent: String, Symbol, or nil for none.
DrawText optional_name(mrb_state *mrb, mrb_value value, const char *what) {
  // nil becomes the absent text, packed as the none marker: an untextured triangle or the default
  // font.
  if (mrb_nil_p(value)) return DrawText{nullptr, 0};
  // The check raises TypeError before any scene is looked at, so a bad path or font raises even
  // between simulation steps.
  if (!mrb_string_p(value) && !mrb_symbol_p(value)) {
    mrb_raisef(mrb, E_TYPE_ERROR, "%s must be a String, a Symbol or nil, not %s", what, mrb_obj_classname(mrb, value));
  }
  return draw_ruby_path_text(mrb, value, DrawText{nullptr, 0});
}

// Shared by solid (1) and border (5). with_blendmode picks the 8- or 9-argument form. blend starts
// as nil, so the 8-argument form packs alpha blend. Example: draw_solid(0, 0, 10, 10, 255, 0, 0,
// nil) packs colour 255, 0, 0, alpha 255, blendmode 1.
mrb_value pack_rect(mrb_state *mrb, uint32_t id, int with_blendmode) {
  mrb_value x, y, w, h, r, g, b, a, blend = mrb_nil_value();
  if (with_blendmode) {
    mrb_get_args(mrb, "ooooooooo", &x, &y, &w, &h, &r, &g, &b, &a, &blend);
  } else {
    mrb_get_args(mrb, "oooooooo", &x, &y, &w, &h, &r, &g, &b, &a);
  }
  // Arguments are parsed before this test, so wrong arity or types still raise when no scene is
  // open; then nothing is packed and nil is returned.
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  DrawRect rect = {f32(x, 0.0f), f32(y, 0.0f), f32(w, 0.0f), f32(h, 0.0f), i32(r, 0), i32(g, 0), i32(b, 0),
                   i32(a, 255), i32(blend, DRAWCMD_BLEND_ALPHA)};
  // The result is dropped: a stream with no room fails itself and writes nothing, and the binding
  // returns nil either way.
  drawcmd_pack_rect(ts, id, &rect);
  return mrb_nil_value();
}

// Each _2 form is its base form plus a trailing blendmode_enum argument.
mrb_value draw_solid(mrb_state *mrb, mrb_value) { return pack_rect(mrb, DRAWCMD_SOLID, 0); }
mrb_value draw_solid_2(mrb_state *mrb, mrb_value) { return pack_rect(mrb, DRAWCMD_SOLID, 1); }
mrb_value draw_border(mrb_state *mrb, mrb_value) { return pack_rect(mrb, DRAWCMD_BORDER, 0); }
mrb_value draw_border_2(mrb_state *mrb, mrb_value) { return pack_rect(mrb, DRAWCMD_BORDER, 1); }

// Same shape as pack_rect, for lines: x2 and y2 replace w and h.
mrb_value pack_line(mrb_state *mrb, int with_blendmode) {
  mrb_value x, y, x2, y2, r, g, b, a, blend = mrb_nil_value();
  if (with_blendmode) {
    mrb_get_args(mrb, "ooooooooo", &x, &y, &x2, &y2, &r, &g, &b, &a, &blend);
  } else {
    mrb_get_args(mrb, "oooooooo", &x, &y, &x2, &y2, &r, &g, &b, &a);
  }
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  DrawLine line = {f32(x, 0.0f), f32(y, 0.0f), f32(x2, 0.0f), f32(y2, 0.0f), i32(r, 0), i32(g, 0), i32(b, 0),
                   i32(a, 255), i32(blend, DRAWCMD_BLEND_ALPHA)};
  drawcmd_pack_line(ts, &line);
  return mrb_nil_value();
}

mrb_value draw_line(mrb_state *mrb, mrb_value) { return pack_line(mrb, 0); }
mrb_value draw_line_2(mrb_state *mrb, mrb_value) { return pack_line(mrb, 1); }

mrb_value draw_triangle(mrb_state *mrb, mrb_value) {
  mrb_value x, y, x2, y2, x3, y3, r, g, b, a, path, sx, sy, sx2, sy2, sx3, sy3, blend;
  mrb_get_args(mrb, "oooooooooooooooooo", &x, &y, &x2, &y2, &x3, &y3, &r, &g, &b, &a, &path, &sx, &sy, &sx2, &sy2,
               &sx3, &sy3, &blend);
  // The path is validated before the scene test, like the label's font.
  const DrawText path_text = optional_name(mrb, path, "the triangle's path");
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  // Every field is set below, so no defaults call is needed. A nil path stays absent (untextured)
  // here, unlike drawcmd_triangle_defaults, which gives "pixel".
  DrawTriangle t;
  t.x = f32(x, 0.0f);
  t.y = f32(y, 0.0f);
  t.x2 = f32(x2, 0.0f);
  t.y2 = f32(y2, 0.0f);
  t.x3 = f32(x3, 0.0f);
  t.y3 = f32(y3, 0.0f);
  t.r = i32(r, 0);
  t.g = i32(g, 0);
  t.b = i32(b, 0);
  t.a = i32(a, 255);
  t.path = path_text;
  t.source_x = f32(sx, 0.0f);
  t.source_y = f32(sy, 0.0f);
  t.source_x2 = f32(sx2, 0.0f);
  t.source_y2 = f32(sy2, 0.0f);
  t.source_x3 = f32(sx3, 0.0f);
  t.source_y3 = f32(sy3, 0.0f);
  t.blendmode = i32(blend, DRAWCMD_BLEND_ALPHA);
  drawcmd_pack_triangle(ts, &t);
  return mrb_nil_value();
}

// Only position, size and path come from Ruby. drawcmd_sprite_defaults supplies the rest: colour
// 255, angle 0, tiles and sources unset, anchors 0.5, alpha blend.
mrb_value draw_sprite(mrb_state *mrb, mrb_value) {
  mrb_value x, y, w, h, path;
  mrb_get_args(mrb, "ooooS", &x, &y, &w, &h, &path);
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  DrawSprite s;
  // Defaults must come first: the assignments after it overwrite only the fields this form takes.
  drawcmd_sprite_defaults(&s);
  s.path = string_text(path);
  s.x = f32(x, 0.0f);
  s.y = f32(y, 0.0f);
  s.w = f32(w, 0.0f);
  s.h = f32(h, 0.0f);
  drawcmd_pack_sprite(ts, &s);
  return mrb_nil_value();
}

// Adds angle and alpha. r, g and b keep the default 255.
mrb_value draw_sprite_2(mrb_state *mrb, mrb_value) {
  mrb_value x, y, w, h, path, angle, a;
  mrb_get_args(mrb, "ooooSoo", &x, &y, &w, &h, &path, &angle, &a);
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  DrawSprite s;
  drawcmd_sprite_defaults(&s);
  s.path = string_text(path);
  s.x = f32(x, 0.0f);
  s.y = f32(y, 0.0f);
  s.w = f32(w, 0.0f);
  s.h = f32(h, 0.0f);
  s.angle = f32(angle, 0.0f);
  s.a = i32(a, 255);
  drawcmd_pack_sprite(ts, &s);
  return mrb_nil_value();
}

// The arguments give alpha before r, g, b, and the flips sit between the tiles and the anchors.
// blendmode is not taken and stays alpha from the defaults.
mrb_value draw_sprite_3(mrb_state *mrb, mrb_value) {
  mrb_value x, y, w, h, path, angle, a, r, g, b, tx, ty, tw, th, ax, ay, sx, sy, sw, sh;
  mrb_bool flip_h, flip_v;
  mrb_get_args(mrb, "ooooSooooooooobboooooo", &x, &y, &w, &h, &path, &angle, &a, &r, &g, &b, &tx, &ty, &tw, &th,
               &flip_h, &flip_v, &ax, &ay, &sx, &sy, &sw, &sh);
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  DrawSprite s;
  drawcmd_sprite_defaults(&s);
  s.path = string_text(path);
  s.x = f32(x, 0.0f);
  s.y = f32(y, 0.0f);
  s.w = f32(w, 0.0f);
  s.h = f32(h, 0.0f);
  s.angle = f32(angle, 0.0f);
  // A nil colour channel here gives 255 (untinted), whereas rects, lines and labels turn a nil
  // channel into 0.
  s.r = i32(r, 255);
  s.g = i32(g, 255);
  s.b = i32(b, 255);
  s.a = i32(a, 255);
  s.tile_x = f32(tx, 0.0f);
  s.tile_y = f32(ty, 0.0f);
  // -1 is the not-given marker for tile and source sizes.
  s.tile_w = f32(tw, -1.0f);
  s.tile_h = f32(th, -1.0f);
  s.source_x = f32(sx, 0.0f);
  s.source_y = f32(sy, 0.0f);
  s.source_w = f32(sw, -1.0f);
  s.source_h = f32(sh, -1.0f);
  // "b" applies Ruby truthiness: only nil and false give 0.
  s.flip_horizontally = flip_h ? 1u : 0u;
  s.flip_vertically = flip_v ? 1u : 0u;
  s.angle_anchor_x = f32(ax, 0.5f);
  s.angle_anchor_y = f32(ay, 0.5f);
  drawcmd_pack_sprite(ts, &s);
  return mrb_nil_value();
}

// Unlike the other sprite forms, this one builds no DrawSprite here. It hands the raw Ruby values,
// plus both flips folded into one mask, to threadstream_pack_sprite.
mrb_value draw_sprite_4(mrb_state *mrb, mrb_value) {
  mrb_value x, y, w, h, path, angle, a, r, g, b, tx, ty, tw, th, ax, ay, sx, sy, sw, sh, blend;
  mrb_bool flip_h, flip_v;
  mrb_get_args(mrb, "ooooSooooooooobbooooooo", &x, &y, &w, &h, &path, &angle, &a, &r, &g, &b, &tx, &ty, &tw, &th,
               &flip_h, &flip_v, &ax, &ay, &sx, &sy, &sw, &sh, &blend);
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  // Example: flip_h true and flip_v false give just DRAW_FLIP_HORIZONTALLY.
  const uint32_t flips = (flip_h ? DRAW_FLIP_HORIZONTALLY : 0u) | (flip_v ? DRAW_FLIP_VERTICALLY : 0u);
  threadstream_pack_sprite(ts, mrb, x, y, w, h, path, angle, a, r, g, b, tx, ty, tw, th, flips, ax, ay, sx, sy, sw,
                           sh, blend);
  return mrb_nil_value();
}

mrb_value draw_sprite_hash(mrb_state *mrb, mrb_value) {
  mrb_value hash;
  mrb_get_args(mrb, "o", &hash);
  // Only a Hash is accepted; anything else raises TypeError before draw_hash_primitive sees it.
  if (!mrb_hash_p(hash)) {
    mrb_raisef(mrb, E_TYPE_ERROR, "draw_sprite_hash takes a Hash, not %s", mrb_obj_classname(mrb, hash));
  }
  draw_hash_primitive(mrb, hash);
  return mrb_nil_value();
}

// 0: draw_label, 1: with vertical_alignment_enum, 2: and blendmode_enum.
mrb_value pack_label(mrb_state *mrb, int form) {
  // valign and blend start as nil, so forms 0 and 1 pack their defaults: 2 (top) and alpha blend.
  mrb_value x, y, text, size_enum, alignment, r, g, b, a, font, valign = mrb_nil_value(), blend = mrb_nil_value();
  if (form == 2) {
    // Order: text third, font tenth, then vertical_alignment_enum, then blendmode_enum.
    mrb_get_args(mrb, "ooSooooooooo", &x, &y, &text, &size_enum, &alignment, &r, &g, &b, &a, &font, &valign, &blend);
  } else if (form == 1) {
    mrb_get_args(mrb, "ooSoooooooo", &x, &y, &text, &size_enum, &alignment, &r, &g, &b, &a, &font, &valign);
  } else {
    mrb_get_args(mrb, "ooSooooooo", &x, &y, &text, &size_enum, &alignment, &r, &g, &b, &a, &font);
  }
  const DrawText font_text = optional_name(mrb, font, "the label's font");
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  DrawLabel l;
  l.x = f32(x, 0.0f);
  l.y = f32(y, 0.0f);
  l.text = string_text(text);
  l.font = font_text;
  // size_enum is kept as a float. Example: 2 means 22 + 2×2 = 26 pixels.
  l.size_enum = f32(size_enum, 0.0f);
  l.alignment = i32(alignment, 0);
  l.r = i32(r, 0);
  l.g = i32(g, 0);
  l.b = i32(b, 0);
  l.a = i32(a, 255);
  l.vertical_alignment = i32(valign, 2);
  l.blendmode = i32(blend, DRAWCMD_BLEND_ALPHA);
  drawcmd_pack_label(ts, &l);
  return mrb_nil_value();
}

mrb_value draw_label(mrb_state *mrb, mrb_value) { return pack_label(mrb, 0); }
mrb_value draw_label_2(mrb_state *mrb, mrb_value) { return pack_label(mrb, 1); }
mrb_value draw_label_3(mrb_state *mrb, mrb_value) { return pack_label(mrb, 2); }

mrb_value draw_screenshot(mrb_state *mrb, mrb_value) {
  // The sprite-shaped tail (tiles, flips, anchors, sources) is accepted and not packed.
  mrb_value path, x, y, w, h, tolerance, a, r, g, b, unused[10];
  mrb_bool flip_h, flip_v;
  // Argument order is path, x, y, w, h, tolerance, then alpha before r, g, b. The flips are read
  // with "b" but never used.
  mrb_get_args(mrb, "Sooooooooooooobboooooo", &path, &x, &y, &w, &h, &tolerance, &a, &r, &g, &b, &unused[0],
               &unused[1], &unused[2], &unused[3], &flip_h, &flip_v, &unused[4], &unused[5], &unused[6], &unused[7],
               &unused[8], &unused[9]);
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  // The packed field order is tolerance, r, g, b, a, so alpha moves from the seventh argument to
  // the last field. A nil alpha gives 0 here, not the 255 used elsewhere.
  DrawScreenshot s = {string_text(path), f32(x, 0.0f), f32(y, 0.0f), f32(w, 0.0f), f32(h, 0.0f),
                      i32(tolerance, 0), i32(r, 0), i32(g, 0), i32(b, 0), i32(a, 0)};
  drawcmd_pack_screenshot(ts, &s);
  return mrb_nil_value();
}

mrb_value set_grid(mrb_state *mrb, mrb_value) {
  mrb_float origin_x, origin_y;
  mrb_int y_scale;
  // "ffi" requires numbers and has no nil default; a non-number raises.
  mrb_get_args(mrb, "ffi", &origin_x, &origin_y, &y_scale);
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  // mrb_float is narrowed to float, and y_scale keeps only its low 32 bits.
  DrawGrid grid = {(float)origin_x, (float)origin_y, low32(y_scale)};
  drawcmd_pack_grid(ts, &grid);
  return mrb_nil_value();
}

// Used for 10, 14 and 16. "z" yields a NUL-terminated string whose length drawcmd_text measures.
mrb_value pack_text_command(mrb_state *mrb, uint32_t id) {
  const char *text;
  mrb_get_args(mrb, "z", &text);
  threadstream *ts = drawcmd_current_scene();
  if (ts) drawcmd_pack_text_command(ts, id, drawcmd_text(text));
  return mrb_nil_value();
}

mrb_value unload_sprite(mrb_state *mrb, mrb_value) { return pack_text_command(mrb, DRAWCMD_UNLOAD_SPRITE); }
mrb_value set_system_cursor(mrb_state *mrb, mrb_value) { return pack_text_command(mrb, DRAWCMD_SYSTEM_CURSOR); }
mrb_value openurl(mrb_state *mrb, mrb_value) { return pack_text_command(mrb, DRAWCMD_OPEN_URL); }

mrb_value set_cursor(mrb_state *mrb, mrb_value) {
  const char *path;
  mrb_int hot_x, hot_y;
  // "z!" lets path be nil, which arrives as NULL; drawcmd_text turns that into the absent path
  // that command 15 allows.
  mrb_get_args(mrb, "z!ii", &path, &hot_x, &hot_y);
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  DrawImageCursor cursor = {drawcmd_text(path), low32(hot_x), low32(hot_y)};
  drawcmd_pack_image_cursor(ts, &cursor);
  return mrb_nil_value();
}

// Used for 11 and 12: truthiness folds to 1 or 0.
mrb_value pack_flag_command(mrb_state *mrb, uint32_t id) {
  mrb_bool flag;
  mrb_get_args(mrb, "b", &flag);
  threadstream *ts = drawcmd_current_scene();
  if (ts) drawcmd_pack_flag_command(ts, id, flag ? 1u : 0u);
  return mrb_nil_value();
}

mrb_value toggle_cursor(mrb_state *mrb, mrb_value) { return pack_flag_command(mrb, DRAWCMD_CURSOR_VISIBILITY); }
mrb_value toggle_fullscreen(mrb_state *mrb, mrb_value) { return pack_flag_command(mrb, DRAWCMD_FULLSCREEN); }

mrb_value upload_pixel_array(mrb_state *mrb, mrb_value) {
  const char *name;
  mrb_int width, height;
  const mrb_value *pixels;
  mrb_int count;
  // "a" yields the array's elements and count without copying them.
  mrb_get_args(mrb, "ziia", &name, &width, &height, &pixels, &count);
  // Both sides must lie within 0 to FFI_DRAW_PIXEL_ARRAY_MAX_SIDE; zero is allowed and gives an
  // empty array.
  if (width < 0 || height < 0 || width > FFI_DRAW_PIXEL_ARRAY_MAX_SIDE || height > FFI_DRAW_PIXEL_ARRAY_MAX_SIDE) {
    mrb_raisef(mrb, E_ARGUMENT_ERROR, "pixel array '%s' is %i x %i: each side must be 0 to %i", name, width, height,
               (mrb_int)FFI_DRAW_PIXEL_ARRAY_MAX_SIDE);
  }
  // Both sides are bounded, so the product fits with room to spare.
  const int64_t needed = (int64_t)width * (int64_t)height;
  // Example: 4 x 2 needs exactly 8 elements, which fill 32 bytes. Both of these ArgumentErrors are
  // raised before the scene is checked.
  if ((int64_t)count != needed) {
    mrb_raisef(mrb, E_ARGUMENT_ERROR, "pixel array '%s' is %i x %i and needs %i pixels, not %i", name, width, height,
               (mrb_int)needed, count);
  }
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return mrb_nil_value();
  // Straight into the scene: no temporary copy, nothing allocated per upload.
  uint8_t *slots = drawcmd_pack_pixel_array_room(ts, drawcmd_text(name), (uint32_t)width, (uint32_t)height);
  // NULL means the stream failed or the size does not fit; nothing further is written.
  if (!slots) return mrb_nil_value();
  // The room is filled at once, with no other packing in between, as drawcmd_pack_pixel_array_room
  // requires.
  for (int64_t i = 0; i < needed; i++) {
    const mrb_value v = pixels[i];
    // An Integer's low 32 bits; a Float truncated; nil and anything else 0.
    const uint32_t pixel = (uint32_t)threadstream_ruby_to_i32(v, 0);
    // memcpy writes each u32 in native order at byte offset i×4, so pixel 3 fills bytes 12 to 15.
    memcpy(slots + i * 4, &pixel, 4);
  }
  return mrb_nil_value();
}

// A Draw object prints as the empty String.
mrb_value draw_to_s(mrb_state *mrb, mrb_value) { return mrb_str_new_lit(mrb, ""); }

// "#{self}": whatever to_s gives, which is "".
mrb_value draw_interpolated(mrb_state *mrb, mrb_value self) { return mrb_obj_as_string(mrb, self); }

}  // namespace

// Each arity below matches the count of specifiers in its method's mrb_get_args format. For
// example, draw_sprite_4's format has 23 specifiers: 21 "o", one "S", and two "b".
struct RClass *ffi_draw_define(mrb_state *mrb, struct RClass *ffi_module) {
  struct RClass *draw = mrb_define_class_under(mrb, ffi_module, "Draw", mrb->object_class);
  mrb_define_method(mrb, draw, "draw_triangle", draw_triangle, MRB_ARGS_REQ(18));
  mrb_define_method(mrb, draw, "draw_solid", draw_solid, MRB_ARGS_REQ(8));
  mrb_define_method(mrb, draw, "draw_solid_2", draw_solid_2, MRB_ARGS_REQ(9));
  mrb_define_method(mrb, draw, "draw_sprite", draw_sprite, MRB_ARGS_REQ(5));
  mrb_define_method(mrb, draw, "draw_sprite_2", draw_sprite_2, MRB_ARGS_REQ(7));
  mrb_define_method(mrb, draw, "draw_sprite_3", draw_sprite_3, MRB_ARGS_REQ(22));
  mrb_define_method(mrb, draw, "draw_sprite_4", draw_sprite_4, MRB_ARGS_REQ(23));
  mrb_define_method(mrb, draw, "draw_sprite_hash", draw_sprite_hash, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, draw, "draw_label", draw_label, MRB_ARGS_REQ(10));
  mrb_define_method(mrb, draw, "draw_label_2", draw_label_2, MRB_ARGS_REQ(11));
  mrb_define_method(mrb, draw, "draw_label_3", draw_label_3, MRB_ARGS_REQ(12));
  mrb_define_method(mrb, draw, "draw_line", draw_line, MRB_ARGS_REQ(8));
  mrb_define_method(mrb, draw, "draw_line_2", draw_line_2, MRB_ARGS_REQ(9));
  mrb_define_method(mrb, draw, "draw_border", draw_border, MRB_ARGS_REQ(8));
  mrb_define_method(mrb, draw, "draw_border_2", draw_border_2, MRB_ARGS_REQ(9));
  mrb_define_method(mrb, draw, "draw_screenshot", draw_screenshot, MRB_ARGS_REQ(22));
  mrb_define_method(mrb, draw, "set_grid", set_grid, MRB_ARGS_REQ(3));
  mrb_define_method(mrb, draw, "unload_sprite", unload_sprite, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, draw, "set_cursor", set_cursor, MRB_ARGS_REQ(3));
  mrb_define_method(mrb, draw, "set_system_cursor", set_system_cursor, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, draw, "toggle_cursor", toggle_cursor, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, draw, "toggle_fullscreen", toggle_fullscreen, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, draw, "upload_pixel_array", upload_pixel_array, MRB_ARGS_REQ(4));
  mrb_define_method(mrb, draw, "openurl", openurl, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, draw, "to_s", draw_to_s, MRB_ARGS_NONE());
  // inspect and serialize go through mrb_obj_as_string, which calls to_s, so all three agree, even
  // if to_s is redefined in Ruby.
  mrb_define_method(mrb, draw, "inspect", draw_interpolated, MRB_ARGS_NONE());
  mrb_define_method(mrb, draw, "serialize", draw_interpolated, MRB_ARGS_NONE());
  return draw;
}
