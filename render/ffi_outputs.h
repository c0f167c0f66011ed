#pragma once
// The native methods of the output layers, TARVIK::OutputsArray#resolved?
// and #add_dwim: what `layer << value` does with whatever a game pushes (a
// primitive, a list of them nested to any depth, an Enumerable of them).
// They call back into Ruby (`primitive_marker`, `to_a` and the layer's
// `array_primitive?` and `mark_and_id!`), so they run inside a Ruby method
// call, where an exception raised there propagates to the game's `<<`.
#include <mruby.h>

// Nesting beyond this many lists is refused, so that a list holding itself
// through an Enumerable cannot exhaust the C stack.
#define OUTPUTS_ADD_DWIM_MAX_DEPTH 64

// Definition
// Defines resolved? and add_dwim on TARVIK::OutputsArray and caches the classes and symbols
// they use (for this VM: call again for a new one). 1; 0, defining nothing, when the engine
// library has no TARVIK::OutputsArray.
int ffi_init_outputs(mrb_state *mrb);

// The algorithms
// 1 when value needs no classification: a Hash, a TARVIK::OpenEntity, a Struct, an object
// answering draw_override, or one whose primitive_marker is neither nil nor :pending.
int outputs_resolved_p(mrb_state *mrb, mrb_value value);
// Adds value to layer (an Array): nil, value types and empty lists add nothing; a resolved
// value is appended as given; a list of resolved values is appended element by element; a
// list the layer's array_primitive? calls one primitive is marked (mark_and_id!) and
// appended; other lists are added element by element, recursively. Raises ArgumentError
// for a list that contains itself or lists nested deeper than OUTPUTS_ADD_DWIM_MAX_DEPTH.
void outputs_add_dwim(mrb_state *mrb, mrb_value layer, mrb_value value);
