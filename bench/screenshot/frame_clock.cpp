// A clock on the render thread for the screenshot bench, loaded into the
// program with LD_PRELOAD so the engine carries no timing code of its own.
// It wraps the renderer calls where a frame ends or may wait (present,
// switching the target, reading pixels back through SDL or through GL), notes when each began and how
// long it took, and at exit writes one line per call to the file named by
// HV_FRAME_CLOCK_FILE:
//
//   present|target|readback START_S DURATION_MS
//
// START_S is the wall clock in seconds (what Ruby's Time.now reads), so the
// bench can keep the calls made while the game was measuring. The time from
// one present's end to the next is a render frame.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum FrameClockKind { FRAME_CLOCK_PRESENT, FRAME_CLOCK_TARGET, FRAME_CLOCK_READBACK };

struct FrameClockCall {
  double start_s;
  double duration_ms;
  FrameClockKind kind;
};

// Two minutes of frames at a few hundred calls a second; later calls are not noted.
const size_t FRAME_CLOCK_MAX_CALLS = 1u << 18;
FrameClockCall *frame_clock_calls;
size_t frame_clock_count;

double frame_clock_now_s() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void frame_clock_note(FrameClockKind kind, double start_s, double end_s) {
  if (!frame_clock_calls) frame_clock_calls = (FrameClockCall *)calloc(FRAME_CLOCK_MAX_CALLS, sizeof(FrameClockCall));
  if (!frame_clock_calls || frame_clock_count >= FRAME_CLOCK_MAX_CALLS) return;
  frame_clock_calls[frame_clock_count++] = {start_s, (end_s - start_s) * 1000.0, kind};
}

template <typename F>
F frame_clock_next(const char *name) {
  return (F)dlsym(RTLD_NEXT, name);
}

__attribute__((destructor)) void frame_clock_write() {
  const char *path = getenv("HV_FRAME_CLOCK_FILE");
  if (!path || !frame_clock_calls) return;
  FILE *f = fopen(path, "w");
  if (!f) return;
  static const char *const names[] = {"present", "target", "readback"};
  for (size_t i = 0; i < frame_clock_count; i++) {
    const FrameClockCall &c = frame_clock_calls[i];
    fprintf(f, "%s %.6f %.3f\n", names[c.kind], c.start_s, c.duration_ms);
  }
  fclose(f);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void SDL_RenderPresent(SDL_Renderer *renderer) {
  static auto next = frame_clock_next<void (*)(SDL_Renderer *)>("SDL_RenderPresent");
  const double start = frame_clock_now_s();
  next(renderer);
  frame_clock_note(FRAME_CLOCK_PRESENT, start, frame_clock_now_s());
}

__attribute__((visibility("default"))) int SDL_SetRenderTarget(SDL_Renderer *renderer, SDL_Texture *texture) {
  static auto next = frame_clock_next<int (*)(SDL_Renderer *, SDL_Texture *)>("SDL_SetRenderTarget");
  const double start = frame_clock_now_s();
  const int result = next(renderer, texture);
  frame_clock_note(FRAME_CLOCK_TARGET, start, frame_clock_now_s());
  return result;
}

__attribute__((visibility("default"))) int SDL_RenderReadPixels(SDL_Renderer *renderer, const SDL_Rect *rect,
                                                                Uint32 format, void *pixels, int pitch) {
  static auto next =
      frame_clock_next<int (*)(SDL_Renderer *, const SDL_Rect *, Uint32, void *, int)>("SDL_RenderReadPixels");
  const double start = frame_clock_now_s();
  const int result = next(renderer, rect, format, pixels, pitch);
  frame_clock_note(FRAME_CLOCK_READBACK, start, frame_clock_now_s());
  return result;
}

// The engine may read pixels through GL itself, with the function it asks
// SDL for; that one is timed too.
typedef void (*frame_clock_read_pixels_fn)(int, int, int, int, unsigned, unsigned, void *);
static frame_clock_read_pixels_fn frame_clock_gl_read_pixels;

static void frame_clock_timed_read_pixels(int x, int y, int w, int h, unsigned format, unsigned type, void *pixels) {
  const double start = frame_clock_now_s();
  frame_clock_gl_read_pixels(x, y, w, h, format, type, pixels);
  frame_clock_note(FRAME_CLOCK_READBACK, start, frame_clock_now_s());
}

__attribute__((visibility("default"))) void *SDL_GL_GetProcAddress(const char *proc) {
  static auto next = frame_clock_next<void *(*)(const char *)>("SDL_GL_GetProcAddress");
  void *found = next(proc);
  if (!found || strcmp(proc, "glReadPixels") != 0) return found;
  frame_clock_gl_read_pixels = (frame_clock_read_pixels_fn)found;
  return (void *)frame_clock_timed_read_pixels;
}

}  // extern "C"
