#pragma once
// The classes through which the Ruby layer reaches the host: Float#to_s and
// #inspect (bridge/float_text.h), module FFI with
// FFI::File, FFI::Misc (its measuring methods from bridge/ffi_measure.h),
// FFI::MRB, FFI::CPtr and FFI::Compiler, the class Fn, Array#a_map,
// #a_each and #value, TARVIK::Geometry.find_collisions,
// TARVIK::OutputsArray#resolved? and #add_dwim (render/ffi_outputs.h) and the
// functions of MatrixFunctions. Defined once at start-up, on the main
// thread, after the render context exists.
struct GameContext;
struct RenderContext;

// Start and stop.
// Define everything above in ctx->ruby, in that order, and store the module and
// classes into ctx. rc may be NULL (no window). 1; 0 with SDL's error set when a
// definition raised (the exception is cleared, never left pending).
int ffi_init(GameContext *ctx, RenderContext *rc);
// Drop what the bindings keep between calls (a window title not yet applied);
// after the simulation thread has been joined.
void ffi_quit(void);
