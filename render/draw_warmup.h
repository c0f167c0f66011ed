#pragma once
// A first draw made while the game has not yet sent anything to show.
// Mesa's software GL driver generates machine code for each combination of
// drawing state (shader, texture format, blend mode, sampling, target
// format) at the first draw that uses it, and the first generation of a run
// also brings in the code generator itself: about 20 ms and 11 MiB, paid by
// the first frame that draws a sprite or a label. The simulation thread
// spends its first steps, about 33 ms, before the game's first tick, while
// the render loop only shows the start-up scene again; the warm-up draws
// there what sprites and glyphs draw with (a texture stored as images are,
// blended, sampled nearest, onto the screen), so the first real frame finds
// most of the work done. It draws fully transparent, which leaves every
// pixel as it was.
//
// Main thread only, like the renderer it draws with.
struct RenderContext;

// Draws the warm-up on rc's screen; nothing without a batch (a renderer that
// draws primitive by primitive, which needs none) or when its texture cannot
// be made. NULL is fine.
void draw_warmup(RenderContext *rc);
