#include "render/gl_preload.h"

#include <SDL.h>
#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

static SDL_Thread *gl_preload_thread = NULL;
static void *gl_preload_handle = NULL;
static void *gl_preload_glx_handle = NULL;
static void *gl_preload_driver_handle = NULL;

// The name SDL's desktop GL opens: its own override, else the system's GL.
static const char *gl_preload_library(void) {
  const char *name = SDL_getenv("SDL_OPENGL_LIBRARY");
  return name && *name ? name : "libGL.so.1";
}

// Whether the display will be drawn through Mesa on X11 or Wayland with
// the system's GL: not when another GL library, video driver, renderer or
// GL vendor is asked for, nor where NVIDIA's own driver runs the display.
static int gl_preload_mesa_expected(void) {
  const char *library = SDL_getenv("SDL_OPENGL_LIBRARY");
  const char *video = SDL_getenv("SDL_VIDEODRIVER");
  const char *render = SDL_getenv("SDL_RENDER_DRIVER");
  const char *vendor = SDL_getenv("__GLX_VENDOR_LIBRARY_NAME");
  if (library && *library) return 0;
  if (video && *video && SDL_strcmp(video, "x11") != 0 && SDL_strcmp(video, "wayland") != 0) return 0;
  if (render && *render && SDL_strcmp(render, "opengl") != 0) return 0;
  if (vendor && *vendor && SDL_strcmp(vendor, "mesa") != 0) return 0;
  return access("/proc/driver/nvidia/version", F_OK) != 0;
}

// Mesa's DRI driver, which its GL library opens once it has the display: one
// file that serves every device (swrast, iris, radeonsi ... are names of the
// same file, which the dynamic loader opens once), with the code generator
// it links. It lies in the directory Mesa's loader searches: the first of
// LIBGL_DRIVERS_PATH, else dri/ beside Mesa's GLX library, which is kept
// open too. NULL when it cannot be had.
static void *gl_preload_mesa_driver(void) {
  char path[PATH_MAX];
  const char *drivers = SDL_getenv("LIBGL_DRIVERS_PATH");
  if (drivers && *drivers) {
    const size_t length = strcspn(drivers, ":");
    if (length + sizeof("/swrast_dri.so") > sizeof(path)) return NULL;
    SDL_memcpy(path, drivers, length);
    SDL_strlcpy(path + length, "/swrast_dri.so", sizeof(path) - length);
  } else {
    gl_preload_glx_handle = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    char origin[PATH_MAX];
    if (!gl_preload_glx_handle || dlinfo(gl_preload_glx_handle, RTLD_DI_ORIGIN, origin) != 0 ||
        SDL_snprintf(path, sizeof(path), "%s/dri/swrast_dri.so", origin) >= (int)sizeof(path))
      return NULL;
  }
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

static int gl_preload_main(void *data) {
  (void)data;
  gl_preload_handle = SDL_LoadObject(gl_preload_library());
  if (gl_preload_mesa_expected()) gl_preload_driver_handle = gl_preload_mesa_driver();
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
  if (gl_preload_driver_handle) dlclose(gl_preload_driver_handle);
  gl_preload_driver_handle = NULL;
  if (gl_preload_glx_handle) dlclose(gl_preload_glx_handle);
  gl_preload_glx_handle = NULL;
  if (gl_preload_handle) SDL_UnloadObject(gl_preload_handle);
  gl_preload_handle = NULL;
}
