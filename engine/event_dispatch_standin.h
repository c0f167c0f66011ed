#pragma once
// Dispatch of the raw events the main thread polled. Only the native half
// that the engine cannot run without exists yet: a window quit event sets
// the quit slot, and the game window's focus events set the render
// context's focus flags. No event reaches the runtime's CBridge methods
// yet (keys, mouse, touch and joysticks come with input), so games see no input.
#include <SDL.h>

#include "engine/game_context.h"
#include "render/render_context.h"

// Applies one event's native effect; events without one are ignored.
void input_dispatch_event(GameContext *ctx, RenderContext *rc, const SDL_Event *event);
