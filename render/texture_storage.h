#pragma once
// Textures in the layout that is fastest to draw. Mesa's software GL driver
// draws screen-aligned rectangles with a span rasterizer several times
// cheaper than its general triangle path, but only from textures stored
// B8G8R8A8 into a B8G8R8A8 or B8G8R8X8 framebuffer without depth buffer.
// SDL asks for sized GL_RGBA8 storage, which that driver keeps as R8G8B8A8;
// the same pixels given once as unsized GL_RGBA from BGRA data are kept
// B8G8R8A8. So on the OpenGL renderer a texture's storage is given anew that
// way right after SDL made it. Its SDL format stays ABGR8888: GL converts
// whatever SDL writes or reads there later. On other renderers SDL's own
// storage stays.
//
// Main thread only: it uses the renderer and, for OpenGL, its context.
#include <SDL.h>

#include <cstdint>

// Whether renderer is SDL's OpenGL renderer, the one the layout is for.
int texture_storage_is_opengl(SDL_Renderer *renderer);
// A static ABGR8888 texture of w x h holding rgba (R, G, B, A bytes, pitch
// w * 4), blend mode BLEND; NULL with SDL's error set when it cannot be had.
SDL_Texture *texture_storage_create(SDL_Renderer *renderer, const uint8_t *rgba, int w, int h);
// Gives a texture of w x h the fast storage, holding argb (B, G, R, A bytes,
// pitch w * 4), or with no pixels given when argb is NULL, as SDL leaves a
// new texture. 1 when it did; 0 when the texture keeps SDL's storage (a
// renderer other than OpenGL, rectangle textures, or GL refused).
int texture_storage_restore(SDL_Renderer *renderer, SDL_Texture *texture, const void *argb, int w, int h);
