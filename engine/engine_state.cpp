#include "engine/engine_state.h"

#include "render/drawcmd.h"

static RenderContext *engine_rc = NULL;
static SDL_atomic_t engine_quit;

RenderContext *engine_render_context(void) { return engine_rc; }
void engine_set_render_context(RenderContext *rc) { engine_rc = rc; }

// The draw packers keep the current scene; the engine opens and closes it.
threadstream *engine_current_scene(void) { return drawcmd_current_scene(); }
void engine_set_current_scene(threadstream *scene) { drawcmd_set_current_scene(scene); }

int engine_quit_flag(void) { return SDL_AtomicGet(&engine_quit); }
void engine_set_quit_flag(int value) { SDL_AtomicSet(&engine_quit, value); }
