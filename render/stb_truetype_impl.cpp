// stb_truetype compiled into the renderer with SDL's allocator (glyph
// bitmaps and the rasterizer's scratch memory).
#include <SDL.h>

#define STBTT_malloc(size, user) ((void)(user), SDL_malloc(size))
#define STBTT_free(pointer, user) ((void)(user), SDL_free(pointer))
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
