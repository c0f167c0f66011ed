#pragma once
// The engine's side of input_runtime.h: runtime calls made by the input
// code become method calls on the runtime object, each followed by the
// exception check, which reports and clears what the method raised.
#include "engine/game_context.h"

// Routes the input code's runtime calls to ctx->runtime; NULL routes them nowhere.
void input_bridge_install(GameContext *ctx);
