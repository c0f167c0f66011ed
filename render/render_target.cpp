/*
 * Creates render-target textures and lets a single-colour target wait for its texture.
 * render_target_defer_fill only notes the size and colour on the entry. render_target_make_filled
 * later creates the texture, clears it to that colour and drops the note.
 */
#include "render/render_target.h"

#include "render/texture_storage.h"

SDL_Texture *render_target_create(RenderContext *rc, int w, int h) {
  SDL_Texture *texture = SDL_CreateTexture(rc->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!texture) return NULL;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  texture_storage_restore(rc->renderer, texture, NULL, w, h);
  return texture;
}

void render_target_defer_fill(texture_map_entry *entry, int w, int h, SDL_Color colour) {
  entry->fill_w = w;
  entry->fill_h = h;
  entry->fill = colour;
}

void render_target_drop_fill(texture_map_entry *entry) {
  entry->fill_w = entry->fill_h = 0;
}

int render_target_make_filled(RenderContext *rc, texture_map_entry *entry) {
  if (entry->texture) return 1;
  // A fill_w of 0 or less means no fill is noted, which is the state render_target_drop_fill
  // leaves.
  if (entry->fill_w <= 0) return 0;
  SDL_Texture *texture = render_target_create(rc, entry->fill_w, entry->fill_h);
  // On failure the note is kept, so a later call can try again.
  if (!texture) return 0;
  // Called in the middle of a pass: whatever it draws into stays current.
  SDL_Texture *current = SDL_GetRenderTarget(rc->renderer);
  SDL_SetRenderTarget(rc->renderer, texture);
  SDL_SetRenderDrawColor(rc->renderer, entry->fill.r, entry->fill.g, entry->fill.b, entry->fill.a);
  SDL_RenderClear(rc->renderer);
  SDL_SetRenderTarget(rc->renderer, current);
  entry->texture = texture;
  // This runs only after the texture is stored, so a failure never loses the note.
  render_target_drop_fill(entry);
  return 1;
}
