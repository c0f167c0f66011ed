#include "render/image.h"

#include "render/image_data.h"
#include "render/jpeg_tables.h"
#include "render/texture_storage.h"

#include <physfs.h>
#include <stb/stb_image.h>
#include <lodepng.h>

#include <climits>
#include <cstdlib>
#include <cstring>

// stb_image reads through these callbacks, so images come from whatever the
// virtual file system has mounted (game folder, archives) rather than stdio.
static int image_stream_read(void *user, char *data, int size) {
  if (size <= 0) return 0;
  const PHYSFS_sint64 got = PHYSFS_readBytes((PHYSFS_File *)user, data, (PHYSFS_uint64)size);
  return got < 0 ? 0 : (int)got;
}

static void image_stream_skip(void *user, int n) {
  PHYSFS_File *file = (PHYSFS_File *)user;
  const PHYSFS_sint64 here = PHYSFS_tell(file);
  if (here < 0) return;
  if (PHYSFS_seek(file, (PHYSFS_uint64)(here + n))) return;
  // A skip past the end leaves the decoder at the end, where its next read
  // fails cleanly, instead of at a position it did not ask for.
  const PHYSFS_sint64 length = PHYSFS_fileLength(file);
  if (length >= 0) PHYSFS_seek(file, (PHYSFS_uint64)length);
}

static int image_stream_eof(void *user) { return PHYSFS_eof((PHYSFS_File *)user) ? 1 : 0; }

static const stbi_io_callbacks image_stream_callbacks = {image_stream_read, image_stream_skip, image_stream_eof};

// Whether the file is a PNM ("P5" or "P6") of more than 8 bits a sample; leaves it at its start.
// The decoder reads those samples in the wrong byte order and, widening them to
// RGBA, from past the end of its buffer: such an image is not loaded.
static int image_is_16_bit_pnm(PHYSFS_File *file) {
  char magic[2] = {0, 0};
  const int pnm = PHYSFS_readBytes(file, magic, 2) == 2 && magic[0] == 'P' && (magic[1] == '5' || magic[1] == '6');
  PHYSFS_seek(file, 0);
  const int wide = pnm && stbi_is_16_bit_from_callbacks(&image_stream_callbacks, file);
  PHYSFS_seek(file, 0);
  return wide;
}

static int image_within_limits(int w, int h) {
  return w > 0 && h > 0 && w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE && (int64_t)w * h <= IMAGE_MAX_PIXELS;
}

// Why the header at the file's start refuses the image, or NULL when it
// does not (also when no format knows it: the decoder then says why). Leaves
// the file at its start; reasons that hold numbers are formatted into buffer.
static const char *image_header_refusal(PHYSFS_File *file, char *buffer, size_t size) {
  if (!jpeg_tables_check(file, 0)) return "Corrupt JPEG: its Huffman tables or markers are damaged";
  if (image_is_16_bit_pnm(file)) return "PNM of 16 bits a sample, which the decoder misreads";
  int w = 0, h = 0, channels = 0;
  const int known = stbi_info_from_callbacks(&image_stream_callbacks, file, &w, &h, &channels);
  PHYSFS_seek(file, 0);
  if (!known) return NULL;
  // The decoder would refuse a side of zero, or hand back a buffer with no
  // image in it (a PNM header without digits).
  if (w < 1 || h < 1) return "its header declares no pixels";
  if (!image_within_limits(w, h)) {
    SDL_snprintf(buffer, size, "%d x %d pixels is more than the %d a side and %d in all that are loaded", w, h,
                 IMAGE_MAX_SIDE, IMAGE_MAX_PIXELS);
    return buffer;
  }
  if (!image_data_check(file, w, h)) {
    SDL_snprintf(buffer, size, "cut short: its data cannot hold the %d x %d pixels its header declares", w, h);
    return buffer;
  }
  return NULL;
}

uint8_t *load_image(const char *path, int *width, int *height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!path) {
    SDL_InvalidParamError("path");
    return NULL;
  }
  PHYSFS_File *file = PHYSFS_openRead(path);
  if (!file) {
    const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    SDL_SetError("%s", code == PHYSFS_ERR_NOT_FOUND ? "no such file" : PHYSFS_getErrorByCode(code));
    return NULL;
  }
  // The header first: the size decides whether the image is decoded at all.
  char reason[160];
  const char *refusal = image_header_refusal(file, reason, sizeof reason);
  if (refusal) {
    PHYSFS_close(file);
    SDL_SetError("%s", refusal);
    return NULL;
  }
  // With 4 channels requested, 16-bit images come back as 8 bits per sample
  // holding each sample's high byte.
  int w = 0, h = 0, channels = 0;
  stbi_uc *pixels = stbi_load_from_callbacks(&image_stream_callbacks, file, &w, &h, &channels, 4);
  PHYSFS_close(file);
  if (!pixels) {
    const char *why = stbi_failure_reason();
    SDL_SetError("%s", why ? why : "not an image the decoder knows");
    return NULL;
  }
  if (w < 1 || h < 1) {  // a header the size check above could not read
    stbi_image_free(pixels);
    SDL_SetError("its header declares no pixels");
    return NULL;
  }
  if (width) *width = w;
  if (height) *height = h;
  return pixels;
}

void free_image(uint8_t *pixels) { stbi_image_free(pixels); }

int image_size(const char *path, int *width, int *height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!path) return 0;
  PHYSFS_File *file = PHYSFS_openRead(path);
  if (!file) return 0;
  if (!jpeg_tables_check(file, 1) || image_is_16_bit_pnm(file)) {
    PHYSFS_close(file);
    return 0;
  }
  int w = 0, h = 0, channels = 0;
  const int known = stbi_info_from_callbacks(&image_stream_callbacks, file, &w, &h, &channels);
  PHYSFS_close(file);
  if (!known || !image_within_limits(w, h)) return 0;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

// An ABGR8888 surface over the caller's pixels (not copied, not freed with it).
static SDL_Surface *image_wrap(const uint8_t *pixels, int width, int height) {
  return SDL_CreateRGBSurfaceWithFormatFrom((void *)pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888);
}

uint8_t *encode_png(const uint8_t *pixels, int width, int height, int target_w, int target_h, size_t *out_size) {
  if (out_size) *out_size = 0;
  if (!pixels || width <= 0 || height <= 0 || width > INT_MAX / 4) {
    SDL_InvalidParamError("pixels");
    return NULL;
  }
  SDL_Surface *source = image_wrap(pixels, width, height);
  if (!source) return NULL;
  SDL_Surface *encoded = source;
  if (target_w > 0 && target_h > 0 && target_w != width && target_h != height) {
    encoded = SDL_CreateRGBSurfaceWithFormat(0, target_w, target_h, 32, SDL_PIXELFORMAT_ABGR8888);
    // Copied, not blended over the new surface's transparent black.
    if (!encoded || SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE) != 0 ||
        SDL_UpperBlitScaled(source, NULL, encoded, NULL) != 0) {
      if (encoded) SDL_FreeSurface(encoded);
      SDL_FreeSurface(source);
      return NULL;
    }
  }

  unsigned char *png = NULL;
  size_t png_size = 0;
  const unsigned error = lodepng_encode32(&png, &png_size, (const unsigned char *)encoded->pixels, (unsigned)encoded->w,
                                          (unsigned)encoded->h);
  if (encoded != source) SDL_FreeSurface(encoded);
  SDL_FreeSurface(source);
  if (error) {
    free(png);  // lodepng allocates with the C library
    SDL_SetError("PNG encoding failed: %s", lodepng_error_text(error));
    return NULL;
  }
  // Handed out through SDL's allocator like every other host buffer.
  uint8_t *result = (uint8_t *)SDL_malloc(png_size ? png_size : 1);
  if (!result) {
    free(png);
    SDL_OutOfMemory();
    return NULL;
  }
  std::memcpy(result, png, png_size);
  free(png);
  if (out_size) *out_size = png_size;
  return result;
}

void fallback_image_fill(uint8_t *pixels) {
  const int last = FALLBACK_TEXTURE_SIZE - 1;
  for (int y = 0; y < FALLBACK_TEXTURE_SIZE; y++) {
    for (int x = 0; x < FALLBACK_TEXTURE_SIZE; x++) {
      uint8_t *p = pixels + ((size_t)y * FALLBACK_TEXTURE_SIZE + (size_t)x) * 4;
      const int frame = x == 0 || y == 0 || x == last || y == last;
      const uint8_t shade = ((x / 16 + y / 16) % 2 == 0) ? 0 : 255;
      p[0] = frame ? 255 : shade;
      p[1] = frame ? 0 : shade;
      p[2] = frame ? 0 : shade;
      p[3] = 255;
    }
  }
}

SDL_Texture *fallback_texture_new(SDL_Renderer *renderer) {
  uint8_t *pixels = (uint8_t *)SDL_malloc((size_t)FALLBACK_TEXTURE_SIZE * FALLBACK_TEXTURE_SIZE * 4);
  if (!pixels) {
    SDL_OutOfMemory();
    return NULL;
  }
  fallback_image_fill(pixels);
  SDL_Texture *texture = texture_storage_create(renderer, pixels, FALLBACK_TEXTURE_SIZE, FALLBACK_TEXTURE_SIZE);
  SDL_free(pixels);
  return texture;
}
