/*
 * Interns the primitive key names as symbols and fills the open-addressed table that
 * primitive_key_of reads. The names are listed in enum order, so name i belongs to key i.
 */
#include "render/primitive_keys.h"

#include <cstring>

static const char *const primitive_key_names[PRIMITIVE_KEY_COUNT] = {
    "sprite",         "primitives",        "primitive_marker", "path",           "x",
    "y",              "w",                 "h",                "angle",          "r",
    "g",              "b",                 "a",                "tile_x",         "tile_y",
    "tile_w",         "tile_h",            "source_x",         "source_y",       "source_w",
    "source_h",       "flip_horizontally", "flip_vertically",  "angle_anchor_x", "angle_anchor_y",
    "blendmode_enum", "draw_override",     "x2",               "y2",             "x3",
    "y3",             "source_x2",         "source_y2",        "source_x3",      "source_y3",
};

static mrb_sym primitive_key_syms[PRIMITIVE_KEY_COUNT];

// 35 keys times 3 is 105, below 128 slots, so the table stays under a third full and every probe
// run reaches an empty slot.
static_assert(PRIMITIVE_KEY_COUNT * 3 < PRIMITIVE_KEY_SLOTS, "keep the key table sparse");
PrimitiveKeySlot primitive_key_slots[PRIMITIVE_KEY_SLOTS];

void primitive_keys_intern(mrb_state *mrb) {
  // Clears the previous VM's symbols before the table is refilled.
  memset(primitive_key_slots, 0, sizeof(primitive_key_slots));
  for (int i = 0; i < PRIMITIVE_KEY_COUNT; i++) {
    const mrb_sym sym = mrb_intern_cstr(mrb, primitive_key_names[i]);
    primitive_key_syms[i] = sym;
    uint32_t slot = primitive_key_slot(sym);
    while (primitive_key_slots[slot].sym != 0) slot = (slot + 1) & (PRIMITIVE_KEY_SLOTS - 1);
    primitive_key_slots[slot].sym = sym;
    primitive_key_slots[slot].key = (PrimitiveKey)i;
  }
}

mrb_sym primitive_key_symbol(PrimitiveKey key) {
  // Any key out of range, PRIMITIVE_KEY_COUNT included, gives 0.
  return key >= 0 && key < PRIMITIVE_KEY_COUNT ? primitive_key_syms[key] : 0;
}

mrb_value primitive_key_value(PrimitiveKey key) { return mrb_symbol_value(primitive_key_symbol(key)); }
