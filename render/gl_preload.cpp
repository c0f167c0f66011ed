#include "render/gl_preload.h"

#include <SDL.h>

static SDL_Thread *gl_preload_thread = NULL;
static void *gl_preload_handle = NULL;

// The name SDL's desktop GL opens: its own override, else the system's GL.
static const char *gl_preload_library(void) {
  const char *name = SDL_getenv("SDL_OPENGL_LIBRARY");
  return name && *name ? name : "libGL.so.1";
}

static int gl_preload_main(void *data) {
  (void)data;
  gl_preload_handle = SDL_LoadObject(gl_preload_library());
  return 0;
}

void gl_preload_start(void) {
  if (gl_preload_thread) return;
  gl_preload_thread = SDL_CreateThread(gl_preload_main, "glpreload", NULL);
}

void gl_preload_finish(void) {
  if (!gl_preload_thread) return;
  SDL_WaitThread(gl_preload_thread, NULL);
  gl_preload_thread = NULL;
  if (gl_preload_handle) SDL_UnloadObject(gl_preload_handle);
  gl_preload_handle = NULL;
}
