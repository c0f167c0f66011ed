#pragma once
// Sizes of text and sprites for the simulation thread, read from the render
// context's maps while the main thread may be drawing with them. Each call
// holds the context's measure lock (RenderContext field `SDL_mutex
// *measure_lock`, made with the context); the scene executor holds the same
// lock while it runs scenes. Nothing here creates a texture or rasterizes a
// glyph: a sprite not yet loaded is measured from its image file
// (render/sprite_size.h).
#include <cstdint>

struct RenderContext;

// Text
// The pixel size of a label's size_enum: size_enum * 2 + 22, held to the int range.
int measure_pixel_size(int64_t size_enum);
// The width and height of a UTF-8 text at size_enum (pixel size size_enum * 2 + 22)
// in the font at path (NULL: the default font). 1 with both stored; 0 with both 0.0
// when there is no context or no font.
int measure_string(RenderContext *rc, const char *text, int64_t size_enum, const char *font, float *width,
                   float *height);

// Sprites
// The size of what lookup_texture of path would draw: a texture already in the map
// (image, render target or pixel array) or a render target held as one colour
// (render/render_target.h), else the image file's once it decodes,
// else the fallback texture's 256 x 256. 0 only when a texture in the map cannot
// be queried.
int measure_sprite(RenderContext *rc, const char *path, int *width, int *height);
