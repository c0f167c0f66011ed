// The first draw of a large image while the simulation thread measures text.
// A game's layout code measures text every tick; the measuring waits for
// whatever part of the render iteration holds the measure lock. Here one
// thread measures a string in a loop, as a tick's layout would, while the
// main thread runs render iterations whose scene draws an image not yet
// loaded: a 4096 x 4096 PNG and a 2000 x 2000 JPEG, made by the bench.
// Printed per round: how long the first iteration took on the main thread
// (the picture stands still that long) and the longest the measuring thread
// went between two answers (how long a tick could stall behind the draw),
// next to the longest gap over as long again of frames that show the image
// loaded, which is what the machine's scheduling alone costs.
// Each image is drawn for the first time four times, its texture dropped in
// between: once with nothing measuring, for the main thread's own time, then
// three times while the other thread measures.
//   bench_image_first_draw [png|jpg]   (default: both)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/render_bench.h"
#include "render/measure.h"
#include "render/render_context.h"
#include "render/texture_map.h"
#include "render/threadstreamqueue.h"

namespace {

using namespace render_bench;

double ms_between(Uint64 from, Uint64 to) {
  return 1000.0 * (double)(to - from) / (double)SDL_GetPerformanceFrequency();
}

// A picture with smooth gradients and some grain, so that it compresses the
// way photographs and painted backgrounds do rather than to nothing.
std::vector<uint8_t> picture(int w, int h) {
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  uint32_t grain = 12345;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      grain = grain * 1103515245u + 12345u;
      uint8_t *p = &rgba[((size_t)y * w + x) * 4];
      p[0] = (uint8_t)(x * 255 / w + (grain >> 29));
      p[1] = (uint8_t)(y * 255 / h + (grain >> 26 & 7));
      p[2] = (uint8_t)(((x / 64) ^ (y / 64)) * 16 + (grain >> 23 & 7));
      p[3] = 255;
    }
  }
  return rgba;
}

// Phases of a round: measuring under way, the image's first draw, then as
// long again of frames that show it loaded (what a busy machine's scheduling
// alone does to the gaps).
enum { PHASE_WARMUP, PHASE_FIRST_DRAW, PHASE_AFTER, PHASES };

// The simulation thread's side: measures text until told to stop.
struct Measurer {
  RenderContext *rc;
  SDL_atomic_t stop;
  SDL_atomic_t answers;
  SDL_atomic_t phase;
  double longest_gap_ms[PHASES];  // by the phase a measurement began in; read once the thread has been joined
  double total_ms;
};

int measure_loop(void *data) {
  Measurer *m = (Measurer *)data;
  Uint64 last = SDL_GetPerformanceCounter();
  const Uint64 first = last;
  while (!SDL_AtomicGet(&m->stop)) {
    const int phase = SDL_AtomicGet(&m->phase);
    float w = 0, h = 0;
    measure_string(m->rc, "Score 12345   Lives 3   Level 7", 0, NULL, &w, &h);
    const Uint64 now = SDL_GetPerformanceCounter();
    const double gap = ms_between(last, now);
    if (gap > m->longest_gap_ms[phase]) m->longest_gap_ms[phase] = gap;
    last = now;
    SDL_AtomicAdd(&m->answers, 1);
  }
  m->total_ms = ms_between(first, last);
  return 0;
}

void first_draw(RenderContext *rc, const char *path, int round) {
  Measurer m = {rc, {0}, {0}, {PHASE_WARMUP}, {0.0, 0.0, 0.0}, 0.0};
  SDL_Thread *thread = round > 0 ? SDL_CreateThread(measure_loop, "measurer", &m) : NULL;
  // Measuring under way before the image is drawn.
  while (thread && SDL_AtomicGet(&m.answers) < 1000) SDL_Delay(1);

  threadstream *scene = bench_scene_begin(1);
  bench_pack_sprite(scene, path, 0, 0, 1280, 720, 0);
  threadstream_pack_int(scene, 9);
  threadstreamqueue_putitem(rc->scene_queue, scene);
  SDL_AtomicSet(&m.phase, PHASE_FIRST_DRAW);
  const Uint64 start = SDL_GetPerformanceCounter();
  draw_iteration(rc);
  const Uint64 drawn = SDL_GetPerformanceCounter();
  const double first_ms = ms_between(start, drawn);
  SDL_AtomicSet(&m.phase, PHASE_AFTER);
  // Frames of the same scene, as the game goes on.
  while (thread && ms_between(drawn, SDL_GetPerformanceCounter()) < first_ms) draw_iteration(rc);

  SDL_AtomicSet(&m.stop, 1);
  SDL_WaitThread(thread, NULL);
  const int answers = SDL_AtomicGet(&m.answers);
  render_context_lock(rc);
  texture_map_entry *entry = texture_map_find(rc->textures, path);
  const int loaded = entry && entry->texture;
  if (thread) {
    std::printf("%-10s round %d: first iteration %8.1f ms%s, longest measuring gap %8.1f ms"
                " (as long after it: %6.1f ms; %d answers, mean %.3f ms)\n",
                path, round, first_ms, loaded ? "" : " (NOT LOADED)", m.longest_gap_ms[PHASE_FIRST_DRAW],
                m.longest_gap_ms[PHASE_AFTER], answers, answers ? m.total_ms / answers : 0.0);
  } else {
    std::printf("%-10s alone:   first iteration %8.1f ms%s\n", path, first_ms, loaded ? "" : " (NOT LOADED)");
  }
  // Dropped, so that the next round draws it for the first time again.
  if (loaded) {
    SDL_DestroyTexture(entry->texture);
    entry->texture = NULL;
  }
  render_context_unlock(rc);
}

}  // namespace

int main(int argc, char **argv) {
  const char *only = argc > 1 ? argv[1] : NULL;
  BenchGame game;
  if (!bench_game_open(&game, argv[0])) return 1;
  SDL_RendererInfo info;
  SDL_GetRendererInfo(game.rc->renderer, &info);
  std::printf("video %s, renderer %s\n", SDL_GetCurrentVideoDriver(), info.name);

  const struct {
    const char *kind, *path;
    int side;
  } images[] = {{"png", "big.png", 4096}, {"jpg", "photo.jpg", 2000}};
  for (const auto &image : images) {
    if (only && std::strcmp(only, image.kind) != 0) continue;
    const std::vector<uint8_t> rgba = picture(image.side, image.side);
    const std::string file = game.dir + "/" + image.path;
    const int written = std::strcmp(image.kind, "png") == 0
                            ? stbi_write_png(file.c_str(), image.side, image.side, 4, rgba.data(), image.side * 4)
                            : stbi_write_jpg(file.c_str(), image.side, image.side, 4, rgba.data(), 90);
    if (!written) {
      std::printf("%s could not be written\n", image.path);
      continue;
    }
    std::printf("%s: %d x %d\n", image.path, image.side, image.side);
    for (int round = 0; round <= 3; round++) first_draw(game.rc, image.path, round);
  }
  bench_game_close(&game, {images[0].path, images[1].path});
  return 0;
}
