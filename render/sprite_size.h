#pragma once
// The size an image file is drawn at before it has become a texture, for
// measuring on the simulation thread. A header can claim a size its data does
// not hold (a file cut short, a PNG without its end chunk, a GIF without a
// clear code), and such an image is drawn as the fallback texture: so each
// file is decoded in full once, and the answer is kept while the file keeps
// its place in the virtual file system, its modification time and its length.
// Nothing is logged of a file that does not load: a name measured may be a
// pixel array or render target the main thread has not made yet, and an image
// drawn is told by drawing it (render/image_report.h).
//
// Any thread: the kept answers have a lock of their own, held only to read or
// store one; decoding runs outside it.

// Sizes
// 1 with the size load_image gives the file at path; 0 with the fallback
// texture's 256 x 256 when the file is missing or does not decode.
int sprite_size_of_file(const char *path, int *width, int *height);
