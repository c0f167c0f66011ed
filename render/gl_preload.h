#pragma once
// The OpenGL library the renderer will open, opened early on a thread of its
// own: loading and relocating it is the first part of making the renderer,
// and needs neither the window nor SDL's video, which the main thread brings
// up meanwhile. Where the display will be drawn through Mesa, its DRI driver
// and the code generator it links are opened too: their loading (about
// 85 ms, most of it relocating the code generator) was the largest part of
// making the renderer. When the renderer opens the same libraries later they
// are already there. Nothing depends on the preload: a library that cannot
// be opened is opened (or reported) by SDL and GL as before.
//
// Main thread only: started once, finished once the renderer exists.

// Starts the thread; without a thread nothing is preloaded.
void gl_preload_start(void);
// Waits for the thread and lets go of its handles (the renderer holds its own).
void gl_preload_finish(void);
