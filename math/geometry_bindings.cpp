#include "math/geometry_bindings.h"

#include <SDL.h>
#include <mruby/array.h>
#include <mruby/hash.h>

#include <cstdint>
#include <cstring>

#include "math/quadtree.h"

static mrb_sym geometry_sym_x, geometry_sym_y, geometry_sym_w, geometry_sym_h;

// The native memory of one search. Freed by the destructor, so that an
// element whose `x` raises (the raise unwinds through this frame) leaks nothing.
struct CollisionScratch {
  QuadtreeItem *items = nullptr;
  int32_t *answers = nullptr;
  ~CollisionScratch() {
    SDL_free(items);
    SDL_free(answers);
  }
};

// The component rule: an Integer or a Float in single precision, anything else 0.0.
static float geometry_number(mrb_value value) {
  if (mrb_integer_p(value)) return (float)mrb_integer(value);
  if (mrb_float_p(value)) return (float)mrb_float(value);
  return 0.0f;
}

// Who the element is, as Ruby's identity sees it: the object for heap
// values, the value itself for immediates.
static void geometry_identity(mrb_value value, QuadtreeItem *item) {
  item->identity_kind = (uint32_t)mrb_type(value);
  switch (mrb_type(value)) {
    case MRB_TT_FALSE:
    case MRB_TT_TRUE:
      item->identity = mrb_nil_p(value) ? 0 : 1;
      break;
    case MRB_TT_INTEGER:
      item->identity = (uint64_t)mrb_integer(value);
      break;
    case MRB_TT_SYMBOL:
      item->identity = (uint64_t)mrb_symbol(value);
      break;
    case MRB_TT_FLOAT: {
      const mrb_float f = mrb_float(value);
      uint64_t bits = 0;
      std::memcpy(&bits, &f, sizeof(f) < sizeof(bits) ? sizeof(f) : sizeof(bits));
      item->identity = bits;
      break;
    }
    case MRB_TT_CPTR:
      item->identity = (uint64_t)(uintptr_t)mrb_cptr(value);
      break;
    default:
      item->identity = (uint64_t)(uintptr_t)mrb_ptr(value);
      break;
  }
}

static mrb_value geometry_call(mrb_state *mrb, mrb_value element, mrb_sym method) {
  return mrb_funcall_argv(mrb, element, method, 0, NULL);
}

// find_collisions(array): {element => first other element it overlaps}.
static mrb_value geometry_find_collisions(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value array;
  mrb_get_args(mrb, "A!", &array);
  const mrb_value result = mrb_hash_new(mrb);
  if (mrb_nil_p(array) || RARRAY_LEN(array) == 0) return result;
  const mrb_int length = RARRAY_LEN(array);
  if (length > INT32_MAX) mrb_raise(mrb, E_ARGUMENT_ERROR, "find_collisions: too many elements");
  const int32_t count = (int32_t)length;

  // The elements as they are now, held for the whole call: an `x` that
  // empties the Array must not let an element be collected while the
  // search still refers to it.
  const mrb_value elements = mrb_ary_new_from_values(mrb, count, RARRAY_PTR(array));

  CollisionScratch scratch;
  scratch.items = (QuadtreeItem *)SDL_malloc((size_t)count * sizeof(QuadtreeItem));
  scratch.answers = (int32_t *)SDL_malloc((size_t)count * sizeof(int32_t));
  if (!scratch.items || !scratch.answers) mrb_exc_raise(mrb, mrb_obj_value(mrb->nomem_err));

  const int arena = mrb_gc_arena_save(mrb);
  for (int32_t i = 0; i < count; i++) {
    const mrb_value element = mrb_ary_ref(mrb, elements, i);
    QuadtreeItem *item = &scratch.items[i];
    item->x = geometry_number(geometry_call(mrb, element, geometry_sym_x));
    item->y = geometry_number(geometry_call(mrb, element, geometry_sym_y));
    item->w = geometry_number(geometry_call(mrb, element, geometry_sym_w));
    item->h = geometry_number(geometry_call(mrb, element, geometry_sym_h));
    geometry_identity(element, item);
    mrb_gc_arena_restore(mrb, arena);
  }

  if (!quadtree_find_collisions(scratch.items, count, scratch.answers)) {
    mrb_exc_raise(mrb, mrb_obj_value(mrb->nomem_err));
  }

  // A later store under an equal key replaces the earlier one, as any Hash store does.
  for (int32_t i = 0; i < count; i++) {
    if (scratch.answers[i] == QUADTREE_NONE) continue;
    mrb_hash_set(mrb, result, mrb_ary_ref(mrb, elements, i), mrb_ary_ref(mrb, elements, scratch.answers[i]));
    mrb_gc_arena_restore(mrb, arena);
  }
  return result;
}

struct RClass *ffi_init_geometry(mrb_state *mrb) {
  geometry_sym_x = mrb_intern_lit(mrb, "x");
  geometry_sym_y = mrb_intern_lit(mrb, "y");
  geometry_sym_w = mrb_intern_lit(mrb, "w");
  geometry_sym_h = mrb_intern_lit(mrb, "h");
  struct RClass *tarvik = mrb_define_module(mrb, "TARVIK");
  struct RClass *geometry = mrb_define_module_under(mrb, tarvik, "Geometry");
  mrb_define_module_function(mrb, geometry, "find_collisions", geometry_find_collisions, MRB_ARGS_REQ(1));
  return geometry;
}
