#pragma once
// What start-up, the main loop and the simulation step share besides the
// GameContext: the render context, the scene being filled and the quit
// flag. The render context and the current scene have one user at a time
// (the main thread before the simulation thread starts and after it is
// joined, the simulation thread in between); the quit flag is atomic.
#include "render/render_context.h"
#include "render/threadstream.h"

// The render context made by start-up and deleted by shutdown; NULL outside that span.
RenderContext *engine_render_context(void);
void engine_set_render_context(RenderContext *rc);

// The scene the draw packers write into; NULL between simulation steps.
threadstream *engine_current_scene(void);
void engine_set_current_scene(threadstream *scene);

// Set by the simulation thread when it ends; the main loop renders until it is set.
int engine_quit_flag(void);
void engine_set_quit_flag(int value);
