#pragma once
// The main thread's rendering state: the window, the renderer, the two
// stream queues shared with the simulation thread and the scene on screen.
// One render iteration hands the window's events to the simulation thread
// as an event batch, takes the scenes it queued and presents a frame.
//
// Scene execution is not built yet: an iteration keeps the newest scene as
// the one on screen (the older ones go to the render-stream recorder) and
// only clears the window to the clear colour and presents it. The window
// icon, the fallback texture, the default font and the resource maps come
// with the renderer itself.
#include <SDL.h>

#include <cstdint>

#include "render/threadstream.h"
#include "render/threadstreamqueue.h"
#include "services/fps.h"

struct RenderContext {
  SDL_Window *window;
  SDL_Renderer *renderer;
  threadstreamqueue *event_queue;  // event batches, main -> simulation
  threadstreamqueue *scene_queue;  // scenes, simulation -> main, oldest first
  threadstream *shown_scene;       // the newest scene taken, shown again until a newer one comes
  int device_width, device_height; // the window size right after creation; never updated
  SDL_atomic_t render_fps;         // written by the render iteration, read by the simulation step
  SDL_atomic_t keyboard_focus, mouse_focus;  // 1 at creation; written by the event dispatch

  uint32_t window_id;
  int output_width, output_height;    // the renderer's output size in pixels
  int logical_width, logical_height;  // the game's coordinate space
  uint8_t clear_r, clear_g, clear_b;  // the colour of the last pass drawn on the screen
  int grid_set;                       // a scene set the grid origin
  FpsCounter render_counter;
  char *game_directory;               // owned copy; the base of screenshot paths
};

// Background ("sleep") and foreground ("wake") flags, set by the render
// iteration from the application events and read by the simulation thread.
extern SDL_atomic_t sleep_occurred_flag;
extern SDL_atomic_t wake_occurred_flag;

// The renderer.* cvars, bound to these variables once registered.
struct RendererCvars {
  uint32_t fullscreen;        // bool
  uint32_t start_headless;    // bool: no window shown at start-up
  uint32_t vsync;             // bool
  uint32_t background_sleep;  // milliseconds per iteration without keyboard focus, 0 disables
};

// Cvars
// Registers renderer.fullscreen, renderer.start_headless, renderer.vsync and
// renderer.background_sleep in that order; 0 at the first failed registration, else 1.
int register_renderer_cvars(void);
// The cvars' current values (their defaults until registered).
const RendererCvars *renderer_cvars(void);

// Life cycle (main thread)
// Creates the window (hidden until ready, centred on display 0, the logical size fitted
// to the display and multiplied by scale) and the renderer (accelerated with vsync when
// asked, else accelerated, else any); shows the window unless start_headless. The output
// size passed in is replaced by the renderer's own. NULL with SDL's error set on failure.
RenderContext *render_context_new(uint32_t logical_w, uint32_t logical_h, uint32_t output_w, uint32_t output_h,
                                  float scale);
// Destroys the renderer and the window, returns the shown scene and every queued stream to the pool; NULL is fine.
void render_context_delete(RenderContext *rc);
// Remembers the game directory as the base of screenshot paths and clears the grid flag; 1, 0 without memory.
int draw_init(RenderContext *rc, const char *game_directory);

// Render iteration (main thread)
// Polls events into one batch for the simulation thread, takes the queued scenes, clears and
// presents, sleeps while unfocused, counts the render frame rate. Does nothing without a context.
void draw_iteration(RenderContext *rc);
