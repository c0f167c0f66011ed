#include "render/draw_warmup.h"

#include "render/render_context.h"
#include "render/scene_batch.h"
#include "render/texture_storage.h"

// Not a power of two, like most images: a size class of its own to the driver.
enum { DRAW_WARMUP_SIDE = 3 };

void draw_warmup(RenderContext *rc) {
  if (!rc || !rc->batch) return;
  // Opaque texels: a wholly transparent image would be left out of the batch.
  uint8_t white[DRAW_WARMUP_SIDE * DRAW_WARMUP_SIDE * 4];
  SDL_memset(white, 255, sizeof(white));
  SDL_Texture *texture = texture_storage_create(rc->renderer, white, DRAW_WARMUP_SIDE, DRAW_WARMUP_SIDE);
  if (!texture) return;
  SDL_SetRenderTarget(rc->renderer, rc->screen_target);
  const SDL_FRect dst = {0.0f, 0.0f, (float)DRAW_WARMUP_SIDE, (float)DRAW_WARMUP_SIDE};
  scene_batch_copy(rc->batch, texture, DRAW_WARMUP_SIDE, DRAW_WARMUP_SIDE, SDL_BLENDMODE_BLEND, NULL, &dst, 0.0, NULL,
                   SDL_FLIP_NONE, SDL_Color{255, 255, 255, 0});
  scene_batch_flush(rc->batch);
  SDL_DestroyTexture(texture);
}
