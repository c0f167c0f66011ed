#pragma once
// The pass walk: after the game's tick, the render passes the runtime holds
// (render targets first, the screen last) and their output layers are
// packed into the current scene (drawcmd_current_scene) as one passes
// command, with the pixel-array uploads before it and the screenshots after.
// Hash sprites, entities and attribute objects are packed natively; solids,
// labels, lines, borders, Array sprites and mixed primitives go through the
// runtime's Ruby drawing methods.
//
// Every call into Ruby is followed by the caller's exception check, which
// reports a pending exception and clears it: one failing element is logged
// and the walk goes on with the next; every pass is still closed with its
// end-of-pass command. Lists are read by index with a bounds check on every
// read, their length taken once before the loop.
#include <mruby.h>

struct PassWalk {
  mrb_state *mrb;
  mrb_value runtime;                       // the TARVIK::Runtime instance
  mrb_value ffi_draw;                      // its FFI::Draw instance, handed to draw_override
  struct RClass *open_entity;              // TARVIK::OpenEntity; NULL when there is none
  int production;                          // 1: the debug layers are not drawn
  int (*exception_check)(mrb_state *mrb);  // reports and clears a pending exception; 1 when there was one
};

// The walk
// Runs the runtime's pixel_arrays, packs command 8 with every pass of the runtime's
// `passes` (their headers from target, render_transient, render_width, render_height and
// the pass's background_color and clear_before_render; their layers, or the runtime's
// `primitives(pass)` hook when it has one; each pass closed by 9), then, when
// take_screenshot was truthy, runs draw_screenshots. 1 when the passes command was
// packed; 0, touching nothing, without a VM or an open scene.
int pack_render_passes(const PassWalk *walk);

// One element of a sprites layer (or a sprite of a mixed layer): nil nothing; a Hash
// natively (draw_hash_primitive); a TARVIK::OpenEntity through its as_hash; an Array
// through the runtime's draw_sprite; an object answering draw_override through that, with
// the FFI::Draw instance; any other object through its attribute readers: a sprite when its
// w or h is not nil, else a triangle from x, y, x2, y2, x3, y3. A reader that raises gives
// its field the default; its exception is reported once for the element.
void draw_output_element(const PassWalk *walk, mrb_value value);
