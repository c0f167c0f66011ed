#pragma once
// The scene executor: turns one scene (a draw stream of one simulation step:
// the 8-byte header, then draw commands) into calls of SDL's 2D renderer on
// the main thread. It keeps nothing of its own: the grid transform, the clear
// colour, the screen-not-drawn flag, the screenshot canvas and the resource
// maps live in the render context, so they carry over from scene to scene.
//
// Nothing here reports an error: a command whose resource is missing or whose
// SDL call fails is skipped and the scene goes on. Every payload is read in
// full, also where a command is skipped, so that a command packed where it
// does not belong (a drawing command outside a pass, a one-shot command
// inside one) is passed over instead of misread as other commands; only an
// id no writer produces ends the scene, since its length is unknown.
#include "render/render_context.h"
#include "render/threadstream.h"

// Execution
// Executes scene from its read position (the caller rewinds it to show it again).
// skip: an older scene of this iteration, only passes whose result outlives the
// frame (non-transient render targets, the screenshot canvas) are drawn; one-shot
// commands still run. rerun: the scene is shown again, its one-shot commands
// (screenshots, cursors, fullscreen, URL, unload, pixel arrays) do not repeat.
// Leaves the screen as the render target. The caller holds the measure lock.
void renderstream_execute(RenderContext *rc, threadstream *scene, int skip, int rerun);

// Blend modes
// The SDL blend mode of a blendmode_enum: 0 none, 1 blend, 2 add, 3 mod, 4 mul; anything else blend.
SDL_BlendMode scene_executor_blend_mode(int32_t blendmode_enum);
