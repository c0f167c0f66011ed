#pragma once
// Static textures in the layout that is fastest to draw. Mesa's software GL
// driver draws screen-aligned rectangles with a span rasterizer several times
// cheaper than its general triangle path, but only from textures stored
// B8G8R8A8 into a B8G8R8A8 or B8G8R8X8 framebuffer without depth buffer.
// SDL asks for sized GL_RGBA8 storage, which that driver keeps as R8G8B8A8;
// the same pixels stored as unsized GL_RGBA from BGRA data come out
// B8G8R8A8. So every static texture is an ARGB8888 texture whose storage is
// given anew that way on the OpenGL renderer (on any other renderer SDL's own
// storage stays). SDL's later updates (GL_BGRA data) fit the new storage.
// Render targets get the same storage: GL converts whatever SDL writes or
// reads there, so their SDL format stays as it is.
//
// Main thread only: it uses the renderer and, for OpenGL, its context.
#include <SDL.h>

#include <cstdint>

// A static ARGB8888 texture of w x h holding rgba (R, G, B, A bytes, pitch
// w * 4), blend mode BLEND; NULL with SDL's error set when it cannot be had.
SDL_Texture *texture_storage_create(SDL_Renderer *renderer, const uint8_t *rgba, int w, int h);
// Replaces the whole content of such a texture of w x h with rgba. 1 on success, 0 with SDL's error set.
int texture_storage_update(SDL_Renderer *renderer, SDL_Texture *texture, const uint8_t *rgba, int w, int h);
// Gives a texture of w x h the fast storage, holding argb (B, G, R, A bytes,
// pitch w * 4), or with no pixels given when argb is NULL, as SDL leaves a
// new texture.
// Nothing happens on renderers other than OpenGL. 1 on success or nothing to do, 0 with SDL's error set.
int texture_storage_restore(SDL_Renderer *renderer, SDL_Texture *texture, const void *argb, int w, int h);
