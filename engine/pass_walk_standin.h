#pragma once
// The walk of the render passes into the step's scene. Draw commands are
// not built yet: the walk asks the runtime for its passes and whether a
// screenshot is wanted (so the runtime's side runs as it will), but packs
// nothing, so every scene is a bare header and the window stays clear.
#include "engine/game_context.h"
#include "render/threadstream.h"

// Calls `passes` and `take_screenshot` on the runtime, each with the exception check;
// 1 when take_screenshot answered truthy, else 0.
int pack_render_passes(GameContext *ctx, threadstream *scene);
