#pragma once
// The part of a texture that shows: the smallest rectangle holding every
// texel that is not wholly transparent. Drawn with alpha blending or adding,
// a wholly transparent texel leaves the pixel under it exactly as it was, so
// a sprite drawn one texel to one pixel may leave out the rest, and the
// software GL driver rasterizes that many pixels fewer.
//
// Kept in the texture's SDL user data, so it goes with the texture and needs
// no freeing; textures made otherwise (render targets, glyph pages) have none.
// Main thread only, like the textures.
#include <SDL.h>

#include <cstdint>

// Measures rgba (R, G, B, A bytes, pitch w * 4) as the pixels of texture.
// An image too large to be described, or with no texel that shows, is left
// without bounds (drawn whole).
void texture_bounds_measure(SDL_Texture *texture, const uint8_t *rgba, int w, int h);
// The bounds of texture in texels from its top-left corner; 0 when it has none.
int texture_bounds_get(SDL_Texture *texture, SDL_Rect *bounds);
