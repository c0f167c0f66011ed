#pragma once
// A real render context on SDL's dummy video driver with the software
// renderer, over a scratch game directory that holds the default font, and
// helpers to pack scenes and read pixels back. Pixel tests run the executor
// into the window (logical size = output size, so one logical pixel is one
// screen pixel), into render targets or into the screenshot canvas.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_context.h"
#include "render/scene_executor.h"
#include "render/texture_map.h"
#include "render/threadstream.h"
#include "services/cvar.h"
#include "tests/support/temp_dir.h"

namespace executor_test {

inline const char *system_font_path() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

inline std::string read_host_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An uncompressed 32-bit TGA (top-left origin) of RGBA pixels given row by row.
inline std::string tga(int w, int h, const std::vector<uint32_t> &rgba) {
  std::string out(18, '\0');
  out[2] = 2;
  out[12] = (char)(w & 0xFF);
  out[13] = (char)(w >> 8);
  out[14] = (char)(h & 0xFF);
  out[15] = (char)(h >> 8);
  out[16] = 32;
  out[17] = 0x28;  // 8 alpha bits, rows top to bottom
  for (uint32_t p : rgba) {
    const char r = (char)(p >> 24), g = (char)(p >> 16), b = (char)(p >> 8), a = (char)p;
    out += b;
    out += g;
    out += r;
    out += a;
  }
  return out;
}

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba &o) const { return !(*this == o); }
};
inline std::ostream &operator<<(std::ostream &os, const Rgba &c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// The fields of a sprite command with the packers' defaults.
struct Sprite {
  const char *path = "pixel";
  float x = 0, y = 0, w = 0, h = 0, angle = 0;
  int32_t r = 255, g = 255, b = 255, a = 255;
  float tile_x = 0, tile_y = 0, tile_w = -1, tile_h = -1;
  float source_x = 0, source_y = 0, source_w = -1, source_h = -1;
  uint32_t flip_h = 0, flip_v = 0;
  float anchor_x = 0.5f, anchor_y = 0.5f;
  int32_t blend = 1;
};

struct Label {
  float x = 0, y = 0;
  const char *text = "";
  const char *font = nullptr;
  float size_enum = 0;
  int32_t alignment = 0, r = 0, g = 0, b = 0, a = 255, valign = 2, blend = 1;
};

// Packs a scene command by command, in the layouts the executor reads.
class SceneBuilder {
 public:
  SceneBuilder() {
    ts_ = threadstream_allocate();
    threadstream_pack_scene_header(ts_);
  }
  ~SceneBuilder() { threadstream_free(ts_); }
  SceneBuilder(const SceneBuilder &) = delete;
  SceneBuilder &operator=(const SceneBuilder &) = delete;

  threadstream *stream() { return ts_; }
  // Hands the stream over (the builder no longer frees it).
  threadstream *release() {
    threadstream *ts = ts_;
    ts_ = nullptr;
    return ts;
  }

  SceneBuilder &u(uint32_t v) { return threadstream_pack_int(ts_, v), *this; }
  SceneBuilder &i(int32_t v) { return threadstream_pack_int(ts_, (uint32_t)v), *this; }
  SceneBuilder &f(float v) { return threadstream_pack_float(ts_, v), *this; }
  SceneBuilder &s(const char *v) { return threadstream_pack_string(ts_, v), *this; }

  SceneBuilder &grid(float x, float y, int32_t y_scale) { return u(7).f(x).f(y).i(y_scale); }
  SceneBuilder &passes(uint32_t count, uint32_t screenshot = 0) { return u(8).u(count).u(screenshot); }
  SceneBuilder &pass(int32_t r, int32_t g, int32_t b, int32_t a, const char *target, int32_t w, int32_t h,
                     uint32_t transient = 0, uint32_t clear = 1) {
    return i(r).i(g).i(b).i(a).s(target).i(w).i(h).u(transient).u(clear);
  }
  SceneBuilder &end_pass() { return u(9); }
  SceneBuilder &solid(float x, float y, float w, float h, int32_t r, int32_t g, int32_t b, int32_t a = 255,
                      int32_t blend = 1, uint32_t id = 1) {
    return u(id).f(x).f(y).u(0).f(w).f(h).i(r).i(g).i(b).i(a).i(blend);
  }
  SceneBuilder &border(float x, float y, float w, float h, int32_t r, int32_t g, int32_t b, int32_t a = 255) {
    return solid(x, y, w, h, r, g, b, a, 1, 5);
  }
  SceneBuilder &line(float x, float y, float x2, float y2, int32_t r, int32_t g, int32_t b, int32_t a = 255) {
    return u(4).f(x).f(y).u(0).f(x2).f(y2).i(r).i(g).i(b).i(a).i(1);
  }
  SceneBuilder &sprite(const Sprite &sp) {
    u(2).s(sp.path).f(sp.x).f(sp.y).u(0).f(sp.w).f(sp.h).u(0).u(0).f(sp.angle);
    i(sp.r).i(sp.g).i(sp.b).i(sp.a).f(sp.tile_x).f(sp.tile_y).f(sp.tile_w).f(sp.tile_h);
    f(sp.source_x).f(sp.source_y).f(sp.source_w).f(sp.source_h).u(sp.flip_h).u(sp.flip_v);
    return f(sp.anchor_x).f(sp.anchor_y).i(sp.blend);
  }
  SceneBuilder &label(const Label &l) {
    u(3).f(l.x).f(l.y).u(0).s(l.text).s(l.font).f(l.size_enum).i(l.alignment);
    return i(l.r).i(l.g).i(l.b).i(l.a).i(l.valign).i(l.blend);
  }
  SceneBuilder &triangle(const float xy[6], int32_t r, int32_t g, int32_t b, int32_t a, const char *path,
                         const float source[6], int32_t blend = 1) {
    u(17);
    for (int k = 0; k < 3; k++) f(xy[2 * k]).f(xy[2 * k + 1]).u(0);
    i(r).i(g).i(b).i(a).s(path);
    for (int k = 0; k < 6; k++) f(source[k]);
    return i(blend);
  }
  SceneBuilder &screenshot(const char *path, float x, float y, float w, float h, int32_t tolerance, int32_t r,
                           int32_t g, int32_t b, int32_t a) {
    return u(6).s(path).f(x).f(y).f(w).f(h).i(tolerance).i(r).i(g).i(b).i(a);
  }
  SceneBuilder &pixel_array(const char *name, uint32_t w, uint32_t h, const std::vector<uint32_t> &pixels) {
    u(13).s(name).u(w).u(h);
    threadstream_pack_buffer(ts_, pixels.data(), pixels.size() * 4);
    return *this;
  }

 private:
  threadstream *ts_;
};

// The render context over a scratch game directory; logical size W x H.
class ExecutorTest : public VfsTest {
 protected:
  static constexpr int W = 320;
  static constexpr int H = 180;

  // The video and render drivers; a fixture on a real display names its own.
  virtual const char *video_driver() const { return "dummy"; }
  virtual const char *render_driver() const { return "software"; }

  void SetUp() override {
    VfsTest::SetUp();
    dir.write("font.ttf", read_host_file(system_font_path()));
    if (video_driver()) SDL_SetHint(SDL_HINT_VIDEODRIVER, video_driver());
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, render_driver());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    cvar_init();
    ASSERT_TRUE(register_renderer_cvars());
    cvar_set("renderer.start_headless", "true");
    cvar_set("renderer.vsync", "false");
    ASSERT_TRUE(threadstream_init());
  }
  void TearDown() override {
    render_context_delete(rc);
    rc = nullptr;
    threadstream_quit();
    cvar_quit();
    SDL_Quit();
    VfsTest::TearDown();
  }
  // The context; window_scale 2 makes the output twice the logical size.
  void make(float window_scale = 1.0f, int logical_w = W, int logical_h = H) {
    rc = render_context_new(logical_w, logical_h, logical_w, logical_h, window_scale);
    ASSERT_NE(rc, nullptr) << SDL_GetError();
    ASSERT_TRUE(draw_init(rc, dir.path().c_str()));
  }

  // Runs a scene the way the render iteration does: screen as the target.
  void run(SceneBuilder &scene, int skip = 0, int rerun = 0) {
    scene.stream()->read_pos = 0;
    scene.stream()->failed = 0;
    SDL_SetRenderTarget(rc->renderer, nullptr);
    render_context_lock(rc);
    renderstream_execute(rc, scene.stream(), skip, rerun);
    render_context_unlock(rc);
  }

  // The pixels of the current render target (the screen by default), row by row.
  std::vector<uint32_t> read_target(SDL_Texture *target, int w, int h) {
    std::vector<uint32_t> pixels((size_t)w * h);
    SDL_SetRenderTarget(rc->renderer, target);
    EXPECT_EQ(SDL_RenderReadPixels(rc->renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, pixels.data(), w * 4), 0)
        << SDL_GetError();
    SDL_SetRenderTarget(rc->renderer, nullptr);
    return pixels;
  }
  void read_screen() { screen_ = read_target(nullptr, W, H); }
  Rgba at(int x, int y) const { return unpack(screen_[(size_t)y * W + x]); }
  static Rgba unpack(uint32_t p) {
    return Rgba{(int)(p >> 24), (int)((p >> 16) & 0xFF), (int)((p >> 8) & 0xFF), (int)(p & 0xFF)};
  }
  // How many pixels of two pictures of one size differ; *first is the index of
  // the first (0 when none does).
  static size_t differing_pixels(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, size_t *first) {
    size_t differing = 0;
    *first = 0;
    for (size_t k = 0; k < a.size(); k++) {
      if (a[k] != b[k] && differing++ == 0) *first = k;
    }
    return differing;
  }
  // Whether every pixel of the rectangle (screen coordinates, rows from the top) has colour c.
  bool all(int x0, int y0, int x1, int y1, const Rgba &c) const {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (!(at(x, y) == c)) return false;
    return true;
  }
  // The bounding box of the pixels that differ from the background colour; false when none do.
  bool ink_box(const Rgba &background, int *x0, int *y0, int *x1, int *y1) const {
    *x0 = W, *y0 = H, *x1 = -1, *y1 = -1;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (!(at(x, y) == background)) {
          *x0 = SDL_min(*x0, x), *y0 = SDL_min(*y0, y), *x1 = SDL_max(*x1, x), *y1 = SDL_max(*y1, y);
        }
    return *x1 >= 0;
  }

  SDL_Texture *texture_of(const char *name) {
    texture_map_entry *entry = texture_map_find(rc->textures, name);
    return entry ? entry->texture : nullptr;
  }

  RenderContext *rc = nullptr;
  std::vector<uint32_t> screen_;
};

}  // namespace executor_test
