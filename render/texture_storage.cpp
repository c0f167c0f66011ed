#include "render/texture_storage.h"
#include "render/texture_bounds.h"

#include <SDL_opengl.h>

typedef void(APIENTRY *tex_image_2d_fn)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *);
typedef void(APIENTRY *get_integerv_fn)(GLenum, GLint *);
typedef void(APIENTRY *pixel_storei_fn)(GLenum, GLint);

int texture_storage_is_opengl(SDL_Renderer *renderer) {
  SDL_RendererInfo info;
  return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "opengl") == 0;
}

// texture_storage_restore on a renderer known to be OpenGL.
static int texture_storage_respecify(SDL_Texture *texture, const void *argb, int w, int h) {
  if (SDL_GL_BindTexture(texture, NULL, NULL) != 0) return 0;
  // Looked up while the renderer's context is current, as the loader requires.
  tex_image_2d_fn tex_image_2d = (tex_image_2d_fn)SDL_GL_GetProcAddress("glTexImage2D");
  get_integerv_fn get_integerv = (get_integerv_fn)SDL_GL_GetProcAddress("glGetIntegerv");
  GLint bound = 0;
  if (get_integerv) get_integerv(GL_TEXTURE_BINDING_2D, &bound);
  // Without non-power-of-two textures SDL binds rectangle textures of padded
  // sizes instead; those keep SDL's storage.
  pixel_storei_fn pixel_storei = (pixel_storei_fn)SDL_GL_GetProcAddress("glPixelStorei");
  const int done = tex_image_2d && pixel_storei && bound != 0;
  if (done) {
    // SDL leaves the row length of its last upload set.
    pixel_storei(GL_UNPACK_ROW_LENGTH, w);
    pixel_storei(GL_UNPACK_ALIGNMENT, 1);
    tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  }
  SDL_GL_UnbindTexture(texture);
  return done;
}

int texture_storage_restore(SDL_Renderer *renderer, SDL_Texture *texture, const void *argb, int w, int h) {
  return texture && texture_storage_is_opengl(renderer) && texture_storage_respecify(texture, argb, w, h);
}

// rgba's bytes as B, G, R, A; NULL when out of memory.
static uint8_t *texture_storage_to_bgra(const uint8_t *rgba, int w, int h) {
  uint8_t *bgra = (uint8_t *)SDL_malloc((size_t)w * (size_t)h * 4);
  if (!bgra) {
    SDL_OutOfMemory();
    return NULL;
  }
  if (SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ABGR8888, rgba, w * 4, SDL_PIXELFORMAT_ARGB8888, bgra, w * 4) != 0) {
    SDL_free(bgra);
    return NULL;
  }
  return bgra;
}

SDL_Texture *texture_storage_create(SDL_Renderer *renderer, const uint8_t *rgba, int w, int h) {
  SDL_Texture *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return NULL;
  int ok = SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND) == 0;
  int stored = 0;
  if (ok && texture_storage_is_opengl(renderer)) {
    uint8_t *bgra = texture_storage_to_bgra(rgba, w, h);
    ok = bgra != NULL;
    if (ok) stored = texture_storage_respecify(texture, bgra, w, h);
    SDL_free(bgra);
  }
  if (ok && !stored) ok = SDL_UpdateTexture(texture, NULL, rgba, w * 4) == 0;
  if (!ok) {
    SDL_DestroyTexture(texture);
    return NULL;
  }
  texture_bounds_measure(texture, rgba, w, h);
  return texture;
}
