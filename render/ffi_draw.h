#pragma once
// FFI::Draw: the class through which Ruby code packs draw commands into the
// current scene (drawcmd_current_scene). Its 24 methods parse their
// arguments first (TypeError and ArgumentError come from there, before
// anything is packed), then append one command and return nil; with no
// scene open they pack nothing. The instance prints and serialises as "".
//
// Where a binding takes a path or font that may be absent (draw_triangle,
// the labels), a String gives its bytes, a Symbol its name and nil the
// absent string; any other value is a TypeError. upload_pixel_array takes
// exactly width x height pixels, each side at most FFI_DRAW_PIXEL_ARRAY_MAX_SIDE,
// else ArgumentError.
#include <mruby.h>

#define FFI_DRAW_PIXEL_ARRAY_MAX_SIDE 16384

// Definition
// Defines (or reopens) class Draw under ffi_module with its methods, in the order
// draw_triangle, draw_solid, draw_solid_2, draw_sprite, draw_sprite_2, draw_sprite_3,
// draw_sprite_4, draw_sprite_hash, draw_label, draw_label_2, draw_label_3, draw_line,
// draw_line_2, draw_border, draw_border_2, draw_screenshot, set_grid, unload_sprite,
// set_cursor, set_system_cursor, toggle_cursor, toggle_fullscreen, upload_pixel_array,
// openurl, then to_s, inspect and serialize. Returns the class; raises TypeError (from
// the VM) when FFI::Draw is taken by something that is no class.
struct RClass *ffi_draw_define(mrb_state *mrb, struct RClass *ffi_module);
