#pragma once
// The screenshot canvas: the render target of the logical size into which
// the last pass of a scene with screenshots is drawn, and the reading of its
// pixels. The first screenshot of a run used to cost several frames: on a
// software GL the driver fills a new target's storage and the first read-back
// fills fresh buffers, each page of them faulted in one by one. So the render
// iteration prepares both once the game has run for a moment (the canvas
// here, a pixel buffer on the janitor), and the read-back goes straight into
// that buffer in the layout the driver keeps, leaving the reordering of the
// bytes to the janitor. The first screenshot then costs what any other does.
//
// Main thread only. None of it needs the measure lock: measuring touches
// neither the renderer nor the canvas.
#include <SDL.h>

#include <cstdint>

struct RenderContext;

// How many new scenes the render iteration shows before it prepares the
// canvas: past the start-up, so that neither its time nor its memory is
// spent on a run that ends at once.
enum { SCREENSHOT_CANVAS_PREPARE_AFTER = 60 };

// The canvas (ABGR8888, a render target of the logical size), made when it
// is missing; NULL with SDL's error set when it cannot be made.
SDL_Texture *screenshot_canvas_make(RenderContext *rc);
// Called after each frame with the count of new scenes shown so far: at the
// count SCREENSHOT_CANVAS_PREPARE_AFTER makes the canvas and has the janitor
// ready a pixel buffer of its size; at any other count does nothing.
void screenshot_canvas_prepare(RenderContext *rc, uint32_t scenes_shown);
// Reads rect (inside the canvas) into pixels, pitch bytes a row. 1 on
// success with *bgra telling the byte order: B, G, R, A when 1 (the OpenGL
// renderer, whose canvas keeps that order), R, G, B, A when 0; 0 on failure.
// Leaves the screen as the render target.
int screenshot_canvas_read(RenderContext *rc, const SDL_Rect *rect, uint8_t *pixels, int pitch, int *bgra);
