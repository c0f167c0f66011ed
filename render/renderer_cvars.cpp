/*
 * Holds the renderer's settings in one static struct, registers them as four cvars and hands out
 * read access.
 */
#include "render/render_context.h"
#include "services/cvar.h"

static RendererCvars renderer_cvar_values = {0, 0, 1, 50};

int register_renderer_cvars(void) {
  // The && short-circuits: the first registration that fails skips the rest and returns 0.
  return cvar_register_bool("renderer.fullscreen", "True if we should use the whole display",
                            &renderer_cvar_values.fullscreen, 0) &&
         cvar_register_bool("renderer.start_headless", "True if we shouldn't show a window at startup",
                            &renderer_cvar_values.start_headless, 0) &&
         cvar_register_bool("renderer.vsync", "True if we should sync-to-vblank when presenting",
                            &renderer_cvar_values.vsync, 1) &&
         cvar_register_uint("renderer.background_sleep",
                            "Milliseconds to sleep per frame when in the background (zero to disable)",
                            &renderer_cvar_values.background_sleep, 50);
}

// The pointer is to static storage, so it stays valid for the whole run.
const RendererCvars *renderer_cvars(void) { return &renderer_cvar_values; }
