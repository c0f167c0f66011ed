#include "render/screenshot_writer.h"

#include <SDL.h>

#include "render/image.h"
#include "render/scene_commands.h"
#include "services/fileutil.h"
#include "services/janitor.h"
#include "services/log.h"

// In flight at most: a game that asks for a 1280 x 720 picture every frame
// holds about 18 of them before it waits; one picture of any size always goes.
static const size_t SCREENSHOT_DEFAULT_MAX_BYTES_IN_FLIGHT = 64u << 20;

struct ScreenshotJob {
  char *base;  // NULL for a job that only readies a spare buffer of bytes
  char *path;
  uint8_t *pixels;
  int width, height;
  ScreenshotKey key;
  int bgra;  // the pixels' bytes come as B, G, R, A
  size_t bytes;
};

static SDL_mutex *screenshot_lock;
static SDL_cond *screenshot_done;  // signalled whenever a job finishes
static size_t screenshot_bytes;    // pixels queued and not yet written
static int screenshot_jobs;        // jobs queued and not yet finished
static uint32_t screenshot_failures;
static size_t screenshot_max_bytes = SCREENSHOT_DEFAULT_MAX_BYTES_IN_FLIGHT;
static uint32_t screenshot_waits;  // log lines about a caller held up by the bound
// The pixels of the last written picture, kept for the next one of the same
// size: its pages are in memory already, where a new buffer's would be
// faulted in one by one while the render thread reads into it.
static uint8_t *screenshot_spare;
static size_t screenshot_spare_bytes;
static size_t screenshot_preparing;  // bytes of a spare the janitor is readying, 0: none

void screenshot_chroma_key(uint8_t *pixels, size_t count, const ScreenshotKey *key) {
  if (key->tolerance < 0) return;
  const int64_t tolerance = key->tolerance;
  const int64_t r = scene_channel(key->r), g = scene_channel(key->g), b = scene_channel(key->b);
  const uint8_t alpha = scene_channel(key->a);
  for (size_t i = 0; i < count; i++) {
    uint8_t *p = pixels + i * 4;
    if (p[0] >= r - tolerance && p[0] <= r + tolerance && p[1] >= g - tolerance && p[1] <= g + tolerance &&
        p[2] >= b - tolerance && p[2] <= b + tolerance) {
      p[3] = alpha;
    }
  }
}

int screenshot_write_now(const char *base, const char *path, uint8_t *pixels, int width, int height,
                         const ScreenshotKey *key) {
  screenshot_chroma_key(pixels, (size_t)width * (size_t)height, key);
  size_t png_size = 0;
  uint8_t *png = encode_png(pixels, width, height, 0, 0, &png_size);
  int written = 0;
  if (png) written = storefile_write_override(base, path, png, png_size);
  SDL_free(png);
  if (!written) {
    log_limited(&screenshot_failures, "Render", LOG_WARN, "Screenshot '%s' was not written: %s", path,
                SDL_GetError());
  }
  return written;
}

// B, G, R, A to R, G, B, A in place.
static void screenshot_swap_red_blue(uint8_t *pixels, size_t count) {
  for (size_t i = 0; i < count; i++) {
    uint8_t *p = pixels + i * 4;
    const uint8_t blue = p[0];
    p[0] = p[2];
    p[2] = blue;
  }
}

static void screenshot_job_free(ScreenshotJob *job) {
  SDL_free(job->base);
  SDL_free(job->path);
  SDL_free(job->pixels);
  SDL_free(job);
}

// Keeps pixels as the spare when no larger one is kept; else frees them.
// Called with the lock held.
static void screenshot_keep_spare(uint8_t *pixels, size_t bytes) {
  if (screenshot_spare && screenshot_spare_bytes > bytes) {
    SDL_free(pixels);
    return;
  }
  SDL_free(screenshot_spare);
  screenshot_spare = pixels;
  screenshot_spare_bytes = bytes;
}

// Writes the job's picture (or readies its spare), keeps its pixels as the
// spare or frees them, frees the job and takes it off the count in flight.
static int screenshot_job_finish(ScreenshotJob *job) {
  int written = 0;
  if (job->base) {
    if (job->bgra) screenshot_swap_red_blue(job->pixels, (size_t)job->width * (size_t)job->height);
    written = screenshot_write_now(job->base, job->path, job->pixels, job->width, job->height, &job->key);
  } else if ((job->pixels = (uint8_t *)SDL_malloc(job->bytes)) != NULL) {
    // Touched here, so that the render thread finds its pages in memory.
    SDL_memset(job->pixels, 0, job->bytes);
  }
  uint8_t *pixels = job->pixels;
  const size_t bytes = job->bytes;
  job->pixels = NULL;
  const int prepared = job->base == NULL;
  screenshot_job_free(job);
  SDL_LockMutex(screenshot_lock);
  if (pixels) screenshot_keep_spare(pixels, bytes);
  if (prepared) {
    screenshot_preparing = 0;
  } else {
    screenshot_bytes -= bytes;
  }
  screenshot_jobs--;
  SDL_CondBroadcast(screenshot_done);
  SDL_UnlockMutex(screenshot_lock);
  return written;
}

static void screenshot_job_run(void *arg) { screenshot_job_finish((ScreenshotJob *)arg); }

int screenshot_writer_init(void) {
  if (screenshot_lock) return 1;
  screenshot_lock = SDL_CreateMutex();
  screenshot_done = SDL_CreateCond();
  if (!screenshot_lock || !screenshot_done) {
    if (screenshot_lock) SDL_DestroyMutex(screenshot_lock);
    if (screenshot_done) SDL_DestroyCond(screenshot_done);
    screenshot_lock = NULL;
    screenshot_done = NULL;
    return 0;
  }
  screenshot_bytes = 0;
  screenshot_jobs = 0;
  screenshot_max_bytes = SCREENSHOT_DEFAULT_MAX_BYTES_IN_FLIGHT;
  return 1;
}

void screenshot_writer_set_limit(size_t bytes) {
  if (screenshot_lock) SDL_LockMutex(screenshot_lock);
  screenshot_max_bytes = bytes;
  if (screenshot_lock) SDL_UnlockMutex(screenshot_lock);
}

void screenshot_writer_wait(void) {
  if (!screenshot_lock) return;
  SDL_LockMutex(screenshot_lock);
  while (screenshot_jobs > 0) SDL_CondWait(screenshot_done, screenshot_lock);
  SDL_UnlockMutex(screenshot_lock);
}

void screenshot_writer_quit(void) {
  if (!screenshot_lock) return;
  screenshot_writer_wait();
  SDL_free(screenshot_spare);
  screenshot_spare = NULL;
  screenshot_spare_bytes = 0;
  SDL_DestroyCond(screenshot_done);
  SDL_DestroyMutex(screenshot_lock);
  screenshot_lock = NULL;
  screenshot_done = NULL;
}

uint8_t *screenshot_writer_buffer(int width, int height) {
  const size_t bytes = (size_t)width * (size_t)height * 4u;
  uint8_t *pixels = NULL;
  if (screenshot_lock) {
    SDL_LockMutex(screenshot_lock);
    // Only a spare of the same size: a smaller picture in a larger spare
    // would give it back as a small one.
    if (screenshot_spare && screenshot_spare_bytes == bytes) {
      pixels = screenshot_spare;
      screenshot_spare = NULL;
      screenshot_spare_bytes = 0;
    }
    SDL_UnlockMutex(screenshot_lock);
  }
  return pixels ? pixels : (uint8_t *)SDL_malloc(bytes);
}

void screenshot_writer_prepare(size_t bytes) {
  if (!screenshot_lock || bytes == 0) return;
  SDL_LockMutex(screenshot_lock);
  const int needed = screenshot_spare_bytes < bytes && screenshot_preparing < bytes;
  SDL_UnlockMutex(screenshot_lock);
  if (!needed) return;
  ScreenshotJob *job = (ScreenshotJob *)SDL_calloc(1, sizeof(ScreenshotJob));
  if (!job) return;
  job->bytes = bytes;
  SDL_LockMutex(screenshot_lock);
  screenshot_preparing = bytes;
  screenshot_jobs++;
  SDL_UnlockMutex(screenshot_lock);
  // The point is to fault the pages in away from the frame: without a
  // janitor nothing is readied.
  if (janitor_queue_job(screenshot_job_run, job, -1, 0)) return;
  SDL_LockMutex(screenshot_lock);
  screenshot_preparing = 0;
  screenshot_jobs--;
  SDL_UnlockMutex(screenshot_lock);
  SDL_free(job);
}

int screenshot_writer_submit(const char *base, const char *path, uint8_t *pixels, int width, int height,
                             const ScreenshotKey *key, int bgra) {
  ScreenshotJob *job = screenshot_lock ? (ScreenshotJob *)SDL_calloc(1, sizeof(ScreenshotJob)) : NULL;
  if (job) {
    job->base = SDL_strdup(base);
    job->path = SDL_strdup(path);
    job->pixels = pixels;
    job->width = width;
    job->height = height;
    job->key = *key;
    job->bgra = bgra;
    job->bytes = (size_t)width * (size_t)height * 4u;
  }
  if (!job || !job->base || !job->path) {
    if (job) {
      job->pixels = NULL;
      screenshot_job_free(job);
    }
    if (bgra) screenshot_swap_red_blue(pixels, (size_t)width * (size_t)height);
    const int written = screenshot_write_now(base, path, pixels, width, height, key);
    SDL_free(pixels);
    return written;
  }

  SDL_LockMutex(screenshot_lock);
  if (screenshot_jobs > 0 && screenshot_bytes + job->bytes > screenshot_max_bytes) {
    // The frame rate drops while a game asks for pictures faster than the
    // janitor writes them; the log says why (for the first 30 that wait).
    log_limited(&screenshot_waits, "Render", LOG_WARN,
                "Screenshots are asked for faster than they are written: '%s' waits for %u KiB of earlier ones", path,
                (unsigned)(screenshot_bytes >> 10));
    while (screenshot_jobs > 0 && screenshot_bytes + job->bytes > screenshot_max_bytes) {
      SDL_CondWait(screenshot_done, screenshot_lock);
    }
  }
  screenshot_bytes += job->bytes;
  screenshot_jobs++;
  SDL_UnlockMutex(screenshot_lock);

  if (janitor_queue_job(screenshot_job_run, job, -1, 0)) return 1;
  // No janitor runs (a test, or shutdown has begun): the same work, here.
  return screenshot_job_finish(job);
}
