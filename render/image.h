#pragma once
// Images in memory and on disk: decoding through the virtual file system,
// PNG encoding of screenshots, and the fallback texture drawn in place of an
// image that cannot be loaded.
//
// An image in memory is width x height pixels of four bytes R, G, B, A, rows
// top to bottom without padding (SDL_PIXELFORMAT_ABGR8888), allocated with
// SDL's allocator. Nothing here keeps state: every function may run on any
// thread except fallback_texture_new, which creates a texture (main thread).
#include <SDL.h>

#include <cstddef>
#include <cstdint>

// Decoding (any thread)
// The largest image decoded: a side beyond what the renderers can hold as one
// texture, or more pixels than 256 MiB of RGBA, is refused from its header,
// before a few bytes of a damaged or hostile file make the decoder allocate
// gigabytes.
#define IMAGE_MAX_SIDE 16384
#define IMAGE_MAX_PIXELS (8192 * 8192)
// Decodes the image at a virtual path into 8-bit RGBA (16-bit samples keep their
// high byte); the pixels, or NULL when the file is missing, not a decodable image,
// larger than the limits above, a PNM of 16 bits a sample (which the decoder
// misreads), or cut short of the pixels its header declares (render/image_data.h).
// NULL leaves the reason in SDL's error: "no such file", the file system's or the
// decoder's words, or the limit or check that refused it. Logs nothing: the
// callers that stand something in for the image tell it (render/image_report.h).
// width and height may be NULL.
uint8_t *load_image(const char *path, int *width, int *height);
// Frees what load_image returned; NULL is fine.
void free_image(uint8_t *pixels);
// Reads only the image header at a virtual path: 1 with the size stored (either
// pointer may be NULL), 0 when the file is missing, no image format knows it or
// the image is larger than the limits above.
int image_size(const char *path, int *width, int *height);

// Encoding (any thread)
// PNG bytes of width x height RGBA pixels (free them with SDL_free), *out_size set;
// when target_w and target_h are both nonzero and both differ from the source
// size, the image is first scaled to target_w x target_h. NULL on failure.
uint8_t *encode_png(const uint8_t *pixels, int width, int height, int target_w, int target_h, size_t *out_size);

// Fallback texture (main thread)
// Edge length of the fallback texture, which is square.
#define FALLBACK_TEXTURE_SIZE 256
// Fills 256 x 256 RGBA pixels with the fallback picture: 16-pixel black and white
// squares (black where (x / 16 + y / 16) is even) inside a one-pixel red frame.
void fallback_image_fill(uint8_t *pixels);
// A static ABGR8888 texture of the fallback picture with blend mode BLEND; NULL
// with SDL's error set when it cannot be created or filled.
SDL_Texture *fallback_texture_new(SDL_Renderer *renderer);
