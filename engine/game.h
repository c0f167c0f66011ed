#pragma once
// The host's side of the runtime object: the values start-up hands to the
// Ruby layer, the creation of TARVIK::Runtime and the cvar mirror, and the
// per-step call into its tick pipeline.
#include <mruby.h>

#include "engine/game_context.h"

// Interns __sdl_tick__, clears the key slots, builds the joined command line (a 255-byte
// String) and the program path, asks TARVIKRuntime.argv_window_scale for the window scale
// (1.0 when it raises or answers no number), sets output and logical size to 1280 x 720.
void game_pre_init(GameContext *ctx, int argc, char **argv);
// Caches the Ruby classes, creates the runtime with TARVIKRuntime.new, keeps its FFI::Draw
// instance and mirrors every cvar into $cvars. An exception on the way is written to standard
// output as its inspect text and ends the process with status -1.
void game_init(GameContext *ctx, int argc, char **argv);
// Calls __sdl_tick__ on the runtime with SDL's 64-bit millisecond clock; its result.
mrb_value game_tick(GameContext *ctx);

// The interned __sdl_tick__ (0 before game_pre_init).
mrb_sym game_sdl_tick_symbol(void);
