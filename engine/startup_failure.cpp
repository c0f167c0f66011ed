#include <physfs.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/engine_library.h"
#include "engine/startup.h"
#include "render/gl_preload.h"
#include "render/render_context.h"
#include "services/janitor.h"

int startup_unattended(void) {
  if (renderer_cvars()->start_headless) return 1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) return 1;
    return SDL_GetNumVideoDisplays() < 1;
  }
  const char *x11 = SDL_getenv("DISPLAY");
  const char *wayland = SDL_getenv("WAYLAND_DISPLAY");
  return !(x11 && *x11) && !(wayland && *wayland);
}

void startup_failure(const char *fmt, ...) {
  char message[256];
  va_list ap;
  va_start(ap, fmt);
  SDL_vsnprintf(message, sizeof(message), fmt, ap);
  va_end(ap);

  std::fprintf(stderr, "\n\n%s:\n%s\n\n", "Startup failure!", message);
  std::fflush(stderr);
  if (!startup_unattended()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Startup failure!", message, NULL);
  // The janitors may be running (they start before several steps that can
  // fail) and call into SDL: they stop before SDL shuts down under them. The
  // library loader and the GL preload may still be running too.
  engine_library_abandon();
  gl_preload_finish();
  janitor_quit();
  if (PHYSFS_isInit()) PHYSFS_deinit();
  SDL_Quit();
  std::exit(1);
}
