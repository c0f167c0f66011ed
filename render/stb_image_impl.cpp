// stb_image compiled into the renderer with SDL's allocator, so decoded
// pixels can be handed out as the engine's images (freed with SDL_free).
// Images are only ever read through I/O callbacks over the virtual file
// system, never through stdio.
#include <SDL.h>

#include "render/image.h"

#define STBI_MALLOC(size) SDL_malloc(size)
#define STBI_REALLOC(pointer, size) SDL_realloc(pointer, size)
#define STBI_FREE(pointer) SDL_free(pointer)
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
// Where no header says the size up front, the decoder refuses the sides load_image does.
#define STBI_MAX_DIMENSIONS IMAGE_MAX_SIDE
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
