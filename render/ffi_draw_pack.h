#pragma once
// Ruby values into sprite and triangle commands: the record packers behind
// FFI::Draw#draw_sprite_4 and the pass walk, and the Hash packer of the hot
// path. Numbers follow threadstream_ruby.h (a field whose value is no number
// takes its default); a path is a String's bytes or a Symbol's name, any
// other value (nil included) gives "pixel". Nothing here calls into Ruby or
// allocates. Defaults: position, size, angle, tile and source origins 0;
// tile and source sizes -1 (not given); colour 255; anchors 0.5; blend 1.
#include <mruby.h>

#include "render/drawcmd.h"
#include "render/threadstream.h"

// Flip bits of threadstream_pack_sprite.
constexpr uint32_t DRAW_FLIP_HORIZONTALLY = 1u << 0;
constexpr uint32_t DRAW_FLIP_VERTICALLY = 1u << 8;

// Record packers: 1 when the command was packed, 0 when the stream is NULL or failed.
// Command 2 from Ruby values (note the argument order angle, a, r, g, b).
int threadstream_pack_sprite(threadstream *ts, mrb_state *mrb, mrb_value x, mrb_value y, mrb_value w, mrb_value h,
                             mrb_value path, mrb_value angle, mrb_value a, mrb_value r, mrb_value g, mrb_value b,
                             mrb_value tile_x, mrb_value tile_y, mrb_value tile_w, mrb_value tile_h,
                             uint32_t flip_bits, mrb_value angle_anchor_x, mrb_value angle_anchor_y,
                             mrb_value source_x, mrb_value source_y, mrb_value source_w, mrb_value source_h,
                             mrb_value blendmode_enum);
// Command 17 from Ruby values.
int threadstream_pack_triangle(threadstream *ts, mrb_state *mrb, mrb_value x, mrb_value y, mrb_value x2,
                               mrb_value y2, mrb_value x3, mrb_value y3, mrb_value r, mrb_value g, mrb_value b,
                               mrb_value a, mrb_value path, mrb_value source_x, mrb_value source_y,
                               mrb_value source_x2, mrb_value source_y2, mrb_value source_x3,
                               mrb_value source_y3, mrb_value blendmode_enum);

// Hash primitives (primitive_keys_intern must have run for this VM)
// Packs a Hash into the current scene in one walk over its entries: command 17 when its
// :source_x3 is present and not nil, else command 2 from the sprite keys it holds (keys
// that are no sprite attribute, and nil values, are passed over; the flips are their
// truthiness). Only stored entries count: a Hash's default value is never asked.
// 1 when packed; 0 for a non-Hash, no current scene or a failed stream.
int draw_hash_primitive(mrb_state *mrb, mrb_value hash);

// Path texts
// A String's bytes or a Symbol's name; fallback for any other value. Points into the
// String or the symbol table: use it before the VM runs again.
DrawText draw_ruby_path_text(mrb_state *mrb, mrb_value value, DrawText fallback);
