// Sprite and triangle records from Ruby values. The Hash packer is the hot
// path of a frame: it walks the Hash's entries once, maps each key to a
// field through the primitive-key table, and packs one command with one
// claim on the stream; it calls no Ruby method and allocates nothing.
#include "render/ffi_draw_pack.h"

#include <mruby/hash.h>
#include <mruby/string.h>

#include "render/primitive_keys.h"
#include "render/threadstream_ruby.h"

namespace {

// The number rule of threadstream_ruby.h, inlined for the per-field cost.
inline float num_f32(mrb_value v, float deflt) {
  // Integer and Float convert to float; any other value (nil, a String, true) gives deflt, so "3"
  // and :three take the default rather than 3.0.
  if (mrb_integer_p(v)) return (float)mrb_integer(v);
  if (mrb_float_p(v)) return (float)mrb_float(v);
  return deflt;
}

// Integer keeps its low 32 bits as a signed value: 4294967301 (2^32 + 5) packs as 5, and -1 passes
// through uint64 0xFFFFFFFFFFFFFFFF to 0xFFFFFFFF and back to -1. A Float goes through
// threadstream_float_to_i32; other values give deflt.
inline int32_t num_i32(mrb_value v, int32_t deflt) {
  if (mrb_integer_p(v)) return (int32_t)(uint32_t)(uint64_t)mrb_integer(v);
  if (mrb_float_p(v)) return threadstream_float_to_i32(mrb_float(v));
  return deflt;
}

// The "pixel" path used when a path is absent or neither String nor Symbol. It is a literal with
// static storage, so it outlives any VM call, unlike the String and symbol texts.
const DrawText pixel_text = {"pixel", 5};

// The primitive keys a Hash holds, by key, with a bit per key present.
struct HashFields {
  // Bit k is set only when key k was met with a non-nil value. value[k] is written only alongside
  // that bit, so every read goes through has().
  uint64_t present;
  mrb_value value[PRIMITIVE_KEY_COUNT];

  bool has(PrimitiveKey k) const { return (present >> k) & 1u; }
  float f32(PrimitiveKey k, float deflt) const { return has(k) ? num_f32(value[k], deflt) : deflt; }
  int32_t i32(PrimitiveKey k, int32_t deflt) const { return has(k) ? num_i32(value[k], deflt) : deflt; }
  // Ruby truthiness: only a stored false gives 0, because nil is never stored; true, 1 and even
  // Integer 0 give 1.
  uint32_t flag(PrimitiveKey k) const { return has(k) && mrb_test(value[k]) ? 1u : 0u; }
};
// present is a uint64_t, so key indexes must stay below 64 for the shift in collect_field to be
// defined.
static_assert(PRIMITIVE_KEY_COUNT <= 64, "one presence bit per key");

// mrb_hash_foreach callback; returning 0 continues the walk. It skips String keys such as "x", nil
// values, and symbols the key table does not know.
int collect_field(mrb_state *, mrb_value key, mrb_value val, void *data) {
  if (!mrb_symbol_p(key) || mrb_nil_p(val)) return 0;
  const PrimitiveKey k = primitive_key_of(mrb_symbol(key));
  // primitive_key_of reports an unknown symbol as PRIMITIVE_KEY_COUNT.
  if (k == PRIMITIVE_KEY_COUNT) return 0;
  HashFields *fields = (HashFields *)data;
  fields->present |= (uint64_t)1 << k;
  fields->value[k] = val;
  return 0;
}

}  // namespace

DrawText draw_ruby_path_text(mrb_state *mrb, mrb_value value, DrawText fallback) {
  if (mrb_string_p(value)) {
    const mrb_int length = RSTRING_LEN(value);
    // A length the stream cannot carry fails the stream when packed.
    DrawText text = {RSTRING_PTR(value), length < (mrb_int)THREADSTREAM_NONE ? (uint32_t)length : THREADSTREAM_NONE};
    return text;
  }
  // A Symbol gives its interned name. When mrb_sym_name_len yields no name, control falls through
  // to the fallback.
  if (mrb_symbol_p(value)) {
    mrb_int length = 0;
    const char *name = mrb_sym_name_len(mrb, mrb_symbol(value), &length);
    if (name) return DrawText{name, (uint32_t)length};
  }
  return fallback;
}

// The record is built from the defaults, then each field is overwritten. Every number follows
// num_f32 or num_i32 with the defaults shown. flip_bits is a plain C bitmask, not a Ruby value.
// Returns drawcmd_pack_sprite's result, or 0 without packing for a NULL or failed stream.
int threadstream_pack_sprite(threadstream *ts, mrb_state *mrb, mrb_value x, mrb_value y, mrb_value w, mrb_value h,
                             mrb_value path, mrb_value angle, mrb_value a, mrb_value r, mrb_value g, mrb_value b,
                             mrb_value tile_x, mrb_value tile_y, mrb_value tile_w, mrb_value tile_h,
                             uint32_t flip_bits, mrb_value angle_anchor_x, mrb_value angle_anchor_y,
                             mrb_value source_x, mrb_value source_y, mrb_value source_w, mrb_value source_h,
                             mrb_value blendmode_enum) {
  if (!ts || ts->failed) return 0;
  DrawSprite s;
  // Defaults first, so any DrawSprite field not assigned below still holds a defined value.
  drawcmd_sprite_defaults(&s);
  s.path = draw_ruby_path_text(mrb, path, pixel_text);
  s.x = num_f32(x, 0.0f);
  s.y = num_f32(y, 0.0f);
  s.w = num_f32(w, 0.0f);
  s.h = num_f32(h, 0.0f);
  s.angle = num_f32(angle, 0.0f);
  s.r = num_i32(r, 255);
  s.g = num_i32(g, 255);
  s.b = num_i32(b, 255);
  s.a = num_i32(a, 255);
  s.tile_x = num_f32(tile_x, 0.0f);
  s.tile_y = num_f32(tile_y, 0.0f);
  s.tile_w = num_f32(tile_w, -1.0f);
  s.tile_h = num_f32(tile_h, -1.0f);
  s.source_x = num_f32(source_x, 0.0f);
  s.source_y = num_f32(source_y, 0.0f);
  s.source_w = num_f32(source_w, -1.0f);
  s.source_h = num_f32(source_h, -1.0f);
  // Each flag is one bit of flip_bits: 0x101 sets both flips, and 0x100 sets only the vertical
  // one.
  s.flip_horizontally = (flip_bits & DRAW_FLIP_HORIZONTALLY) ? 1u : 0u;
  s.flip_vertically = (flip_bits & DRAW_FLIP_VERTICALLY) ? 1u : 0u;
  s.angle_anchor_x = num_f32(angle_anchor_x, 0.5f);
  s.angle_anchor_y = num_f32(angle_anchor_y, 0.5f);
  s.blendmode = num_i32(blendmode_enum, DRAWCMD_BLEND_ALPHA);
  return drawcmd_pack_sprite(ts, &s);
}

// Same scheme as the sprite packer for command 17: defaults first, then each field from its Ruby
// value, with a missing or non-number coordinate taking 0 and a colour taking 255.
int threadstream_pack_triangle(threadstream *ts, mrb_state *mrb, mrb_value x, mrb_value y, mrb_value x2,
                               mrb_value y2, mrb_value x3, mrb_value y3, mrb_value r, mrb_value g, mrb_value b,
                               mrb_value a, mrb_value path, mrb_value source_x, mrb_value source_y,
                               mrb_value source_x2, mrb_value source_y2, mrb_value source_x3,
                               mrb_value source_y3, mrb_value blendmode_enum) {
  if (!ts || ts->failed) return 0;
  DrawTriangle t;
  drawcmd_triangle_defaults(&t);
  t.x = num_f32(x, 0.0f);
  t.y = num_f32(y, 0.0f);
  t.x2 = num_f32(x2, 0.0f);
  t.y2 = num_f32(y2, 0.0f);
  t.x3 = num_f32(x3, 0.0f);
  t.y3 = num_f32(y3, 0.0f);
  t.r = num_i32(r, 255);
  t.g = num_i32(g, 255);
  t.b = num_i32(b, 255);
  t.a = num_i32(a, 255);
  t.path = draw_ruby_path_text(mrb, path, pixel_text);
  t.source_x = num_f32(source_x, 0.0f);
  t.source_y = num_f32(source_y, 0.0f);
  t.source_x2 = num_f32(source_x2, 0.0f);
  t.source_y2 = num_f32(source_y2, 0.0f);
  t.source_x3 = num_f32(source_x3, 0.0f);
  t.source_y3 = num_f32(source_y3, 0.0f);
  t.blendmode = num_i32(blendmode_enum, DRAWCMD_BLEND_ALPHA);
  return drawcmd_pack_triangle(ts, &t);
}

// Collects every known key in one walk, then builds either a triangle or a sprite from the
// collected slots. No scene, a failed stream or a non-Hash value packs nothing and returns 0.
int draw_hash_primitive(mrb_state *mrb, mrb_value hash) {
  threadstream *ts = drawcmd_current_scene();
  if (!mrb_hash_p(hash) || !ts || ts->failed) return 0;

  HashFields f;
  // Only the bitmask needs zeroing: the value slots are read only when their bit is set.
  f.present = 0;
  mrb_hash_foreach(mrb, mrb_hash_ptr(hash), collect_field, &f);

  // A non-nil :source_x3 selects a triangle. {source_x3: nil} is dropped by collect_field and
  // packs as a sprite.
  if (f.has(PRIMITIVE_KEY_SOURCE_X3)) {
    DrawTriangle t;
    drawcmd_triangle_defaults(&t);
    t.x = f.f32(PRIMITIVE_KEY_X, 0.0f);
    t.y = f.f32(PRIMITIVE_KEY_Y, 0.0f);
    t.x2 = f.f32(PRIMITIVE_KEY_X2, 0.0f);
    t.y2 = f.f32(PRIMITIVE_KEY_Y2, 0.0f);
    t.x3 = f.f32(PRIMITIVE_KEY_X3, 0.0f);
    t.y3 = f.f32(PRIMITIVE_KEY_Y3, 0.0f);
    t.r = f.i32(PRIMITIVE_KEY_R, 255);
    t.g = f.i32(PRIMITIVE_KEY_G, 255);
    t.b = f.i32(PRIMITIVE_KEY_B, 255);
    t.a = f.i32(PRIMITIVE_KEY_A, 255);
    // Without a :path key the path stays whatever drawcmd_triangle_defaults set. With one, a
    // non-String, non-Symbol value gives "pixel".
    if (f.has(PRIMITIVE_KEY_PATH)) t.path = draw_ruby_path_text(mrb, f.value[PRIMITIVE_KEY_PATH], pixel_text);
    t.source_x = f.f32(PRIMITIVE_KEY_SOURCE_X, 0.0f);
    t.source_y = f.f32(PRIMITIVE_KEY_SOURCE_Y, 0.0f);
    t.source_x2 = f.f32(PRIMITIVE_KEY_SOURCE_X2, 0.0f);
    t.source_y2 = f.f32(PRIMITIVE_KEY_SOURCE_Y2, 0.0f);
    t.source_x3 = f.f32(PRIMITIVE_KEY_SOURCE_X3, 0.0f);
    t.source_y3 = f.f32(PRIMITIVE_KEY_SOURCE_Y3, 0.0f);
    t.blendmode = f.i32(PRIMITIVE_KEY_BLENDMODE_ENUM, DRAWCMD_BLEND_ALPHA);
    return drawcmd_pack_triangle(ts, &t);
  }

  // Every field is set here, so the defaults are not filled in first.
  DrawSprite s;
  // No :path key gives "pixel" directly. A :path such as 42 also gives "pixel" through the
  // fallback.
  s.path = f.has(PRIMITIVE_KEY_PATH) ? draw_ruby_path_text(mrb, f.value[PRIMITIVE_KEY_PATH], pixel_text) : pixel_text;
  s.x = f.f32(PRIMITIVE_KEY_X, 0.0f);
  s.y = f.f32(PRIMITIVE_KEY_Y, 0.0f);
  s.w = f.f32(PRIMITIVE_KEY_W, 0.0f);
  s.h = f.f32(PRIMITIVE_KEY_H, 0.0f);
  s.angle = f.f32(PRIMITIVE_KEY_ANGLE, 0.0f);
  // A colour that is no number keeps 255: r: "red" packs as 255, while r: 128 packs as 128.
  s.r = f.i32(PRIMITIVE_KEY_R, 255);
  s.g = f.i32(PRIMITIVE_KEY_G, 255);
  s.b = f.i32(PRIMITIVE_KEY_B, 255);
  s.a = f.i32(PRIMITIVE_KEY_A, 255);
  s.tile_x = f.f32(PRIMITIVE_KEY_TILE_X, 0.0f);
  s.tile_y = f.f32(PRIMITIVE_KEY_TILE_Y, 0.0f);
  s.tile_w = f.f32(PRIMITIVE_KEY_TILE_W, -1.0f);
  s.tile_h = f.f32(PRIMITIVE_KEY_TILE_H, -1.0f);
  s.source_x = f.f32(PRIMITIVE_KEY_SOURCE_X, 0.0f);
  s.source_y = f.f32(PRIMITIVE_KEY_SOURCE_Y, 0.0f);
  s.source_w = f.f32(PRIMITIVE_KEY_SOURCE_W, -1.0f);
  s.source_h = f.f32(PRIMITIVE_KEY_SOURCE_H, -1.0f);
  // flip_horizontally: 0 packs as 1, because Integer 0 is truthy.
  s.flip_horizontally = f.flag(PRIMITIVE_KEY_FLIP_HORIZONTALLY);
  s.flip_vertically = f.flag(PRIMITIVE_KEY_FLIP_VERTICALLY);
  s.angle_anchor_x = f.f32(PRIMITIVE_KEY_ANGLE_ANCHOR_X, 0.5f);
  s.angle_anchor_y = f.f32(PRIMITIVE_KEY_ANGLE_ANCHOR_Y, 0.5f);
  s.blendmode = f.i32(PRIMITIVE_KEY_BLENDMODE_ENUM, DRAWCMD_BLEND_ALPHA);
  return drawcmd_pack_sprite(ts, &s);
}
