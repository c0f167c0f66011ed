#include "render/renderstream.h"

#include <SDL.h>

#include "services/cvar.h"

static char *renderstream_filename = NULL;
static SDL_atomic_t renderstream_origin;

int renderstream_init(void) {
  return cvar_register_string("renderstream.filename", "Filename to save render stream to. If empty, no stream is saved.",
                              &renderstream_filename, "");
}

void renderstream_quit(void) {}

uint32_t renderstream_tick_offset(void) {
  const int origin = SDL_AtomicGet(&renderstream_origin);
  if (origin != 0) return (uint32_t)origin;
  // 0 means unset, so a clock that reads 0 counts as 1.
  uint32_t now = SDL_GetTicks();
  if (now == 0) now = 1;
  if (SDL_AtomicCAS(&renderstream_origin, 0, (int)now)) return now;
  return (uint32_t)SDL_AtomicGet(&renderstream_origin);
}

void renderstream_queue_scene(threadstream *scene) { threadstream_free(scene); }
