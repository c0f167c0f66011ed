#pragma once
// Walking an Array natively, one call per element, for games that walk big
// Arrays every tick: the class Fn (each_send, each_with_index_send, each,
// each_with_index, map) and Array#a_map, #a_each and #value.
//
// Every walk takes the Array's length when it starts and visits at most that
// many elements; each element is read from the Array as it is at that moment
// (a callback may grow or shrink it: added elements are not visited, and the
// walk stops at the current end when it shrank). Exceptions raised by a
// callback leave the method at once. The map forms always return that many
// results (nil where the walk stopped early).
#include <mruby.h>

// Define class Fn with its class methods; the class.
struct RClass *fn_define(mrb_state *mrb);
// Define Array#a_map, #a_each and #value.
void array_iteration_define(mrb_state *mrb);
