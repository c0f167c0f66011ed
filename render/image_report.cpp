#include "render/image_report.h"

#include <SDL.h>

#include <mutex>

#include "render/image.h"
#include "services/log.h"

static uint64_t image_report_told[IMAGE_REPORT_PATHS];
static int image_report_count;
static int image_report_full_told;
// A mutex rather than SDL's spinlock: the thread checker sees no ordering
// in what SDL's uninstrumented library does, and reports each path's
// record as raced.
static std::mutex image_report_lock;

// 64-bit FNV-1a: wide enough that two paths a game uses never meet.
static uint64_t image_report_hash(const char *path) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char *p = (const unsigned char *)path; *p; p++) h = (h ^ *p) * 1099511628211ull;
  return h;
}

// Index of hash among the told ones, or -1. Called with the lock held.
static int image_report_find(uint64_t hash) {
  for (int i = 0; i < image_report_count; i++) {
    if (image_report_told[i] == hash) return i;
  }
  return -1;
}

void image_report_quit(void) {
  std::lock_guard<std::mutex> hold(image_report_lock);
  image_report_count = 0;
  image_report_full_told = 0;
}

// Tells path's failure for reason unless it was told since it last loaded.
static void image_report_failure(const char *path, const char *reason) {
  const uint64_t hash = image_report_hash(path);
  int tell = 0, full = 0;
  {
    std::lock_guard<std::mutex> hold(image_report_lock);
    if (image_report_find(hash) < 0) {
      if (image_report_count < IMAGE_REPORT_PATHS) {
        image_report_told[image_report_count++] = hash;
        tell = 1;
      } else if (!image_report_full_told) {
        image_report_full_told = full = 1;
      }
    }
  }
  if (tell) {
    // Some of the decoder's reasons end in a full stop of their own.
    const size_t length = SDL_strlen(reason);
    const char *stop = length > 0 && reason[length - 1] == '.' ? "" : ".";
    log_warn("Render", "Image '%s' can't be loaded: %s%s", path, reason, stop);
  }
  if (full) {
    log_warn("Render", "More than %d images can't be loaded: further ones are not told until one of those loads.",
             IMAGE_REPORT_PATHS);
  }
}

static void image_report_loaded(const char *path) {
  const uint64_t hash = image_report_hash(path);
  std::lock_guard<std::mutex> hold(image_report_lock);
  const int i = image_report_find(hash);
  // Order does not matter: the last one takes the place of the one dropped.
  if (i >= 0) image_report_told[i] = image_report_told[--image_report_count];
}

void image_report_result(const char *path, int loaded) {
  if (!path) return;
  if (loaded) {
    image_report_loaded(path);
  } else {
    image_report_failure(path, SDL_GetError());
  }
}

uint8_t *image_report_load(const char *path, int *width, int *height) {
  uint8_t *pixels = load_image(path, width, height);
  image_report_result(path, pixels != NULL);
  return pixels;
}
