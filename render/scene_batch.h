#pragma once
// The scene executor's batch: runs of consecutive sprites, glyphs, solids,
// borders and lines that share a texture (none for the untextured ones) and
// a blend mode, collected as vertices and drawn with one SDL_RenderGeometry
// call. Each primitive is turned into exactly the vertices, colours and
// texture coordinates that SDL's own copy, fill and line calls would queue
// for it, along the same diagonal, so a batched run draws the same picture
// as the calls one by one, in the same order. One difference is wanted: the
// two triangles of an upright rectangle are wound alike, so that Mesa's
// software driver draws it with its span rasterizer, which may pick the
// neighbouring texel where a scaled sprite's pixel centre lies exactly on a
// texel boundary (SDL's own copies go through its triangle path).
// Two more keep a run on that rasterizer without changing a pixel: an
// upright rectangle reaching past the edge of the target is cut to it (one
// such rectangle sends its whole draw call to the triangle path), and a
// sprite drawn one texel to one pixel with nearest sampling at a fractional
// position is moved to the whole pixel where its texels land anyway. And
// fewer pixels: a sprite drawn blended or added with nearest sampling leaves
// out the wholly transparent texels around the part of its image that shows
// (a scaled one keeps one texel more along each side, so rounding cannot
// reach a texel that shows).
//
// On OpenGL a long run drawn in white from a four-channel image goes through
// a program of its own that leaves out SDL's multiply by the vertex colour
// (plain_copy.h): the same pixels, at about two thirds of the rasterizer's
// time per sprite.
//
// The executor flushes the batch when the texture or the blend mode changes
// (here), when the batch is full (here), and before anything that is not a
// batched primitive: a triangle, a label drawn at the output resolution, a
// clear, a change of render target, the end of the passes. The vertex and
// index storage is allocated once, with the batch, so drawing allocates
// nothing.
//
// Main thread only, like the renderer it draws with.
#include <SDL.h>

#include <cstdint>

struct SceneBatch;

// Life cycle
// A batch for renderer; NULL when out of memory. Reads the renderer's name
// (the order in which it splits a rectangle into two triangles) and whether
// lines are drawn as geometry (SDL_HINT_RENDER_LINE_METHOD "3").
SceneBatch *scene_batch_new(SDL_Renderer *renderer);
// Frees the storage; the batch must have been flushed. NULL is fine.
void scene_batch_delete(SceneBatch *batch);

// Drawing
// Draws what is collected (one SDL_RenderGeometry call) and empties the batch;
// the texture's blend mode, or the renderer's draw blend mode for untextured
// primitives, is set to the run's blend mode first.
void scene_batch_flush(SceneBatch *batch);
// Whether SDL_RenderCopyExF draws a copy turned by angle degrees unrotated:
// a whole number of turns within int range (NaN and huge angles are turned).
int scene_batch_whole_turns(double angle);
// How many SDL_RenderGeometry calls the batch has made since it was created.
uint64_t scene_batch_calls(const SceneBatch *batch);
// How many of those runs were white and long enough for the plain program.
uint64_t scene_batch_plain_runs(const SceneBatch *batch);
// A rectangle copy as SDL_RenderCopyF or SDL_RenderCopyExF queues it: src is
// clipped to the texture (nothing drawn when nothing is left), dst is in the
// renderer's logical coordinates, angle in degrees clockwise about center
// (relative to dst's corner), colour and alpha per vertex.
void scene_batch_copy(SceneBatch *batch, SDL_Texture *texture, int texture_w, int texture_h, SDL_BlendMode blend,
                      const SDL_Rect *src, const SDL_FRect *dst, double angle, const SDL_FPoint *center,
                      SDL_RendererFlip flip, SDL_Color color);
// A filled rectangle as SDL_RenderFillRectF queues it.
void scene_batch_fill(SceneBatch *batch, SDL_BlendMode blend, const SDL_FRect *rect, SDL_Color color);
// A polyline as SDL_RenderDrawLinesF queues it with the geometry line method
// (a one-pixel square per point and a quad per segment). 0, drawing nothing,
// when the renderer draws lines another way or count is not 2 to 5: the
// caller then draws it with SDL itself.
int scene_batch_lines(SceneBatch *batch, SDL_BlendMode blend, const SDL_FPoint *points, int count,
                      SDL_Color color);
