#include "render/screenshot_canvas.h"

#include <SDL_opengl.h>

#include "render/render_context.h"
#include "render/screenshot_writer.h"
#include "render/texture_storage.h"

typedef void(APIENTRY *read_pixels_fn)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
typedef void(APIENTRY *pixel_storei_fn)(GLenum, GLint);
typedef GLenum(APIENTRY *get_error_fn)(void);

SDL_Texture *screenshot_canvas_make(RenderContext *rc) {
  if (!rc->canvas) {
    rc->canvas = SDL_CreateTexture(rc->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                   rc->logical_width, rc->logical_height);
    texture_storage_restore(rc->renderer, rc->canvas, NULL, rc->logical_width, rc->logical_height);
  }
  return rc->canvas;
}

void screenshot_canvas_prepare(RenderContext *rc, uint32_t scenes_shown) {
  if (!rc || scenes_shown != SCREENSHOT_CANVAS_PREPARE_AFTER) return;
  if (screenshot_canvas_make(rc)) screenshot_writer_prepare((size_t)rc->logical_width * rc->logical_height * 4);
}

// The read on the OpenGL renderer, with the canvas bound as SDL's target.
// SDL's own read goes through a buffer of its own and converts from there;
// this one asks GL for the order the canvas keeps, which it copies as is.
static int screenshot_canvas_read_gl(const SDL_Rect *rect, uint8_t *pixels, int pitch) {
  // Looked up while the renderer's context is current, as the loader requires.
  read_pixels_fn read_pixels = (read_pixels_fn)SDL_GL_GetProcAddress("glReadPixels");
  pixel_storei_fn pixel_storei = (pixel_storei_fn)SDL_GL_GetProcAddress("glPixelStorei");
  get_error_fn get_error = (get_error_fn)SDL_GL_GetProcAddress("glGetError");
  if (!read_pixels || !pixel_storei || !get_error) return 0;
  // An error SDL left behind is not this read's.
  for (int i = 0; i < 16 && get_error() != GL_NO_ERROR; i++) {
  }
  pixel_storei(GL_PACK_ALIGNMENT, 1);
  pixel_storei(GL_PACK_ROW_LENGTH, pitch / 4);
  // A render target's rows are stored top first, as the game sees them.
  read_pixels(rect->x, rect->y, rect->w, rect->h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  return get_error() == GL_NO_ERROR;
}

int screenshot_canvas_read(RenderContext *rc, const SDL_Rect *rect, uint8_t *pixels, int pitch, int *bgra) {
  *bgra = 0;
  if (!rc->canvas) return 0;
  int read = 0;
  // Switching the target first sends SDL's queued drawing to the canvas.
  if (SDL_SetRenderTarget(rc->renderer, rc->canvas) == 0) {
    if (texture_storage_is_opengl(rc->renderer)) {
      SDL_RenderFlush(rc->renderer);
      read = *bgra = screenshot_canvas_read_gl(rect, pixels, pitch);
    } else {
      read = SDL_RenderReadPixels(rc->renderer, rect, SDL_PIXELFORMAT_ABGR8888, pixels, pitch) == 0;
    }
  }
  SDL_SetRenderTarget(rc->renderer, NULL);
  return read;
}
