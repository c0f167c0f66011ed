#include "render/texture_storage.h"

#include <SDL_opengl.h>

typedef void(APIENTRY *tex_image_2d_fn)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *);
typedef void(APIENTRY *get_integerv_fn)(GLenum, GLint *);

static int texture_storage_is_opengl(SDL_Renderer *renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "opengl") == 0;
}

int texture_storage_restore(SDL_Renderer *renderer, SDL_Texture *texture, const void *argb, int w, int h) {
  if (!renderer || !texture || !texture_storage_is_opengl(renderer)) return 1;
  if (SDL_GL_BindTexture(texture, NULL, NULL) != 0) return 0;
  // Looked up while the renderer's context is current, as the loader requires.
  tex_image_2d_fn tex_image_2d = (tex_image_2d_fn)SDL_GL_GetProcAddress("glTexImage2D");
  get_integerv_fn get_integerv = (get_integerv_fn)SDL_GL_GetProcAddress("glGetIntegerv");
  GLint bound = 0;
  if (get_integerv) get_integerv(GL_TEXTURE_BINDING_2D, &bound);
  // Without non-power-of-two textures SDL binds rectangle textures of padded
  // sizes instead; those keep SDL's storage.
  if (tex_image_2d && bound != 0) {
    tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  }
  SDL_GL_UnbindTexture(texture);
  return 1;
}

// rgba's bytes as ARGB8888 pixels (B, G, R, A in memory); NULL when out of memory.
static uint8_t *texture_storage_to_argb(const uint8_t *rgba, int w, int h) {
  uint8_t *argb = (uint8_t *)SDL_malloc((size_t)w * (size_t)h * 4);
  if (!argb) {
    SDL_OutOfMemory();
    return NULL;
  }
  if (SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ABGR8888, rgba, w * 4, SDL_PIXELFORMAT_ARGB8888, argb, w * 4) != 0) {
    SDL_free(argb);
    return NULL;
  }
  return argb;
}

SDL_Texture *texture_storage_create(SDL_Renderer *renderer, const uint8_t *rgba, int w, int h) {
  uint8_t *argb = texture_storage_to_argb(rgba, w, h);
  if (!argb) return NULL;
  SDL_Texture *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (texture && (SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND) != 0 ||
                  SDL_UpdateTexture(texture, NULL, argb, w * 4) != 0 ||
                  !texture_storage_restore(renderer, texture, argb, w, h))) {
    SDL_DestroyTexture(texture);
    texture = NULL;
  }
  SDL_free(argb);
  return texture;
}

int texture_storage_update(SDL_Renderer *renderer, SDL_Texture *texture, const uint8_t *rgba, int w, int h) {
  (void)renderer;
  uint8_t *argb = texture_storage_to_argb(rgba, w, h);
  if (!argb) return 0;
  const int ok = SDL_UpdateTexture(texture, NULL, argb, w * 4) == 0;
  SDL_free(argb);
  return ok;
}
