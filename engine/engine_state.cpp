#include "engine/engine_state.h"

static RenderContext *engine_rc = NULL;
static threadstream *engine_scene = NULL;
static SDL_atomic_t engine_quit;

RenderContext *engine_render_context(void) { return engine_rc; }
void engine_set_render_context(RenderContext *rc) { engine_rc = rc; }

threadstream *engine_current_scene(void) { return engine_scene; }
void engine_set_current_scene(threadstream *scene) { engine_scene = scene; }

int engine_quit_flag(void) { return SDL_AtomicGet(&engine_quit); }
void engine_set_quit_flag(int value) { SDL_AtomicSet(&engine_quit, value); }
