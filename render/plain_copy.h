#pragma once
// Textured triangles drawn straight through OpenGL with a program that only
// samples the texture. SDL's renderer multiplies every texel by the vertex
// colour (in its fixed-function stage, or its own program where shaders are
// on): with white that changes no pixel (a byte times 255/255 is
// the byte), but Mesa's software rasterizer then fetches an interpolated
// colour for every row of every sprite and multiplies by it, about a third
// of what a sprite costs it.
//
// The caller first has SDL draw part of the run (same texture, same blend
// mode) and flushes SDL's queue: that leaves the GL state as the rest of the
// run needs it (target, viewport and projection, clip, blend, the texture
// bound with its sampling). Only the program is swapped in and put back, and
// the vertex arrays are left disabled as SDL leaves them, so SDL's record of
// the GL state stays true.
//
// Main thread, with the renderer's context current.
#include <SDL.h>

struct PlainCopy;

// NULL unless the renderer is SDL's OpenGL one, whose textures take
// coordinates from 0 to 1. Nothing is compiled until the first draw.
PlainCopy *plain_copy_new(SDL_Renderer *renderer);
void plain_copy_delete(PlainCopy *copy);

// Whether SDL draws the texture with the multiply this program leaves out
// (four channels, alpha included).
int plain_copy_takes(SDL_Texture *texture);

// count vertices as a list of triangles, each vertex x, y, u, v in output
// pixels and texture coordinates as SDL would send them. 0 when it cannot
// draw (its program failed to build: logged once), for the caller to draw
// them through SDL instead.
int plain_copy_draw(PlainCopy *copy, const float *xyuv, int count);
