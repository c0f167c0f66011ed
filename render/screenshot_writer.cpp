#include "render/screenshot_writer.h"

#include <SDL.h>

#include "render/image.h"
#include "render/scene_commands.h"
#include "services/fileutil.h"
#include "services/janitor.h"
#include "services/log.h"

// In flight at most: a game that asks for a 1280 x 720 picture every frame
// holds about 18 of them before it waits; one picture of any size always goes.
static const size_t SCREENSHOT_MAX_BYTES_IN_FLIGHT = 64u << 20;

struct ScreenshotJob {
  char *base;
  char *path;
  uint8_t *pixels;
  int width, height;
  ScreenshotKey key;
  size_t bytes;
};

static SDL_mutex *screenshot_lock;
static SDL_cond *screenshot_done;  // signalled whenever a job finishes
static size_t screenshot_bytes;    // pixels queued and not yet written
static int screenshot_jobs;        // jobs queued and not yet finished
static uint32_t screenshot_failures;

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

static void screenshot_job_free(ScreenshotJob *job) {
  SDL_free(job->base);
  SDL_free(job->path);
  SDL_free(job->pixels);
  SDL_free(job);
}

// Writes the job's picture, frees the job and takes it off the count in flight.
static int screenshot_job_finish(ScreenshotJob *job) {
  const int written = screenshot_write_now(job->base, job->path, job->pixels, job->width, job->height, &job->key);
  const size_t bytes = job->bytes;
  screenshot_job_free(job);
  SDL_LockMutex(screenshot_lock);
  screenshot_bytes -= bytes;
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
  return 1;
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
  SDL_DestroyCond(screenshot_done);
  SDL_DestroyMutex(screenshot_lock);
  screenshot_lock = NULL;
  screenshot_done = NULL;
}

int screenshot_writer_submit(const char *base, const char *path, uint8_t *pixels, int width, int height,
                             const ScreenshotKey *key) {
  ScreenshotJob *job = screenshot_lock ? (ScreenshotJob *)SDL_calloc(1, sizeof(ScreenshotJob)) : NULL;
  if (job) {
    job->base = SDL_strdup(base);
    job->path = SDL_strdup(path);
    job->pixels = pixels;
    job->width = width;
    job->height = height;
    job->key = *key;
    job->bytes = (size_t)width * (size_t)height * 4u;
  }
  if (!job || !job->base || !job->path) {
    if (job) {
      job->pixels = NULL;
      screenshot_job_free(job);
    }
    const int written = screenshot_write_now(base, path, pixels, width, height, key);
    SDL_free(pixels);
    return written;
  }

  SDL_LockMutex(screenshot_lock);
  while (screenshot_jobs > 0 && screenshot_bytes + job->bytes > SCREENSHOT_MAX_BYTES_IN_FLIGHT) {
    SDL_CondWait(screenshot_done, screenshot_lock);
  }
  screenshot_bytes += job->bytes;
  screenshot_jobs++;
  SDL_UnlockMutex(screenshot_lock);

  if (janitor_queue_job(screenshot_job_run, job, -1, 0)) return 1;
  // No janitor runs (a test, or shutdown has begun): the same work, here.
  return screenshot_job_finish(job);
}
