// Batched drawing against drawing primitive by primitive, on the virtual
// display's OpenGL renderer (the software renderer draws one by one anyway):
// the same scenes, mixing textures, blend modes, rotations, flips, tints,
// source and tile rectangles, solids, borders, lines, labels, a triangle and
// a render target, must give the same pixels both ways, to the last bit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/scene_batch.h"
#include "tests/render/executor_fixture.h"

namespace executor_test {
namespace {


// 64 x 64: four horizontal bands, with a diagonal so that every flip and
// turn shows; half transparent along the right edge.
std::vector<uint32_t> banded_image() {
  const uint32_t bands[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
  std::vector<uint32_t> pixels(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      uint32_t p = x == y ? 0x000000FF : bands[y / 16];
      if (x >= 60) p = (p & 0xFFFFFF00u) | 0x80;
      pixels[(size_t)y * 64 + x] = p;
    }
  return pixels;
}

// 16 x 16 of distinct colours per pixel: any misplaced texel shows.
std::vector<uint32_t> coordinate_image() {
  std::vector<uint32_t> pixels(16 * 16);
  for (uint32_t y = 0; y < 16; y++)
    for (uint32_t x = 0; x < 16; x++) pixels[y * 16 + x] = (x * 16u) << 24 | (y * 16u) << 16 | 0x8000u | 0xFFu;
  return pixels;
}

class SceneBatchTest : public ExecutorTest {
 protected:
  const char *video_driver() const override { return nullptr; }  // the display's own
  const char *render_driver() const override { return "opengl"; }

  void SetUp() override {
    ExecutorTest::SetUp();
    dir.write("bands.tga", tga(64, 64, banded_image()));
    dir.write("coords.tga", tga(16, 16, coordinate_image()));
  }
  void TearDown() override {
    if (rc) rc->batch = batch_;
    ExecutorTest::TearDown();
  }
  void make(float window_scale = 1.0f) {
    ExecutorTest::make(window_scale);
    ASSERT_NE(rc, nullptr);
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(rc->renderer, &info), 0);
    ASSERT_STREQ(info.name, "opengl");
    batch_ = rc->batch;
    ASSERT_NE(batch_, nullptr) << "an accelerated renderer batches";
  }

  // The window's pixels after drawing scene, batched or one primitive at a time.
  std::vector<uint32_t> draw(SceneBuilder &scene, bool batched) {
    rc->batch = batched ? batch_ : nullptr;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(rc->renderer, &w, &h);
    std::vector<uint32_t> pixels((size_t)w * h);
    for (int round = 0; round < 2; round++) {  // the first round loads images and rasterizes glyphs
      scene.stream()->read_pos = 0;
      scene.stream()->failed = 0;
      SDL_SetRenderTarget(rc->renderer, nullptr);
      SDL_SetRenderDrawColor(rc->renderer, 0, 0, 0, 255);
      SDL_RenderClear(rc->renderer);
      renderstream_execute(rc, scene.stream(), 0, 0);
    }
    // Read the whole output, letterbox and output-resolution text included.
    SDL_RenderSetLogicalSize(rc->renderer, 0, 0);
    EXPECT_EQ(SDL_RenderReadPixels(rc->renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, pixels.data(), w * 4), 0)
        << SDL_GetError();
    SDL_RenderSetLogicalSize(rc->renderer, rc->logical_width, rc->logical_height);
    SDL_RenderPresent(rc->renderer);
    rc->batch = batch_;
    return pixels;
  }

  // Both ways; every pixel must match. Returns the batched picture.
  std::vector<uint32_t> expect_same_both_ways(SceneBuilder &scene) {
    const std::vector<uint32_t> one_by_one = draw(scene, false);
    const std::vector<uint32_t> batched = draw(scene, true);
    size_t differing = 0, first = 0;
    for (size_t k = 0; k < batched.size(); k++)
      if (batched[k] != one_by_one[k] && differing++ == 0) first = k;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(rc->renderer, &w, &h);
    EXPECT_EQ(differing, 0u) << "first at (" << first % w << ", " << first / w << "): batched "
                             << unpack(batched[first]) << ", one by one " << unpack(one_by_one[first]);
    return batched;
  }

  // A scene of every batched kind, interleaved so that runs break on texture
  // and blend changes, with a triangle and a render target in between.
  // Returns how many primitives it holds, counting each glyph of a label.
  static int mixed_scene(SceneBuilder &scene) {
    int primitives = 2;
    scene.grid(0, H, -1);
    scene.passes(2);
    scene.pass(0, 0, 0, 0, "target", 32, 32).solid(0, 0, 16, 32, 255, 128, 0).sprite([] {
      Sprite sp;
      sp.path = "coords.tga", sp.x = 16, sp.y = 0, sp.w = 16, sp.h = 32, sp.angle = 10;
      return sp;
    }()).end_pass();
    scene.pass(40, 60, 80, 255, nullptr, W, H);
    for (int i = 0; i < 60; i++) {
      Sprite sp;
      sp.path = i % 7 == 3 ? "coords.tga" : i % 11 == 5 ? "target" : "bands.tga";
      sp.x = (float)((i * 37) % 280) + 0.25f * (float)(i % 4);
      sp.y = (float)((i * 53) % 150) + 0.5f * (float)(i % 3);
      sp.w = 8.0f + (float)(i % 5) * 7.5f;
      sp.h = 6.0f + (float)(i % 6) * 6.25f;
      sp.angle = i % 3 == 0 ? (float)(i * 17 % 360) + 0.5f : i % 9 == 1 ? 360.0f : 0.0f;
      sp.r = 255 - i * 3, sp.g = 128 + i, sp.b = i * 9 % 300, sp.a = i % 4 == 0 ? 128 : 255;
      sp.flip_h = i % 4 == 1, sp.flip_v = i % 5 == 2;
      sp.anchor_x = i % 6 == 0 ? 0.0f : 0.5f, sp.anchor_y = i % 6 == 0 ? 1.0f : 0.5f;
      sp.blend = i % 10 < 6 ? 1 : i % 10 - 6;  // runs of alpha blend, then 0, 1, 2, 3
      if (i % 8 == 2) sp.source_x = 4, sp.source_y = 10, sp.source_w = 30, sp.source_h = 20;
      if (i % 8 == 6) sp.tile_x = 8, sp.tile_y = 12, sp.tile_w = 40, sp.tile_h = 24;
      if (i % 13 == 7) sp.source_x = 40, sp.source_w = 64;  // reaches past the image: clipped
      scene.sprite(sp);
      primitives += 1 + (i % 9 == 4) + (i % 12 == 8) + (i % 15 == 14) + (i == 30) + (i % 20 == 10 ? 14 : 0);
      if (i % 9 == 4) scene.solid((float)i * 4.5f, (float)i * 2, 20, 12.5f, i * 4, 200, 90, 160, i % 5);
      if (i % 12 == 8) scene.border((float)i * 4, 100, 30, 17, 255, 255, 0);
      if (i % 15 == 14) scene.line(10, (float)i, 300, (float)(i * 2), 0, 255, 255);
      if (i == 30) {
        const float xy[6] = {100, 20, 180, 40, 120, 90};
        const float source[6] = {0, 0, 64, 0, 32, 64};
        scene.triangle(xy, 255, 255, 255, 200, "bands.tga", source, 2);
      }
      if (i % 20 == 10) {
        Label l;
        l.x = (float)i * 3, l.y = 170 - (float)i, l.text = "Batched: 123 \xc3\xa9", l.r = 250, l.g = 250, l.b = i;
        l.alignment = i % 3, l.blend = i % 2 ? 1 : 2;
        scene.label(l);
      }
    }
    scene.end_pass();
    return primitives;
  }

  SceneBatch *batch_ = nullptr;
};

TEST_F(SceneBatchTest, AMixedSceneDrawsTheSamePixelsBatchedAsOneByOne) {
  make();
  SceneBuilder scene;
  const int primitives = mixed_scene(scene);
  const uint64_t calls_before = scene_batch_calls(batch_);
  const std::vector<uint32_t> picture = expect_same_both_ways(scene);
  // Not a blank picture by accident: the sprites left many colours.
  std::vector<uint32_t> colours(picture);
  std::sort(colours.begin(), colours.end());
  EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 100);
  // Runs were batched, though the scene breaks them often: far fewer calls
  // than primitives (per round), yet more than one per pass.
  const uint64_t calls = (scene_batch_calls(batch_) - calls_before) / 2;
  EXPECT_GT(calls, 5u);
  EXPECT_LT(calls, (uint64_t)primitives * 2 / 3) << primitives << " primitives";
}

TEST_F(SceneBatchTest, AScaledWindowDrawsTheSamePixelsBatchedAsOneByOne) {
  // Twice the logical size: the renderer scales every vertex, and labels are
  // drawn at the output resolution.
  make(2.0f);
  SceneBuilder scene;
  mixed_scene(scene);
  expect_same_both_ways(scene);
}

TEST_F(SceneBatchTest, ManySpritesOfOneTextureAreOneCallPerFullBatch) {
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  scene.passes(1).pass(0, 0, 0, 255, nullptr, W, H);
  for (int i = 0; i < 10000; i++) {
    Sprite sp;
    sp.path = "bands.tga", sp.x = (float)(i % 300), sp.y = (float)(i % 170), sp.w = 9, sp.h = 9;
    sp.r = i & 255, sp.angle = (float)(i % 4) * 30.0f;
    scene.sprite(sp);
  }
  scene.end_pass();
  const uint64_t before = scene_batch_calls(batch_);
  expect_same_both_ways(scene);
  // Two rounds of 10000 quads in batches of at most 4096.
  EXPECT_EQ(scene_batch_calls(batch_) - before, 2u * 3u);
}

}  // namespace
}  // namespace executor_test
