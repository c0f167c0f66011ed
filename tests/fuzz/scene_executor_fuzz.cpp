// The scene executor fed arbitrary scenes: the input is a scene's commands
// (what follows the 8-byte header), executed through renderstream_execute on
// a render context over SDL's dummy video driver and software renderer,
// first as the newest scene, then shown again, then as an older scene in skip
// mode, as the render iteration does. The scratch game directory holds the
// default font and two small images that the seeds draw, and screenshots are
// written there. The context is kept from input to input (opening it costs
// far more than a scene); before each input its textures, screenshot canvas
// and grid are dropped, so that a finding replays from its input alone.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "render/render_context.h"
#include "render/scene_executor.h"
#include "render/texture_map.h"
#include "render/threadstream.h"
#include "services/cvar.h"
#include "tests/fuzz/fuzz_scratch.h"

static std::string host_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return s.str();
}

// An uncompressed 32-bit TGA of w x h pixels in a diagonal pattern.
static std::string pattern_tga(int w, int h) {
  std::string out(18, '\0');
  out[2] = 2;
  out[12] = (char)w;
  out[14] = (char)h;
  out[16] = 32;
  out[17] = 0x28;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const char on = (char)(((x + y) & 1) ? 0xFF : 0x40);
      out += on;
      out += (char)(x * 16);
      out += (char)(y * 16);
      out += (char)0xFF;
    }
  }
  return out;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  (void)argc;
  fuzz_scratch::start((*argv)[0]);
  const std::string font = host_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  fuzz_scratch::write("font.ttf", font.data(), font.size());
  const std::string small = pattern_tga(4, 4), wide = pattern_tga(16, 8);
  fuzz_scratch::write("a.tga", small.data(), small.size());
  fuzz_scratch::write("b.tga", wide.data(), wide.size());
  // A URL command must not start a browser on the machine running the fuzzer.
  setenv("PATH", "/nonexistent", 1);
  unsetenv("DISPLAY");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !cvar_init() || !register_renderer_cvars() ||
      !cvar_set("renderer.start_headless", "true") || !cvar_set("renderer.vsync", "false") ||
      !threadstream_init()) {
    std::fprintf(stderr, "set-up failed: %s\n", SDL_GetError());
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Made anew now and then all the same: its glyph cache keeps every size
  // a label ever asked for.
  static RenderContext *rc = nullptr;
  static unsigned inputs = 0;
  if (rc && ++inputs % 256 == 0) {
    render_context_delete(rc);
    rc = nullptr;
  }
  if (!rc) rc = render_context_new(320, 180, 320, 180, 1.0f);
  if (!rc) {
    std::fprintf(stderr, "no render context: %s\n", SDL_GetError());
    std::abort();
  }
  texture_map_delete(rc->textures);
  rc->textures = nullptr;
  if (rc->canvas) SDL_DestroyTexture(rc->canvas);
  rc->canvas = nullptr;
  if (!draw_init(rc, fuzz_scratch::directory().c_str())) std::abort();

  threadstream *scene = threadstream_allocate();
  if (!scene || !threadstream_pack_scene_header(scene) || !threadstream_pack_bytes(scene, data, size)) {
    std::fprintf(stderr, "cannot pack a scene of %zu bytes\n", size);
    std::abort();
  }
  static const int runs[3][2] = {{0, 0}, {0, 1}, {1, 0}};  // {skip, rerun}
  for (const auto &run : runs) {
    scene->read_pos = 0;
    scene->failed = 0;
    SDL_SetRenderTarget(rc->renderer, nullptr);
    render_context_lock(rc);
    renderstream_execute(rc, scene, run[0], run[1]);
    render_context_unlock(rc);
  }
  SDL_RenderPresent(rc->renderer);
  threadstream_free(scene);
  return 0;
}
