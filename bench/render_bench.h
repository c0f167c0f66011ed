#pragma once
// What the rendering benches share: a real render context over a scratch
// game directory holding the default font, and scenes packed by hand.
// Without a display the context runs on SDL's dummy video driver with the
// software renderer; under X (HV_BENCH_VIDEO unset and DISPLAY set) on
// whatever renderer SDL picks. HV_BENCH_SHOW shows the window.
#include <SDL.h>
#include <physfs.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "render/render_context.h"
#include "render/threadstream.h"
#include "services/cvar.h"

namespace render_bench {

// The scratch game directory; files written there are in the virtual file system.
struct BenchGame {
  std::string dir;
  RenderContext *rc = nullptr;
};

// SDL, the virtual file system, the cvars, the stream pool and a 1280 x 720
// context without vsync; 0 with the reason printed.
inline int bench_game_open(BenchGame *game, const char *argv0) {
  if (!getenv("DISPLAY") || getenv("HV_BENCH_VIDEO")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, getenv("HV_BENCH_VIDEO") ? getenv("HV_BENCH_VIDEO") : "dummy");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("SDL_Init failed: %s\n", SDL_GetError());
    return 0;
  }
  char dir_pattern[] = "/tmp/hvbench.XXXXXX";
  const char *dir = mkdtemp(dir_pattern);
  if (!dir) {
    std::printf("no scratch directory\n");
    return 0;
  }
  game->dir = dir;
  std::ifstream font_in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(font_in)), std::istreambuf_iterator<char>());
  std::ofstream(game->dir + "/font.ttf", std::ios::binary) << font;
  PHYSFS_init(argv0);
  PHYSFS_mount(dir, NULL, 1);

  cvar_init();
  register_renderer_cvars();
  cvar_set("renderer.vsync", "false");
  if (!getenv("HV_BENCH_SHOW")) cvar_set("renderer.start_headless", "true");
  threadstream_init();
  game->rc = render_context_new(1280, 720, 1280, 720, 1.0f);
  if (!game->rc) {
    std::printf("no render context: %s\n", SDL_GetError());
    return 0;
  }
  draw_init(game->rc, dir);
  return 1;
}

// Undoes bench_game_open and removes the files named (the font is always one).
inline void bench_game_close(BenchGame *game, std::initializer_list<const char *> files = {}) {
  render_context_delete(game->rc);
  threadstream_quit();
  cvar_quit();
  PHYSFS_deinit();
  SDL_Quit();
  std::remove((game->dir + "/font.ttf").c_str());
  for (const char *file : files) std::remove((game->dir + "/" + file).c_str());
  std::remove(game->dir.c_str());
}

// A scene of passes_count passes whose first pass, to the screen, is begun:
// the grid command of a 1280 x 720 game, then the pass header.
inline threadstream *bench_scene_begin(uint32_t passes_count) {
  threadstream *ts = threadstream_allocate();
  threadstream_pack_scene_header(ts);
  threadstream_pack_int(ts, 7);
  threadstream_pack_float(ts, 0);
  threadstream_pack_float(ts, 720);
  threadstream_pack_int(ts, (uint32_t)-1);
  threadstream_pack_int(ts, 8);
  threadstream_pack_int(ts, passes_count);
  threadstream_pack_int(ts, 0);
  const uint32_t header[4] = {30, 30, 30, 255};
  for (uint32_t v : header) threadstream_pack_int(ts, v);
  threadstream_pack_string(ts, NULL);
  threadstream_pack_int(ts, 1280);
  threadstream_pack_int(ts, 720);
  threadstream_pack_int(ts, 0);
  threadstream_pack_int(ts, 1);
  return ts;
}

// A white, opaque sprite of the whole image at path, w x h at (x, y), turned by angle.
inline void bench_pack_sprite(threadstream *ts, const char *path, float x, float y, float w, float h, float angle) {
  threadstream_pack_int(ts, 2);
  threadstream_pack_string(ts, path);
  threadstream_pack_float(ts, x);
  threadstream_pack_float(ts, y);
  threadstream_pack_int(ts, 0);
  threadstream_pack_float(ts, w);
  threadstream_pack_float(ts, h);
  threadstream_pack_int(ts, 0);
  threadstream_pack_int(ts, 0);
  threadstream_pack_float(ts, angle);
  for (int c = 0; c < 4; c++) threadstream_pack_int(ts, 255);
  const float rest[8] = {0, 0, -1, -1, 0, 0, -1, -1};
  for (float v : rest) threadstream_pack_float(ts, v);
  threadstream_pack_int(ts, 0);
  threadstream_pack_int(ts, 0);
  threadstream_pack_float(ts, 0.5f);
  threadstream_pack_float(ts, 0.5f);
  threadstream_pack_int(ts, 1);
}

}  // namespace render_bench
