// stb_truetype compiled into the renderer with SDL's allocator (glyph
// bitmaps and the rasterizer's scratch memory).
#include <SDL.h>

#define STBTT_malloc(size, user) ((void)(user), SDL_malloc(size))
#define STBTT_free(pointer, user) ((void)(user), SDL_free(pointer))
// The parser asserts on damaged data it reads within bounds all the same (a
// CFF index's offset size); the font check keeps out what it cannot read
// safely, and a damaged font must not end a debug build either.
#define STBTT_assert(x) ((void)(x))
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
