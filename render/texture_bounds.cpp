/*
 * Finds the smallest rectangle of texels with nonzero alpha in a texture's RGBA pixels and packs
 * it into the texture's SDL user data pointer; texture_bounds_get unpacks it, and a null pointer
 * means no bounds.
 */
#include "render/texture_bounds.h"

// The rectangle is held in the user data pointer itself, 16 bits a number.
static_assert(sizeof(void *) >= sizeof(uint64_t), "four 16-bit numbers fit in a pointer");
enum { TEXTURE_BOUNDS_MAX_SIDE = 0xFFFF };

void texture_bounds_measure(SDL_Texture *texture, const uint8_t *rgba, int w, int h) {
  if (!texture) return;
  // Cleared first, so a texture measured again with unusable pixels keeps no stale bounds.
  SDL_SetTextureUserData(texture, NULL);
  if (!rgba || w <= 0 || h <= 0 || w > TEXTURE_BOUNDS_MAX_SIDE || h > TEXTURE_BOUNDS_MAX_SIDE) return;
  int minx = w, miny = h, maxx = -1, maxy = -1;
  for (int y = 0; y < h; y++) {
    const uint8_t *row = rgba + (size_t)y * (size_t)w * 4;
    int first = -1, last = -1;
    for (int x = 0; x < w; x++) {
      if (row[x * 4 + 3] != 0) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    if (first < minx) minx = first;
    if (last > maxx) maxx = last;
    if (miny > y) miny = y;
    maxy = y;
  }
  // No texel showed, so maxx is still -1.
  if (maxx < 0) return;
  // Width and height are stored, not the far edge: texels 2 to 5 across give x 2, w 4. Since w and
  // h are at least 1, packed is never 0, which get reads as none.
  const uint64_t packed = (uint64_t)minx | (uint64_t)miny << 16 | (uint64_t)(maxx - minx + 1) << 32 |
                          (uint64_t)(maxy - miny + 1) << 48;
  SDL_SetTextureUserData(texture, (void *)(uintptr_t)packed);
}

int texture_bounds_get(SDL_Texture *texture, SDL_Rect *bounds) {
  const uint64_t packed = (uint64_t)(uintptr_t)(texture ? SDL_GetTextureUserData(texture) : NULL);
  if (packed == 0) return 0;
  bounds->x = (int)(packed & 0xFFFF);
  bounds->y = (int)(packed >> 16 & 0xFFFF);
  bounds->w = (int)(packed >> 32 & 0xFFFF);
  bounds->h = (int)(packed >> 48 & 0xFFFF);
  return 1;
}
