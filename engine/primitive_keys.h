#pragma once
// The Hash keys the native draw packers read from primitives, interned once
// at start-up so that packing a sprite never looks a name up.
#include <mruby.h>

enum PrimitiveKey {
  PRIMITIVE_KEY_SPRITE,
  PRIMITIVE_KEY_PRIMITIVES,
  PRIMITIVE_KEY_PRIMITIVE_MARKER,
  PRIMITIVE_KEY_PATH,
  PRIMITIVE_KEY_X,
  PRIMITIVE_KEY_Y,
  PRIMITIVE_KEY_W,
  PRIMITIVE_KEY_H,
  PRIMITIVE_KEY_ANGLE,
  PRIMITIVE_KEY_R,
  PRIMITIVE_KEY_G,
  PRIMITIVE_KEY_B,
  PRIMITIVE_KEY_A,
  PRIMITIVE_KEY_TILE_X,
  PRIMITIVE_KEY_TILE_Y,
  PRIMITIVE_KEY_TILE_W,
  PRIMITIVE_KEY_TILE_H,
  PRIMITIVE_KEY_SOURCE_X,
  PRIMITIVE_KEY_SOURCE_Y,
  PRIMITIVE_KEY_SOURCE_W,
  PRIMITIVE_KEY_SOURCE_H,
  PRIMITIVE_KEY_FLIP_HORIZONTALLY,
  PRIMITIVE_KEY_FLIP_VERTICALLY,
  PRIMITIVE_KEY_ANGLE_ANCHOR_X,
  PRIMITIVE_KEY_ANGLE_ANCHOR_Y,
  PRIMITIVE_KEY_BLENDMODE_ENUM,
  PRIMITIVE_KEY_DRAW_OVERRIDE,
  PRIMITIVE_KEY_X2,
  PRIMITIVE_KEY_Y2,
  PRIMITIVE_KEY_X3,
  PRIMITIVE_KEY_Y3,
  PRIMITIVE_KEY_SOURCE_X2,
  PRIMITIVE_KEY_SOURCE_Y2,
  PRIMITIVE_KEY_SOURCE_X3,
  PRIMITIVE_KEY_SOURCE_Y3,
  PRIMITIVE_KEY_COUNT
};

// Interns every key (symbols live as long as the VM).
void primitive_keys_intern(mrb_state *mrb);
// A key's symbol id (0 before primitive_keys_intern).
mrb_sym primitive_key_symbol(PrimitiveKey key);
// A key as a ready Symbol value for Hash lookups (every key has one).
mrb_value primitive_key_value(PrimitiveKey key);
