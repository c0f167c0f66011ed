#pragma once
// The Hash keys the native draw packers read from primitives, interned once
// at start-up so that packing a sprite never looks a name up, and the way
// back from a symbol to its key while a Hash is walked.
#include <mruby.h>

#include <cstdint>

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

// Interns every key (symbols live as long as the VM) and fills the table that
// maps a symbol back to its key. Call again for each new VM.
void primitive_keys_intern(mrb_state *mrb);
// A key's symbol id (0 before primitive_keys_intern).
mrb_sym primitive_key_symbol(PrimitiveKey key);
// A key as a ready Symbol value for Hash lookups (every key has one).
mrb_value primitive_key_value(PrimitiveKey key);
// The key whose symbol is sym, or PRIMITIVE_KEY_COUNT for any other symbol (below).
inline PrimitiveKey primitive_key_of(mrb_sym sym);

// The table behind primitive_key_of, inline because it runs once per entry of every
// Hash sprite: open addressing with linear probing, kept at most a third full so that a
// lookup almost always ends at its first or second slot. Symbol ids are not dense, so
// they never index an array directly. A slot with symbol 0 is empty.
enum { PRIMITIVE_KEY_SLOT_BITS = 7, PRIMITIVE_KEY_SLOTS = 1 << PRIMITIVE_KEY_SLOT_BITS };
struct PrimitiveKeySlot {
  mrb_sym sym;
  PrimitiveKey key;
};
extern PrimitiveKeySlot primitive_key_slots[PRIMITIVE_KEY_SLOTS];

inline uint32_t primitive_key_slot(mrb_sym sym) {
  return ((uint32_t)sym * 2654435761u) >> (32 - PRIMITIVE_KEY_SLOT_BITS);
}

inline PrimitiveKey primitive_key_of(mrb_sym sym) {
  if (sym == 0) return PRIMITIVE_KEY_COUNT;
  for (uint32_t slot = primitive_key_slot(sym);; slot = (slot + 1) & (PRIMITIVE_KEY_SLOTS - 1)) {
    const PrimitiveKeySlot &entry = primitive_key_slots[slot];
    if (entry.sym == sym) return entry.key;
    if (entry.sym == 0) return PRIMITIVE_KEY_COUNT;
  }
}
