/*
 * Hands the audio step to the runtime's `audio` method through the checked call.
 */
#include "engine/audio_sync_standin.h"

#include "engine/ruby_exception.h"

void audio_sync_sources(GameContext *ctx) { ruby_call_checked(ctx->ruby, ctx->runtime, "audio", 0, NULL); }
