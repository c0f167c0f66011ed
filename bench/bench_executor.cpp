// Scene execution: how long the main thread takes to execute (and present)
// scenes of many sprites, solids or labels, through the real render context.
// Without a display it runs on SDL's dummy video driver with the software
// renderer, which measures the executor plus software blitting; under X
// (HV_BENCH_VIDEO unset and DISPLAY set) it uses whatever renderer SDL picks.
// Each kind is measured batched (accelerated renderers only) and drawn one
// SDL call per primitive.
// Sprites are measured on whole pixels, at fractional positions ("fraction"),
// with a few crossing the screen's edges ("crossing"), shrunk from an image
// twice their size with transparent margins ("shrunk"), with every fourth
// one turned ("turned") and with a border after every hundredth ("bordered").
//   bench_executor [count] [size] [kind]   (default 10000 primitives of 32 x 32 pixels per
//                                          scene; size 1 leaves mostly the executor's own
//                                          cost; kind measures that one alone, batched, for
//                                          counting its instructions under perf stat)
#include <SDL.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/render_bench.h"
#include "render/render_context.h"
#include "render/scene_batch.h"
#include "render/scene_executor.h"
#include "services/heap.h"

namespace {

using namespace render_bench;

float sprite_size = 32;
const char *only_kind = nullptr;

// CPU time of the whole process, the GL driver's threads included.
double cpu_now_ms() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double ms_since(Uint64 start) {
  return 1000.0 * (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
}

// Where the sprites lie: on whole pixels inside the screen; at fractional
// positions (hundredths of a pixel); or on whole pixels with one in a
// hundred crossing an edge of the screen by up to 3 px, as bouncing sprites
// do that are not held inside.
enum SpritePlace { SPRITES_WHOLE, SPRITES_FRACTIONAL, SPRITES_CROSSING };

void pack_sprite_from(threadstream *ts, int i, SpritePlace place, const char *path, float angle) {
  float x = (float)(i * 7 % 1248), y = (float)(i * 13 % 688);
  if (place == SPRITES_FRACTIONAL) {
    x += (float)(i * 37 % 100) / 100.0f;
    y += (float)(i * 59 % 100) / 100.0f;
  } else if (place == SPRITES_CROSSING && i % 100 == 0) {
    const float by = (float)(1 + i / 100 % 3);
    switch (i / 100 % 4) {
      case 0: x = -by; break;
      case 1: x = 1280 - sprite_size + by; break;
      case 2: y = -by; break;
      default: y = 720 - sprite_size + by; break;
    }
  }
  bench_pack_sprite(ts, path, x, y, sprite_size, sprite_size, angle);
}

void pack_sprite_at(threadstream *ts, int i, SpritePlace place) { pack_sprite_from(ts, i, place, "bunny", 0); }

// The bunnymark's other scenes at fractional places: a 64 x 64 image with
// transparent margins shrunk to the sprite's size, and every fourth sprite
// turned.
void pack_shrunk_sprite(threadstream *ts, int i) { pack_sprite_from(ts, i, SPRITES_FRACTIONAL, "bunny64", 0); }
void pack_turned_sprite(threadstream *ts, int i) {
  pack_sprite_from(ts, i, SPRITES_FRACTIONAL, "bunny", i % 4 == 0 ? (float)(i * 29 % 360) : 0.0f);
}

void pack_sprite(threadstream *ts, int i) { pack_sprite_at(ts, i, SPRITES_WHOLE); }
void pack_fractional_sprite(threadstream *ts, int i) { pack_sprite_at(ts, i, SPRITES_FRACTIONAL); }
void pack_crossing_sprite(threadstream *ts, int i) { pack_sprite_at(ts, i, SPRITES_CROSSING); }

void pack_solid(threadstream *ts, int i) {
  threadstream_pack_int(ts, 1);
  threadstream_pack_float(ts, (float)(i * 7 % 1272));
  threadstream_pack_float(ts, (float)(i * 13 % 712));
  threadstream_pack_int(ts, 0);
  threadstream_pack_float(ts, sprite_size / 4);
  threadstream_pack_float(ts, sprite_size / 4);
  threadstream_pack_int(ts, (uint32_t)(i & 255));
  threadstream_pack_int(ts, 128);
  threadstream_pack_int(ts, 64);
  threadstream_pack_int(ts, 255);
  threadstream_pack_int(ts, 1);
}

// Sprites at fractional places with an 80 x 60 border after every hundredth,
// as a game's panels and frames lie among its sprites.
void pack_bordered_sprite(threadstream *ts, int i) {
  pack_sprite_at(ts, i, SPRITES_FRACTIONAL);
  if (i % 100 != 0) return;
  threadstream_pack_int(ts, 5);
  threadstream_pack_float(ts, (float)(i * 71 / 100 % 1200));
  threadstream_pack_float(ts, (float)(i * 43 / 100 % 660));
  threadstream_pack_int(ts, 0);
  threadstream_pack_float(ts, 80);
  threadstream_pack_float(ts, 60);
  for (int c = 0; c < 4; c++) threadstream_pack_int(ts, 255);
  threadstream_pack_int(ts, 1);
}

void pack_label(threadstream *ts, int i) {
  threadstream_pack_int(ts, 3);
  threadstream_pack_float(ts, (float)(i * 7 % 1200));
  threadstream_pack_float(ts, (float)(i * 13 % 700));
  threadstream_pack_int(ts, 0);
  threadstream_pack_string(ts, "Score 12345");
  threadstream_pack_string(ts, NULL);
  threadstream_pack_float(ts, 0);
  threadstream_pack_int(ts, 0);
  for (int c = 0; c < 3; c++) threadstream_pack_int(ts, 255);
  threadstream_pack_int(ts, 255);
  threadstream_pack_int(ts, 2);
  threadstream_pack_int(ts, 1);
}

template <typename Pack>
void measure(RenderContext *rc, const char *what, int count, Pack pack) {
  if (only_kind && std::strcmp(only_kind, what) != 0) return;
  threadstream *scene = bench_scene_begin(1);
  for (int i = 0; i < count; i++) pack(scene, i);
  threadstream_pack_int(scene, 9);

  const int warmup = 3, runs = 30;
  double execute_ms = 0, present_ms = 0;
  double cpu_ms = 0;
  for (int run = 0; run < warmup + runs; run++) {
    scene->read_pos = 0;
    SDL_SetRenderTarget(rc->renderer, NULL);
    const double cpu_start = cpu_now_ms();
    Uint64 start = SDL_GetPerformanceCounter();
    render_context_lock(rc);
    renderstream_execute(rc, scene, 0, 0);
    render_context_unlock(rc);
    // The queued draw calls run at the latest here; count them with execution.
    SDL_RenderFlush(rc->renderer);
    const double executed = ms_since(start);
    start = SDL_GetPerformanceCounter();
    SDL_RenderPresent(rc->renderer);
    const double presented = ms_since(start);
    if (run >= warmup) execute_ms += executed, present_ms += presented, cpu_ms += cpu_now_ms() - cpu_start;
  }
  cpu_ms /= runs;
  execute_ms /= runs;
  present_ms /= runs;
  std::printf("%-8s %6d per scene: execute %8.3f ms (%8.1f per ms), present %6.3f ms, process CPU %8.3f ms\n", what, count,
              execute_ms, count / execute_ms, present_ms, cpu_ms);
  threadstream_free(scene);
}

void upload_pixels(RenderContext *rc, const char *name, int side, const std::vector<uint32_t> &pixels) {
  threadstream *upload = threadstream_allocate();
  threadstream_pack_scene_header(upload);
  threadstream_pack_int(upload, 13);
  threadstream_pack_string(upload, name);
  threadstream_pack_int(upload, (uint32_t)side);
  threadstream_pack_int(upload, (uint32_t)side);
  threadstream_pack_buffer(upload, pixels.data(), pixels.size() * 4);
  render_context_lock(rc);
  renderstream_execute(rc, upload, 0, 0);
  render_context_unlock(rc);
  threadstream_free(upload);
}

}  // namespace

int main(int argc, char **argv) {
  heap_keep_freed_blocks();  // as the program does: the driver's per-draw blocks are reused
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (argc > 2) sprite_size = (float)std::atof(argv[2]);
  if (argc > 3) only_kind = argv[3];
  BenchGame game;
  if (!bench_game_open(&game, argv[0])) return 1;
  RenderContext *rc = game.rc;
  SDL_RendererInfo info;
  SDL_GetRendererInfo(rc->renderer, &info);
  std::printf("video %s, renderer %s, output %d x %d, sprites %g x %g, solids a quarter of that\n",
              SDL_GetCurrentVideoDriver(), info.name, rc->output_width, rc->output_height, sprite_size, sprite_size);

  // The sprites' textures: pixel arrays uploaded by one-shot commands, a
  // 32 x 32 one wholly opaque and a 64 x 64 one showing 56 x 60 of it.
  std::vector<uint32_t> pixels(32 * 32, 0xFF80C0FFu);
  std::vector<uint32_t> margins(64 * 64, 0u);
  for (int y = 2; y < 62; y++)
    for (int x = 4; x < 60; x++) margins[(size_t)y * 64 + x] = 0xFF80C0FFu;
  upload_pixels(rc, "bunny", 32, pixels);
  upload_pixels(rc, "bunny64", 64, margins);

  // Batched (on an accelerated renderer), then one SDL call per primitive.
  SceneBatch *batch = rc->batch;
  for (int batched = 1; batched >= 0; batched--) {
    if ((batched && !batch) || (only_kind && !batched)) continue;
    rc->batch = batched ? batch : NULL;
    std::printf("%s\n", batched ? "batched:" : "one SDL call per primitive:");
    measure(rc, "sprites", count, pack_sprite);
    measure(rc, "fraction", count, pack_fractional_sprite);
    measure(rc, "crossing", count, pack_crossing_sprite);
    measure(rc, "shrunk", count, pack_shrunk_sprite);
    measure(rc, "turned", count, pack_turned_sprite);
    measure(rc, "bordered", count, pack_bordered_sprite);
    measure(rc, "solids", count, pack_solid);
    measure(rc, "labels", count / 10, pack_label);
  }
  rc->batch = batch;

  bench_game_close(&game);
  return 0;
}
