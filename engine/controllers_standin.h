#pragma once
// The game-controller entry points the simulation step and shutdown call.
// Controllers are not built yet: no controller is opened, so there are no
// button edges to announce and nothing to poll; key slots and raw axes stay
// as start-up cleared them (except the quit slot, which the event dispatch sets).
#include "engine/game_context.h"

// Would announce the player's slot changes (1 to 4) to the runtime; does nothing yet.
void controller_key_edges(GameContext *ctx, int player);
// Would read the player's controller (1 to 4) into its slots and axes; does nothing yet.
void controller_poll(GameContext *ctx, int player);
// Would close the four players' controllers; there are none open yet.
void controller_close_all(void);
