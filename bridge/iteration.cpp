#include "bridge/iteration.h"

#include <mruby/array.h>
#include <mruby/class.h>

// `call`, interned when the methods are defined: every VM that can reach
// them has run the definitions first.
static mrb_sym iteration_call_sym = 0;

enum IterationForm {
  ITERATION_EACH,        // target.method(element)
  ITERATION_WITH_INDEX,  // target.method(element, index)
  ITERATION_MAP          // target.method(element), results collected
};

// The one walk behind every method: nil, or the new Array for the map form.
static mrb_value iteration_walk(mrb_state *mrb, mrb_value array, mrb_value target, mrb_sym method,
                                IterationForm form) {
  const mrb_int count = RARRAY_LEN(array);
  const mrb_value result = form == ITERATION_MAP ? mrb_ary_new_capa(mrb, count) : mrb_nil_value();
  const int arena = mrb_gc_arena_save(mrb);  // the result stays below this mark

  for (mrb_int i = 0; i < count; i++) {
    // Looked up again for every element: the callback may have reallocated
    // or shortened the Array. Beyond its current end there is nothing to read.
    if (i >= RARRAY_LEN(array)) break;
    mrb_value argv[2] = {mrb_ary_ref(mrb, array, i), mrb_int_value(mrb, i)};
    const mrb_value value = mrb_funcall_argv(mrb, target, method, form == ITERATION_WITH_INDEX ? 2 : 1, argv);
    // Pushed at once so the collector sees every result; the capacity was
    // reserved, so this never reallocates.
    if (form == ITERATION_MAP) mrb_ary_push(mrb, result, value);
    mrb_gc_arena_restore(mrb, arena);
  }
  if (form == ITERATION_MAP && RARRAY_LEN(result) < count) mrb_ary_set(mrb, result, count - 1, mrb_nil_value());
  return result;
}

// Fn.each_send(array, receiver, method): receiver.method(element) for each; nil. A nil array does nothing.
static mrb_value fn_each_send(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value array, receiver;
  mrb_sym method;
  mrb_get_args(mrb, "A!on", &array, &receiver, &method);
  if (mrb_nil_p(array)) return mrb_nil_value();
  return iteration_walk(mrb, array, receiver, method, ITERATION_EACH);
}

// Fn.each_with_index_send(array, receiver, method): receiver.method(element, index); nil.
static mrb_value fn_each_with_index_send(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value array, receiver;
  mrb_sym method;
  mrb_get_args(mrb, "Aon", &array, &receiver, &method);
  return iteration_walk(mrb, array, receiver, method, ITERATION_WITH_INDEX);
}

// Fn.each(array, &block): block.call(element); nil.
static mrb_value fn_each(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value array, block;
  mrb_get_args(mrb, "A&!", &array, &block);
  return iteration_walk(mrb, array, block, iteration_call_sym, ITERATION_EACH);
}

// Fn.each_with_index(array, &block): block.call(element, index); nil.
static mrb_value fn_each_with_index(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value array, block;
  mrb_get_args(mrb, "A&!", &array, &block);
  return iteration_walk(mrb, array, block, iteration_call_sym, ITERATION_WITH_INDEX);
}

// Fn.map(array, &block): the block's results in a new Array.
static mrb_value fn_map(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value array, block;
  mrb_get_args(mrb, "A&!", &array, &block);
  return iteration_walk(mrb, array, block, iteration_call_sym, ITERATION_MAP);
}

// Array#a_map(&block): as Fn.map on self.
static mrb_value array_a_map(mrb_state *mrb, mrb_value self) {
  mrb_value block;
  mrb_get_args(mrb, "&!", &block);
  return iteration_walk(mrb, self, block, iteration_call_sym, ITERATION_MAP);
}

// Array#a_each(&block): as Fn.each on self; nil, not self.
static mrb_value array_a_each(mrb_state *mrb, mrb_value self) {
  mrb_value block;
  mrb_get_args(mrb, "&!", &block);
  return iteration_walk(mrb, self, block, iteration_call_sym, ITERATION_EACH);
}

// Array#value(index): the element, counting from the end when negative; nil outside the Array.
static mrb_value array_value(mrb_state *mrb, mrb_value self) {
  mrb_int index;
  mrb_get_args(mrb, "i", &index);
  return mrb_ary_ref(mrb, self, index);
}

struct RClass *fn_define(mrb_state *mrb) {
  iteration_call_sym = mrb_intern_lit(mrb, "call");
  struct RClass *fn = mrb_define_class(mrb, "Fn", mrb->object_class);
  mrb_define_class_method(mrb, fn, "each_send", fn_each_send, MRB_ARGS_REQ(3));
  mrb_define_class_method(mrb, fn, "each_with_index_send", fn_each_with_index_send, MRB_ARGS_REQ(3));
  mrb_define_class_method(mrb, fn, "each", fn_each, MRB_ARGS_REQ(1) | MRB_ARGS_BLOCK());
  mrb_define_class_method(mrb, fn, "each_with_index", fn_each_with_index, MRB_ARGS_REQ(1) | MRB_ARGS_BLOCK());
  mrb_define_class_method(mrb, fn, "map", fn_map, MRB_ARGS_REQ(1) | MRB_ARGS_BLOCK());
  return fn;
}

void array_iteration_define(mrb_state *mrb) {
  iteration_call_sym = mrb_intern_lit(mrb, "call");
  struct RClass *array = mrb->array_class;
  mrb_define_method(mrb, array, "a_map", array_a_map, MRB_ARGS_BLOCK());
  mrb_define_method(mrb, array, "a_each", array_a_each, MRB_ARGS_BLOCK());
  mrb_define_method(mrb, array, "value", array_value, MRB_ARGS_REQ(1));
}
