// stb_image compiled into the renderer with SDL's allocator, so decoded
// pixels can be handed out as the engine's images (freed with SDL_free).
// Images are only ever read through I/O callbacks over the virtual file
// system, never through stdio.
#include <SDL.h>

#include "render/image.h"

// Zeroed: where a damaged file leaves part of a buffer unwritten (a JPEG whose
// restart intervals end early is decoded only that far), the picture holds
// zeros, never what the memory held before.
#define STBI_MALLOC(size) SDL_calloc(1, size)
#define STBI_REALLOC(pointer, size) SDL_realloc(pointer, size)
#define STBI_FREE(pointer) SDL_free(pointer)
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
// Where no header says the size up front, the decoder refuses the sides load_image does.
#define STBI_MAX_DIMENSIONS IMAGE_MAX_SIDE
// The C headers the decoder includes, before memcpy is redefined for it.
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A PNG whose first IDAT chunk is empty (which the format allows) has the
// decoder copy zero bytes into its still unallocated data buffer: memcpy
// with a null pointer, undefined even for no bytes. Copies of nothing are
// left out.
static void *stbi_copy(void *to, const void *from, size_t n) { return n ? memcpy(to, from, n) : to; }
#define memcpy stbi_copy

// The build tree's patched copy of Debian's header (render/CMakeLists.txt).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#ifndef STBI_JPEG_SCAN_END_CHECKED
#error "stb_image.h is Debian's unpatched header: the renderer must find tools/stb/patch_stb_image.sh's copy first"
#endif
