/*
 * Empty bodies for the controller hooks, so their callers link and run unchanged.
 */
#include "engine/controllers_standin.h"

void controller_key_edges(GameContext *ctx, int player) {
  (void)ctx;
  (void)player;
}

void controller_poll(GameContext *ctx, int player) {
  (void)ctx;
  (void)player;
}

void controller_close_all(void) {}
