#pragma once
// FFI::Misc#calcstringbox and #calcspritebox: the sizes of text and sprites
// for the Ruby layer, measured on the simulation thread from the render
// context's fonts and textures (render/measure.h) without drawing anything.
#include <mruby.h>

struct RenderContext;

// Define calcstringbox and calcspritebox on misc_class, measuring in rc (kept, not
// copied; NULL: no window, so text measures [0.0, 0.0] and sprites by their files).
void ffi_measure_define(mrb_state *mrb, struct RClass *misc_class, RenderContext *rc);
