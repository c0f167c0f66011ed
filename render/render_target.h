#pragma once
// Render targets: the textures that named passes draw into, kept in the
// texture map under their names. A target whose pass does nothing but cover
// it with one colour (the engine's white pixel target, say) is not made
// then: its entry only notes the size and colour, and the texture is made
// and filled on its first use, when a sprite draws from it or a later pass
// draws into it. Making a large target costs its whole size in memory and,
// on a software GL, tens of milliseconds of the render thread; a game that
// never draws from it pays neither. Sizes read by measuring (render/measure.h)
// are the noted ones meanwhile.
//
// Main thread only, with the measure lock held as scene execution holds it.
#include <SDL.h>

#include "render/render_context.h"
#include "render/texture_map.h"

// A w x h target texture (ABGR8888, blend mode BLEND, in the fast storage of
// render/texture_storage.h, transparent black); NULL with SDL's error set.
SDL_Texture *render_target_create(RenderContext *rc, int w, int h);

// Deferred fills
// Notes that entry, which has no texture, holds w x h pixels of colour.
void render_target_defer_fill(texture_map_entry *entry, int w, int h, SDL_Color colour);
// Forgets entry's noted fill: it gets other pixels or is unloaded.
void render_target_drop_fill(texture_map_entry *entry);
// Makes the texture of an entry with a noted fill and fills it, leaving the
// renderer's current target as it was (every command sets its own colour). 1 when the entry
// has its texture; 0 when it had no fill noted or the texture could not be
// made (the fill stays noted, SDL's error set).
int render_target_make_filled(RenderContext *rc, texture_map_entry *entry);
