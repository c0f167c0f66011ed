#pragma once
// Screenshots leave the render thread as soon as their pixels are read: the
// colour key, the PNG encoding and the file write run as a job on the last
// janitor, so a 1280 x 720 picture (half a second of encoding) never holds up
// a frame. The file appears whole: it is written beside its final name and
// renamed over it.
//
// A written picture's pixels are kept for the next picture of its size, so
// that reading one a second back touches no fresh memory.
//
// Threads: submit, wait, buffer and prepare from the main thread; the jobs
// run on the janitor. The module's lock covers the count of screenshots and
// bytes in flight and the kept pixels. That count is bounded: a game asking for more pictures than the janitor can
// encode makes submit wait for the oldest ones (and says so in the log), not
// memory grow without end. The caller must hold no lock another thread needs
// meanwhile: the render iteration submits outside the measure lock.
#include <cstddef>
#include <cstdint>

// The colour key of one screenshot: pixels whose red, green and blue each lie
// within tolerance of (r, g, b) get alpha a. A negative tolerance keys nothing
// (an entry that names no key colour).
struct ScreenshotKey {
  int32_t tolerance, r, g, b, a;
};

// Life cycle (main thread)
// Makes the lock; 1, or 0 with SDL's error set. A second call does nothing.
int screenshot_writer_init(void);
// Waits for every screenshot in flight to be written, then frees the lock.
void screenshot_writer_quit(void);

// Writing
// Keys the colour, encodes width x height pixels as PNG and writes them to
// base + "/" + path (directories created), on the last janitor. The pixels'
// bytes are R, G, B, A, or B, G, R, A when bgra is 1 (put in order on the
// janitor too). Takes the pixels (SDL_malloc'd, or from
// screenshot_writer_buffer) in every case. When no janitor takes the job, or
// the writer is not initialised, the work is done here, before returning.
// Waits while too much is in flight. 1 when queued or written, 0 when a write
// done here failed (nothing is left behind then).
int screenshot_writer_submit(const char *base, const char *path, uint8_t *pixels, int width, int height,
                             const ScreenshotKey *key, int bgra = 0);

// Pixel buffers
// A buffer for width x height pixels to read a picture into, to be given to
// submit or SDL_free'd: the pixels of the last written picture of that size
// when they are kept (their content is left as it was), else a new one; NULL
// without memory.
uint8_t *screenshot_writer_buffer(int width, int height);
// Has the janitor ready a buffer of bytes (its pages touched) for the next
// picture of that size, unless one that large is kept or being readied.
// Without a janitor nothing happens.
void screenshot_writer_prepare(size_t bytes);
// Blocks until every screenshot submitted so far has been written or has failed.
void screenshot_writer_wait(void);
// How many bytes of pixels may be in flight before submit waits (64 MiB from init).
void screenshot_writer_set_limit(size_t bytes);

// The work of one screenshot, on the calling thread: key, encode, write.
// Keeps the pixels' ownership with the caller. 1 when the file was written.
int screenshot_write_now(const char *base, const char *path, uint8_t *pixels, int width, int height,
                         const ScreenshotKey *key);
// Gives alpha key->a to the matching pixels of count RGBA pixels.
void screenshot_chroma_key(uint8_t *pixels, size_t count, const ScreenshotKey *key);
