#pragma once
// The main thread's rendering state: the window, the renderer, the two
// stream queues shared with the simulation thread, the scene on screen, the
// fallback texture, the default font and the texture, cursor and font maps.
// One render iteration hands the window's events to the simulation thread
// as an event batch, executes the scenes it queued (render/scene_executor.h),
// presents the frame and counts the render frame rate.
//
// Threads: everything here belongs to the main thread except the queues
// (locked), the focus flags and the frame rate (atomics), and the maps and
// fonts, which the simulation thread may read for measuring only while it
// holds measure_lock (render/measure.h). The render iteration holds that lock
// while it executes scenes, so measuring never races drawing; it lets it go
// only for slow work that touches nothing measuring reads (loading an image
// into a texture, reading a screenshot back).
#include <SDL.h>

#include <cstdint>

#include "render/threadstream.h"
#include "render/threadstreamqueue.h"
#include "services/fps.h"

struct texture_map;
struct cursor_map;
struct font_map;
struct fontatlas;
struct SceneBatch;

struct RenderContext {
  threadstreamqueue *scene_queue;  // scenes, simulation -> main, oldest first
  threadstreamqueue *event_queue;  // event batches, main -> simulation
  threadstream *shown_scene;       // the newest scene executed, shown again until a newer one comes
  SDL_Window *window;
  SDL_Renderer *renderer;
  SDL_Texture *screen_target;      // the renderer's default target (NULL: the window)
  SDL_Texture *fallback_texture;   // drawn in place of an image that cannot be loaded
  SDL_Texture *canvas;             // screenshot target of the logical size (render/screenshot_canvas.h)
  uint32_t scenes_shown;           // new scenes drawn so far; the canvas is prepared at a count
  SceneBatch *batch;               // runs of primitives drawn in one call; NULL: each by its own SDL call
  cursor_map *cursors;             // NULL until the first lookup
  texture_map *textures;           // NULL until the first lookup
  fontatlas *default_font;         // "font.ttf"
  font_map *fonts;
  uint32_t window_id;
  int output_width, output_height;    // the renderer's output size in pixels
  int logical_width, logical_height;  // the game's coordinate space
  int device_width, device_height;    // the window size right after creation; never updated
  SDL_atomic_t keyboard_focus, mouse_focus;  // 1 at creation; written by the event dispatch
  int screen_not_drawn;               // set before the newest scene runs; its first screen pass clears it
  uint8_t clear_r, clear_g, clear_b;  // the colour of the last pass drawn on the screen

  // The grid transform as the game's last grid command set it (all 0, and
  // grid_set 0, until the first one: nothing visible is drawn before it).
  int grid_origin_x, grid_origin_y, grid_y_scale, grid_set;
  // The origin y in effect for the current target: with a negative y scale a
  // render target of height h draws with origin y h; the screen and the
  // screenshot canvas always use the game's own origin.
  int target_origin_y;

  FpsCounter render_counter;
  SDL_atomic_t render_fps;  // written by the render iteration, read by the simulation step
  SDL_mutex *measure_lock;  // held by scene execution and by the simulation thread's measuring
  char *game_directory;     // owned copy; the base of screenshot paths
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
// to the display and multiplied by scale, the game_metadata.icon image as its icon),
// the renderer (accelerated with vsync when asked, else accelerated, else any), the
// fallback texture, the font map and the default font; shows the window unless
// start_headless. The output size passed in is replaced by the renderer's own. NULL
// with SDL's error set on failure (everything made so far is destroyed).
RenderContext *render_context_new(uint32_t logical_w, uint32_t logical_h, uint32_t output_w, uint32_t output_h,
                                  float scale);
// Destroys the fonts, textures, cursors, canvas, renderer and window, returns the shown
// scene and every queued stream to the pool; NULL is fine.
void render_context_delete(RenderContext *rc);
// Remembers the game directory as the base of screenshot paths and clears the grid flag; 1, 0 without memory.
int draw_init(RenderContext *rc, const char *game_directory);

// Render iteration (main thread)
// Polls events into one batch for the simulation thread, executes the queued scenes (older
// ones in skip mode, the newest drawn; without one the shown scene again), presents,
// sleeps while unfocused, counts the render frame rate. Does nothing without a context.
void draw_iteration(RenderContext *rc);

// The measure lock (any thread); both accept NULL.
void render_context_lock(RenderContext *rc);
void render_context_unlock(RenderContext *rc);
