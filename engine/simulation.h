#pragma once
// The simulation thread: it owns the Ruby VM while the game runs and makes
// one simulation step every 1/60 s on the performance counter. A step
// starts a scene, loads queued Ruby files, feeds frame rates and input to
// the runtime, runs its tick pipeline, hands the scene to the main thread,
// decides whether to go on and publishes the log.
#include <SDL.h>

#include "engine/game_context.h"
#include "render/render_context.h"

// The thread's entry (data: the RenderContext): steps on the 60 Hz schedule until a step
// says stop or the quit flag is set, then sets the quit flag; 0.
int simulation_thread(void *render_context);
// One step; 1 to go on, 0 to end the thread (a quit request, or no stream for a scene).
int simulation_step(void);

// The render context the step talks to (set by simulation_thread; tests set it directly); also routes the
// input code's runtime calls to game_context's runtime.
void simulation_set_render_context(RenderContext *rc);
