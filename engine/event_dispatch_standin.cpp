/*
 * Turns one polled event into its native effect: a quit event raises player 1's quit-request slot,
 * and the game window's focus events set the render context's atomic flags.
 */
#include "engine/event_dispatch_standin.h"

void input_dispatch_event(GameContext *ctx, RenderContext *rc, const SDL_Event *event) {
  if (event->type == SDL_QUIT) {
    ctx->key_slots[0][GAME_QUIT_REQUEST_SLOT] = 1;
    return;
  }
  // Events for another window, or with no render context, change nothing.
  if (event->type != SDL_WINDOWEVENT || !rc || event->window.windowID != rc->window_id) return;
  switch (event->window.event) {
    case SDL_WINDOWEVENT_ENTER:
      SDL_AtomicSet(&rc->mouse_focus, 1);
      break;
    case SDL_WINDOWEVENT_LEAVE:
      SDL_AtomicSet(&rc->mouse_focus, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      SDL_AtomicSet(&rc->keyboard_focus, 1);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      SDL_AtomicSet(&rc->keyboard_focus, 0);
      break;
    default:
      break;
  }
}
