#pragma once
// Reconciliation of the game's args.audio with the playing sources. Audio
// is not built yet: the step reads the runtime's `audio` Hash (so the
// runtime's side runs as it will) and plays nothing.
#include "engine/game_context.h"

// Calls `audio` on the runtime with the exception check; plays nothing.
void audio_sync_sources(GameContext *ctx);
