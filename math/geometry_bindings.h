#pragma once
// TARVIK::Geometry.find_collisions: for every element of an Array of
// rectangles (anything answering x, y, w and h), the other element it
// overlaps first, found through a quadtree (math/quadtree.h).
#include <mruby.h>

// Start.
// Define find_collisions as a module function of TARVIK::Geometry (made when the engine library
// has not made it; it is mixed into other classes, whose instances then answer it too, ignoring
// the receiver); the module. Raises like any definition.
struct RClass *ffi_init_geometry(mrb_state *mrb);
