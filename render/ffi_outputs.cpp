// Classifying what a game pushes into an output layer. Lists are read by
// index with a bounds check on every read (mrb_ary_entry) and their length
// is taken once before a loop: the Ruby calls made on the way may change any
// Array, and a layer fed while it is walked must not make the walk endless.
#include "render/ffi_outputs.h"

#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/variable.h>

namespace {

// Filled by ffi_init_outputs. A class pointer is NULL when its constant is missing, and is_kind
// and is_value_type treat NULL as no match.
struct OutputsNames {
  struct RClass *outputs_array;
  struct RClass *open_entity;
  struct RClass *struct_class;
  struct RClass *value_type;
  struct RClass *enumerable;
  mrb_sym primitive_marker, draw_override, pending, mark_and_id, array_primitive, to_a;
};

// A single namespace-level cache, shared by every VM; each ffi_init_outputs call overwrites it.
OutputsNames names;

// Checks mrb_const_defined_at before mrb_const_get, so a missing constant gives NULL instead of
// raising. A constant holding something other than a class or module also gives NULL.
struct RClass *constant_class(mrb_state *mrb, struct RClass *outer, const char *name) {
  if (!outer) return nullptr;
  const mrb_sym sym = mrb_intern_cstr(mrb, name);
  if (!mrb_const_defined_at(mrb, mrb_obj_value(outer), sym)) return nullptr;
  mrb_value value = mrb_const_get(mrb, mrb_obj_value(outer), sym);
  return (mrb_class_p(value) || mrb_module_p(value)) ? mrb_class_ptr(value) : nullptr;
}

// String, Symbol, numbers, true and false: values, never primitives.
int is_value_type(mrb_state *mrb, mrb_value v) {
  switch (mrb_type(v)) {
    case MRB_TT_INTEGER:
    case MRB_TT_FLOAT:
    case MRB_TT_SYMBOL:
    case MRB_TT_STRING:
    case MRB_TT_TRUE:
      return 1;
    case MRB_TT_FALSE:
      // In mruby MRB_TT_FALSE covers both false and nil; only false counts as a value.
      return !mrb_nil_p(v);
    default:
      return names.value_type && mrb_obj_is_kind_of(mrb, v, names.value_type);
  }
}

int is_kind(mrb_state *mrb, mrb_value v, struct RClass *cls) { return cls && mrb_obj_is_kind_of(mrb, v, cls); }

// open is a stack of the Arrays being walked: open[0] is the layer, and depth counts the entries
// in use.
struct DwimWalk {
  mrb_state *mrb;
  mrb_value layer;
  struct RArray *open[OUTPUTS_ADD_DWIM_MAX_DEPTH + 1];  // the lists being added, outermost first
  int depth;
};

// Runs before a list is pushed. The walk starts at depth 1, and 64 nested lists fill open[1..64],
// so the 65th raises before writing past open[64]. Identity is by RArray pointer: an equal but
// distinct Array is accepted.
void refuse_list(DwimWalk *w, struct RArray *list) {
  mrb_state *mrb = w->mrb;
  if (w->depth > OUTPUTS_ADD_DWIM_MAX_DEPTH) {
    mrb_raisef(mrb, E_ARGUMENT_ERROR, "outputs: lists nested more than %d deep can't be drawn",
               (int)OUTPUTS_ADD_DWIM_MAX_DEPTH);
  }
  for (int i = 0; i < w->depth; i++) {
    if (w->open[i] == list) mrb_raise(mrb, E_ARGUMENT_ERROR, "outputs: a list that contains itself can't be drawn");
  }
}

void add(DwimWalk *w, mrb_value value) {
  mrb_state *mrb = w->mrb;
  if (mrb_nil_p(value)) return;

  mrb_value collection = value;
  // A Hash or Struct skips the value-type, empty and Enumerable checks; outputs_resolved_p accepts
  // it and it is pushed below.
  if (!mrb_hash_p(value) && !is_kind(mrb, value, names.struct_class)) {
    if (is_value_type(mrb, value)) return;
    if (mrb_array_p(value)) {
      if (RARRAY_LEN(value) == 0) return;
    } else if (is_kind(mrb, value, names.enumerable)) {
      // An Enumerable is replaced by its to_a result. The original value is still what gets pushed
      // when that result is resolved or is no Array.
      collection = mrb_funcall_argv(mrb, value, names.to_a, 0, nullptr);
      mrb_gc_protect(mrb, collection);
      if (mrb_array_p(collection) && RARRAY_LEN(collection) == 0) return;
    }
  }

  // Pushes value, not collection. An Array that itself answers draw_override, or has a non-pending
  // marker, goes in whole as one entry.
  if (outputs_resolved_p(mrb, collection) || !mrb_array_p(collection)) {
    mrb_ary_push(mrb, w->layer, value);
    return;
  }

  struct RArray *list = mrb_ary_ptr(collection);
  refuse_list(w, list);
  w->open[w->depth++] = list;

  const mrb_int count = RARRAY_LEN(collection);
  int all_resolved = 1;
  // The scan stops at the first unresolved element; each test may call primitive_marker.
  for (mrb_int i = 0; i < count && all_resolved; i++) {
    all_resolved = outputs_resolved_p(mrb, mrb_ary_entry(collection, i));
  }
  if (all_resolved) {
    // The elements are appended, not the list: [h1, h2] adds h1 and h2.
    mrb_ary_concat(mrb, w->layer, collection);
  } else if (mrb_test(mrb_funcall_argv(mrb, w->layer, names.array_primitive, 1, &collection))) {
    mrb_funcall_argv(mrb, w->layer, names.mark_and_id, 1, &collection);
    mrb_ary_push(mrb, w->layer, collection);
  } else {
    for (mrb_int i = 0; i < count; i++) {
      // Saving and restoring the arena per element keeps the temporaries made inside the recursion
      // (to_a results, markers) from piling up in the GC arena over a long list.
      const int arena = mrb_gc_arena_save(mrb);
      add(w, mrb_ary_entry(collection, i));
      mrb_gc_arena_restore(mrb, arena);
    }
  }
  w->depth--;
}

mrb_value outputs_array_resolved(mrb_state *mrb, mrb_value) {
  mrb_value value;
  mrb_get_args(mrb, "o", &value);
  return mrb_bool_value(outputs_resolved_p(mrb, value) != 0);
}

mrb_value outputs_array_add_dwim(mrb_state *mrb, mrb_value self) {
  mrb_value value;
  mrb_get_args(mrb, "o", &value);
  outputs_add_dwim(mrb, self, value);
  return self;
}

}  // namespace

int ffi_init_outputs(mrb_state *mrb) {
  // Reset first, so a constant missing in this VM leaves NULL rather than a class pointer cached
  // from a previous VM.
  names = OutputsNames();
  struct RClass *tarvik = constant_class(mrb, mrb->object_class, "TARVIK");
  names.outputs_array = constant_class(mrb, tarvik, "OutputsArray");
  names.open_entity = constant_class(mrb, tarvik, "OpenEntity");
  names.struct_class = constant_class(mrb, mrb->object_class, "Struct");
  names.value_type = constant_class(mrb, mrb->object_class, "ValueType");
  names.enumerable = constant_class(mrb, mrb->object_class, "Enumerable");
  names.primitive_marker = mrb_intern_lit(mrb, "primitive_marker");
  names.draw_override = mrb_intern_lit(mrb, "draw_override");
  names.pending = mrb_intern_lit(mrb, "pending");
  names.mark_and_id = mrb_intern_lit(mrb, "mark_and_id!");
  names.array_primitive = mrb_intern_lit(mrb, "array_primitive?");
  names.to_a = mrb_intern_lit(mrb, "to_a");
  // The symbols are interned even when 0 is returned.
  if (!names.outputs_array) return 0;
  mrb_define_method(mrb, names.outputs_array, "resolved?", outputs_array_resolved, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, names.outputs_array, "add_dwim", outputs_array_add_dwim, MRB_ARGS_REQ(1));
  return 1;
}

// The cheapest tests run first and call no Ruby methods. Only then are draw_override and
// primitive_marker asked.
int outputs_resolved_p(mrb_state *mrb, mrb_value value) {
  if (mrb_hash_p(value) || is_kind(mrb, value, names.open_entity) || is_kind(mrb, value, names.struct_class)) return 1;
  if (mrb_respond_to(mrb, value, names.draw_override)) return 1;
  // An object that does not even answer primitive_marker is no primitive yet.
  if (!mrb_respond_to(mrb, value, names.primitive_marker)) return 0;
  mrb_value marker = mrb_funcall_argv(mrb, value, names.primitive_marker, 0, nullptr);
  // Markers: nil gives 0, :pending gives 0, :sprite gives 1, and false gives 1 because it is
  // neither nil nor a Symbol.
  return !mrb_nil_p(marker) && !(mrb_symbol_p(marker) && mrb_symbol(marker) == names.pending);
}

void outputs_add_dwim(mrb_state *mrb, mrb_value layer, mrb_value value) {
  if (!mrb_array_p(layer)) {
    mrb_raisef(mrb, E_TYPE_ERROR, "add_dwim needs an Array layer, not %s", mrb_obj_classname(mrb, layer));
  }
  DwimWalk w;
  w.mrb = mrb;
  w.layer = layer;
  // The layer counts as open: adding a layer to itself is a list that contains itself.
  w.open[0] = mrb_ary_ptr(layer);
  // Depth 1 because the layer holds open[0]; layer.add_dwim(layer) is therefore refused as a list
  // that contains itself.
  w.depth = 1;
  add(&w, value);
}
