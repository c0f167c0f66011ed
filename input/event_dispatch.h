#pragma once
// The raw SDL events the main thread queued, turned into calls on the
// runtime (through input_runtime.h) and into native state: the window's
// focus flags, the fingers on the screen, the quit slot, raw joysticks and
// game controllers. Simulation thread; input_quit on the main thread after
// the simulation thread has ended.
#include <SDL.h>

#include <cstdint>

struct RenderContext;

// Life cycle
// Frees the fingers still down and closes every controller and raw joystick.
void input_quit(void);

// Dispatch
// Handles one event. rc gives the game window's id, the logical size and the focus flags
// (NULL: window events are ignored and touches map onto 1280 x 720); quit_slot (may be NULL)
// is set to 1 by a quit event. Event types without a use here are ignored.
void input_dispatch_event(RenderContext *rc, uint32_t *quit_slot, const SDL_Event *event);

// Helpers
// A finger coordinate (0.0 to 1.0) in logical pixels: truncated, then clamped to 0 .. size - 1.
int input_touch_coordinate(float normalized, int size);
// The current value of controller.config_ui (0 when it is not registered).
int input_controller_config_ui(void);
