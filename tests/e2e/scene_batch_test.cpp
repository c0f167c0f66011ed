// Batched drawing against drawing primitive by primitive, on the virtual
// display's OpenGL renderer (the software renderer draws one by one anyway):
// the same scenes, mixing textures, blend modes, rotations, flips, tints,
// source and tile rectangles, solids, borders, lines, labels, a triangle and
// a render target, must give the same pictures both ways.
//
// The tolerance: Mesa's software driver draws the batch's upright
// rectangles with its span rasterizer, which steps texture coordinates in
// 16.16 fixed point, where SDL's own copies are drawn as triangles with
// coordinates in floating point. Where a scaled sprite's pixel centre falls
// exactly on a boundary between two texels, the two may pick different
// ones, so the staircase of a stretched edge can step one pixel apart. Every
// differing pixel must therefore show a colour found within one pixel of it
// in the other picture (both ways), or, where a minified sprite skipped
// the neighbouring texel, differ from it by a little in each channel; and
// they must stay few. A primitive drawn wrongly, missing or out of order
// changes whole areas and fails.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/scene_batch.h"
#include "render/texture_bounds.h"
#include "render/texture_map.h"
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
      render_context_lock(rc);  // as the render iteration runs scenes
      renderstream_execute(rc, scene.stream(), 0, 0);
      render_context_unlock(rc);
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

  // Whether pixel k of a is found in b within one pixel of the same place.
  static bool found_near(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, size_t k, int w, int h) {
    const int x = (int)(k % (size_t)w), y = (int)(k / (size_t)w);
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && b[(size_t)ny * w + nx] == a[k]) return true;
      }
    return false;
  }

  static bool close_colour(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
      if (d > 24 || d < -24) return false;
    }
    return true;
  }

  // Both ways; the pictures must match within the tolerance above. Returns
  // the batched picture.
  std::vector<uint32_t> expect_same_both_ways(SceneBuilder &scene) {
    const std::vector<uint32_t> one_by_one = draw(scene, false);
    const std::vector<uint32_t> batched = draw(scene, true);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(rc->renderer, &w, &h);
    size_t differing = 0, unexplained = 0, first = 0;
    for (size_t k = 0; k < batched.size(); k++) {
      if (batched[k] == one_by_one[k]) continue;
      differing++;
      const bool shifted = found_near(batched, one_by_one, k, w, h) && found_near(one_by_one, batched, k, w, h);
      if (!shifted && !close_colour(batched[k], one_by_one[k])) {
        if (unexplained++ == 0) first = k;
      }
    }
    EXPECT_EQ(unexplained, 0u) << "first at (" << first % w << ", " << first / w << "): batched "
                               << unpack(batched[first]) << ", one by one " << unpack(one_by_one[first]);
    EXPECT_LT(differing, batched.size() / 200) << "texel-boundary differences should be rare";
    return batched;
  }

  // Both ways; not one pixel may differ. Returns the batched picture.
  std::vector<uint32_t> expect_exactly_the_same(SceneBuilder &scene) {
    const std::vector<uint32_t> one_by_one = draw(scene, false);
    const std::vector<uint32_t> batched = draw(scene, true);
    size_t first = 0;
    const size_t differing = differing_pixels(batched, one_by_one, &first);
    EXPECT_EQ(differing, 0u) << "first at (" << first % W << ", " << first / W << "): batched "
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

  // Sprites drawn one texel to one pixel, upright, with nearest sampling: the
  // batch moves such a sprite to the whole pixel its texels land on and cuts
  // what reaches past the edge of the target, which must leave exactly the
  // pixels SDL's own copy leaves. Every sprite is 16 x 16 of distinct texels,
  // none overlapping another, every third one tinted and see-through.
  struct Place {
    float x, y;
  };

  // Every pair of fractions once, in cells of 19 px from the bottom-left corner.
  static std::vector<Place> every_fraction(const std::vector<float> &fractions) {
    std::vector<Place> places;
    const size_t n = fractions.size();
    for (size_t k = 0; k < n * n; k++) {
      places.push_back({(float)(1 + k % 16 * 19) + fractions[k % n], (float)(1 + k / 16 * 19) + fractions[k / n]});
    }
    return places;
  }

  // Sprites out by each amount past each edge of a W x H target, spread along it.
  static std::vector<Place> across_edges(const std::vector<float> &outs) {
    std::vector<Place> places;
    for (size_t k = 0; k < outs.size(); k++) {
      const float along = (float)(20 + k * 30), out = outs[k];
      places.push_back({-out, along / 2});
      places.push_back({(float)W - 16.0f + out, along / 2 + 5.25f});
      places.push_back({along + 0.3f, -out});
      places.push_back({along + 10.0f, (float)H - 16.0f + out});
    }
    places.push_back({-3.4f, -5.6f});  // two corners
    places.push_back({(float)W - 13.3f, (float)H - 14.6f});
    return places;
  }

  // A render target the screen's size drawn onto the screen one to one.
  static void show_target(SceneBuilder &scene, const char *target) {
    if (!target) return;
    scene.pass(0, 0, 0, 255, nullptr, W, H);
    Sprite whole;
    whole.path = target, whole.w = W, whole.h = H;
    scene.sprite(whole).end_pass();
  }

  // The sprites on the screen, or on a render target the screen's size that is
  // then drawn onto the screen one to one; 16 x 16 from the 16 x 16 image
  // unless another image and size are given.
  static void one_to_one_scene(SceneBuilder &scene, const std::vector<Place> &places, const char *target,
                               const char *path = "coords.tga", float size = 16) {
    scene.grid(0, H, -1);
    scene.passes(target ? 2 : 1);
    if (target) {
      scene.pass(0, 0, 0, 0, target, W, H);
    } else {
      scene.pass(0, 0, 0, 255, nullptr, W, H);
    }
    for (size_t k = 0; k < places.size(); k++) {
      Sprite sp;
      sp.path = path, sp.x = places[k].x, sp.y = places[k].y, sp.w = size, sp.h = size;
      if (k % 3 == 1) sp.r = 200, sp.a = 190;
      scene.sprite(sp);
    }
    scene.end_pass();
    show_target(scene, target);
  }


  // Eighty white sprites of every kind (one to one at whole and fractional
  // places, shrunk, stretched, turned, flipped, cut from a source rectangle,
  // across the edges) in one blend mode, on the screen or on a render target
  // then drawn onto it, then tinted ones over them. From one image the white
  // ones are one long run, which the batch draws without the colour
  // multiply; alternating between two copies of the image they are runs of
  // one, drawn with it. The tinted ones must be tinted either way. The
  // scaled ones sit where no pixel centre falls on a texel boundary, at
  // either window scale.
  static void white_runs_scene(SceneBuilder &scene, int blend, const char *target, bool alternate) {
    scene.grid(0, H, -1);
    scene.passes(target ? 2 : 1);
    scene.pass(60, 70, 80, 255, target, W, H);
    for (int k = 0; k < 80; k++) {
      Sprite sp;
      sp.path = alternate && k % 2 ? "bands_copy.tga" : "bands.tga";
      sp.blend = blend;
      sp.x = (float)((k * 37) % 340) - 10.0f, sp.y = (float)((k * 53) % 200) - 10.0f;
      sp.w = 64, sp.h = 64;
      switch (k % 8) {
        case 0: break;
        case 1: sp.x += 0.37f, sp.y += 0.71f; break;
        case 2: sp.w = 32, sp.h = 32, sp.x += 0.37f, sp.y += 0.13f; break;
        case 3: sp.w = 96, sp.h = 80, sp.x += 0.37f, sp.y += 0.13f; break;
        case 4: sp.angle = 33.5f; break;
        case 5: sp.flip_h = 1, sp.flip_v = 1, sp.w = 48, sp.x += 0.37f; break;
        case 6: sp.source_x = 4, sp.source_y = 10, sp.source_w = 30, sp.source_h = 20, sp.w = 30, sp.h = 20; break;
        case 7: sp.x = k % 16 == 7 ? -20.3f : (float)W - 30.0f, sp.anchor_x = 0; break;
      }
      scene.sprite(sp);
    }
    for (int k = 0; k < 3; k++) {
      Sprite sp;
      sp.path = "bands_copy.tga";
      sp.blend = blend;
      sp.x = 40.0f + 100.0f * (float)k, sp.y = 100.0f, sp.w = 64, sp.h = 64;
      sp.r = 90, sp.g = 200, sp.b = 40, sp.a = 170;
      scene.sprite(sp);
    }
    scene.end_pass();
    show_target(scene, target);
  }

  // In every blend mode, on the screen and on a render target: the long
  // runs leave exactly the pixels the runs of one leave, and match the
  // sprites drawn one by one within the tolerance.
  void expect_white_runs_unchanged() {
    dir.write("bands_copy.tga", tga(64, 64, banded_image()));
    for (int blend = 0; blend <= 4; blend++) {
      for (const char *target : {(const char *)nullptr, "target"}) {
        SCOPED_TRACE(testing::Message() << "blend mode " << blend << (target ? " on a render target" : " on the screen"));
        SceneBuilder long_runs, short_runs;
        white_runs_scene(long_runs, blend, target, false);
        white_runs_scene(short_runs, blend, target, true);
        const uint64_t plain_before = scene_batch_plain_runs(batch_);
        const std::vector<uint32_t> plain = draw(long_runs, true);
        EXPECT_GT(scene_batch_plain_runs(batch_), plain_before) << "the long runs were drawn without the multiply";
        const uint64_t sdl_before = scene_batch_plain_runs(batch_);
        const std::vector<uint32_t> through_sdl = draw(short_runs, true);
        EXPECT_EQ(scene_batch_plain_runs(batch_), sdl_before);
        size_t first = 0;
        const size_t differing = differing_pixels(plain, through_sdl, &first);
        EXPECT_EQ(differing, 0u) << "first at (" << first % W << ", " << first / W << "): plain "
                                 << unpack(plain[first]) << ", through SDL " << unpack(through_sdl[first]);
        const size_t lit =
            (size_t)std::count_if(plain.begin(), plain.end(), [](uint32_t p) { return p != 0x3C4650FFu; });
        EXPECT_GT(lit, plain.size() / 4) << "the sprites show";
        if (blend == 0 && !target) {
          // Written as it is, a tinted sprite's white texel is the tint: the
          // multiply is back once the long run is drawn.
          const size_t scale = plain.size() == (size_t)W * H ? 1 : 2;
          const uint32_t p = plain[(72 * scale) * (W * scale) + 50 * scale];
          EXPECT_EQ(p >> 8, 0x5AC828u) << "a tinted sprite after the long run: " << unpack(p);
        }
        expect_same_both_ways(long_runs);
      }
    }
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
  // Two rounds of 10000 quads in batches of at most 680.
  EXPECT_EQ(scene_batch_calls(batch_) - before, 2u * 15u);
}

TEST_F(SceneBatchTest, ImagesAndPixelArraysKeepTheirColoursInTheDriversOwnLayout) {
  // Drawn one to one at whole positions, each texel of the image and of the
  // pixel array lands on exactly one pixel, with its own colour: red and blue
  // would trade places if the storage given for the span rasterizer took
  // the bytes in the wrong order.
  make();
  std::vector<uint32_t> array(8);
  for (uint32_t k = 0; k < 8; k++) array[k] = 0xFF000000u | (k * 20u + 40u) << 16 | 0x3000u | (k * 30u);
  SceneBuilder scene;
  scene.pixel_array("pix", 4, 2, array);
  scene.grid(0, H, -1);
  scene.passes(1).pass(0, 0, 0, 255, nullptr, W, H);
  // A label first: its glyphs are uploaded with SDL's own row length, which
  // an image given its storage afterwards must not inherit.
  Label label;
  label.x = 200, label.y = 100, label.text = "Wg", label.r = 255;
  scene.label(label);
  Sprite image;
  image.path = "coords.tga", image.x = 20, image.y = 20, image.w = 16, image.h = 16, image.anchor_x = 0,
  image.anchor_y = 0;
  scene.sprite(image);
  Sprite pix;
  pix.path = "pix", pix.x = 60, pix.y = 20, pix.w = 4, pix.h = 2, pix.anchor_x = 0, pix.anchor_y = 0;
  scene.sprite(pix);
  scene.end_pass();
  for (bool batched : {false, true}) {
    const std::vector<uint32_t> picture = draw(scene, batched);
    const auto count = [&picture](uint32_t rgba) { return std::count(picture.begin(), picture.end(), rgba); };
    for (uint32_t y = 0; y < 16; y++)
      for (uint32_t x = 0; x < 16; x++) {
        // RGBA8888 read back: R in the top byte.
        EXPECT_EQ(count((x * 16u) << 24 | (y * 16u) << 16 | 0x8000u | 0xFFu), 1) << x << "," << y << " batched " << batched;
      }
    for (uint32_t k = 0; k < 8; k++) {
      const uint32_t r = array[k] & 0xFF, g = array[k] >> 8 & 0xFF, b = array[k] >> 16 & 0xFF;
      EXPECT_EQ(count(r << 24 | g << 16 | b << 8 | 0xFFu), 1) << k << " batched " << batched;
    }
  }
}

TEST_F(SceneBatchTest, OneToOneSpritesAtAnyPlaceDrawExactlyTheSamePixelsBatched) {
  make();
  // Whole and quarter pixels, hundredths, and places just past a whole pixel
  // and up to 0.01 px from a half one.
  const std::vector<float> fractions = {0.0f, 0.001f, 0.25f, 0.3f, 0.37f, 0.49f, 0.51f, 0.75f, 0.999f};
  // Out by a quarter, a few pixels, nearly all of the sprite and all of it.
  const std::vector<float> outs = {0.25f, 1.0f, 2.3f, 3.37f, 7.999f, 8.2f, 15.49f, 15.99f, 16.0f, 40.0f};
  for (const std::vector<Place> &places : {every_fraction(fractions), across_edges(outs)}) {
    for (const char *target : {(const char *)nullptr, "target"}) {
      SCOPED_TRACE(target ? "on a render target" : "on the screen");
      SceneBuilder scene;
      one_to_one_scene(scene, places, target);
      const std::vector<uint32_t> batched = expect_exactly_the_same(scene);
      // Not a blank picture: the sprites' texels show.
      const size_t lit = (size_t)std::count_if(batched.begin(), batched.end(), [](uint32_t p) { return (p >> 8) != 0; });
      EXPECT_GT(lit, places.size() * 16 * 16 / 3);
    }
  }
}

TEST_F(SceneBatchTest, HalfPixelAndScaledSpritesAcrossTheEdgesStayWithinTheTolerance) {
  // An edge on a pixel centre (or within the driver's 1/256 pixel of one)
  // leaves SDL's own copy to pick between two texels by rounding noise; the
  // batch leaves such sprites where they are, and cut at the edge of the
  // target they may step one texel apart, as stretched sprites do. Scaled
  // sprites are cut at the edges too.
  make();
  SceneBuilder halves, cut_halves, stretched, shrunk;
  one_to_one_scene(halves, every_fraction({0.499f, 0.5f, 0.501f, 0.25f}), nullptr);
  one_to_one_scene(cut_halves, across_edges({0.5f, 2.5f, 8.5f}), nullptr);
  one_to_one_scene(stretched, across_edges({0.25f, 2.3f, 3.37f, 15.99f}), nullptr, "coords.tga", 23);
  one_to_one_scene(shrunk, across_edges({0.25f, 2.3f, 3.37f, 15.99f}), nullptr, "coords.tga", 12);
  for (SceneBuilder *scene : {&halves, &cut_halves, &stretched, &shrunk}) expect_same_both_ways(*scene);
}

// 16 x 16 showing only columns 3 to 11 of rows 5 to 12, with a hole; the
// texels around are transparent but red, which any blend mode other than
// alpha blending and adding lets show.
std::vector<uint32_t> margin_image() {
  std::vector<uint32_t> pixels(16 * 16, 0xFF202000u);
  for (uint32_t y = 5; y <= 12; y++)
    for (uint32_t x = 3; x <= 11; x++) {
      if (x == 7 && y == 8) continue;
      pixels[y * 16 + x] = (x * 16u) << 24 | (y * 16u) << 16 | 0x4000u | (x == 3 || y == 12 ? 0x80u : 0xFFu);
    }
  return pixels;
}

// An 8 x 8 pixel array (bytes R, G, B, A) opaque in the given rows and columns only.
std::vector<uint32_t> array_showing(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  std::vector<uint32_t> pixels(8 * 8, 0x000000FFu);
  for (uint32_t y = y0; y <= y1; y++)
    for (uint32_t x = x0; x <= x1; x++) pixels[y * 8 + x] = 0xFF000000u | (y * 30u) << 8 | (x * 30u);
  return pixels;
}

TEST_F(SceneBatchTest, TransparentMarginsAreLeftOutOnlyWhereTheyChangeNothing) {
  make();
  dir.write("margin.tga", tga(16, 16, margin_image()));
  SDL_Rect shows = {0, 0, 0, 0};
  render_context_lock(rc);  // as scene execution looks it up
  SDL_Texture *margin = lookup_texture(rc, "margin.tga");
  render_context_unlock(rc);
  ASSERT_EQ(texture_bounds_get(margin, &shows), 1);
  EXPECT_EQ(shows.x, 3);
  EXPECT_EQ(shows.y, 5);
  EXPECT_EQ(shows.w, 9);
  EXPECT_EQ(shows.h, 8);
  // The pixel array shows a small square first, then (updated in place) two
  // whole rows: what is left out follows its pixels.
  for (const std::vector<uint32_t> &array : {array_showing(2, 4, 3, 5), array_showing(0, 7, 1, 2)}) {
    SceneBuilder scene;
    scene.pixel_array("pix", 8, 8, array);
    scene.grid(0, H, -1);
    scene.passes(1).pass(90, 100, 110, 255, nullptr, W, H);
    int k = 0;
    for (int blend = 0; blend <= 4; blend++) {
      for (float fraction : {0.0f, 0.37f, 0.75f}) {
        Sprite sp;
        sp.path = "margin.tga", sp.w = 16, sp.h = 16, sp.blend = blend;
        sp.x = (float)(k % 14 * 22) + fraction, sp.y = (float)(k / 14 * 22 + 30) + fraction;
        if (k % 2) sp.r = 120, sp.a = 200;
        scene.sprite(sp);
        Sprite pix;
        pix.path = "pix", pix.w = 8, pix.h = 8, pix.blend = blend;
        pix.x = sp.x + 3, pix.y = sp.y - 12;
        scene.sprite(pix);
        k++;
      }
    }
    // Across the edges, the margins reaching past them.
    for (const Place &place : across_edges({2.3f, 4.0f, 12.6f})) {
      Sprite sp;
      sp.path = "margin.tga", sp.w = 16, sp.h = 16, sp.x = place.x, sp.y = place.y;
      scene.sprite(sp);
    }
    scene.end_pass();
    expect_exactly_the_same(scene);
  }
}

TEST_F(SceneBatchTest, ScaledSpritesLeaveOutTheirMarginsWithoutChangingAPixel) {
  // Stretched, shrunk and unevenly scaled, whole or from a source rectangle,
  // inside the target and across its edges, in every blend mode (only
  // blending and adding leave anything out). The places keep every pixel
  // centre and every edge clear of a texel boundary, where the two ways
  // could round apart, so not one pixel may differ.
  make();
  dir.write("margin.tga", tga(16, 16, margin_image()));
  struct Size {
    float w, h;
  };
  const Size sizes[] = {{40, 40}, {8, 8}, {24, 10}, {7, 30}};
  SceneBuilder scene;
  scene.grid(0, H, -1);
  scene.passes(1).pass(90, 100, 110, 255, nullptr, W, H);
  int k = 0;
  for (const Size &size : sizes) {
    for (int blend = 0; blend <= 4; blend++) {
      for (int part = 0; part < 2; part++) {
        Sprite sp;
        sp.path = "margin.tga", sp.w = size.w, sp.h = size.h, sp.blend = blend;
        sp.x = (float)(k % 24 * 50) + 0.37f, sp.y = (float)(k / 24 * 50 + 10) + 0.13f;
        if (part == 1) sp.source_x = 2, sp.source_y = 6, sp.source_w = 12, sp.source_h = 9, sp.r = 120, sp.a = 200;
        scene.sprite(sp);
        k++;
      }
    }
  }
  // Across each edge, by a little and by most of the sprite.
  const float outs[] = {3.37f, 30.13f};
  for (float out : outs) {
    for (int side = 0; side < 4; side++) {
      Sprite sp;
      sp.path = "margin.tga", sp.w = 40, sp.h = 40;
      sp.x = side == 0 ? -out : side == 1 ? (float)W - 40 + out : 300.37f + 100 * out;
      sp.y = side == 2 ? -out : side == 3 ? (float)H - 40 + out : 400.13f + 100 * out;
      scene.sprite(sp);
    }
  }
  scene.end_pass();
  const std::vector<uint32_t> batched = expect_exactly_the_same(scene);
  // Not a blank picture: the shown texels' colours (green 0x50 to 0xC0) are there.
  const size_t shown = (size_t)std::count_if(batched.begin(), batched.end(), [](uint32_t p) {
    const uint32_t g = p >> 16 & 0xFF;
    return g >= 0x50 && g <= 0xC0 && (p >> 8 & 0xFF) != 110;
  });
  EXPECT_GT(shown, (size_t)(k * 20));
}

TEST_F(SceneBatchTest, LongWhiteRunsDrawTheSamePixelsWithoutTheColourMultiply) {
  make();
  expect_white_runs_unchanged();
}

TEST_F(SceneBatchTest, LongWhiteRunsInAScaledWindowDrawTheSamePixels) {
  // The renderer scales every corner before sending it; the plain program's
  // corners must be scaled alike.
  make(2.0f);
  expect_white_runs_unchanged();
}

TEST_F(SceneBatchTest, BordersAndLinesOfEverySizeDrawExactlyTheSamePixelsBatched) {
  // Half see-through, so a pixel drawn twice or missed shows: borders from
  // less than a pixel (their outline's segments turned inside out) to
  // large, at whole and fractional places, and short and long lines along
  // each axis and slanted, in both directions.
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  scene.passes(1).pass(20, 30, 40, 255, nullptr, W, H);
  const float sizes[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.25f, 40.0f};
  const float fractions[] = {0.0f, 0.37f, 0.5f, 0.75f};
  int k = 0;
  for (float w : sizes)
    for (float h : sizes)
      for (float fraction : fractions) {
        const float x = (float)(k % 18 * 13) + fraction, y = (float)(k / 18 * 8) + fraction;
        scene.border(x, y, w > 20 ? 12 : w, h > 20 ? 8 : h, 255, 200, (k * 37) & 255, 128);
        k++;
      }
  const float lengths[] = {0.0f, 0.4f, 1.0f, 1.6f, 7.0f};
  int j = 0;
  for (float length : lengths)
    for (int direction = 0; direction < 6; direction++) {
      const float x = 20.0f + (float)(j % 10) * 22 + 0.25f, y = 180.0f + (float)(j / 10) * 16;
      const float dx[6] = {1, -1, 0, 0, 1, -1}, dy[6] = {0, 0, 1, -1, 0.5f, -0.75f};
      scene.line(x, y, x + dx[direction] * length, y + dy[direction] * length, 100, 255, 180, 160);
      j++;
    }
  scene.end_pass();
  const std::vector<uint32_t> batched = expect_exactly_the_same(scene);
  const size_t drawn = (size_t)std::count_if(batched.begin(), batched.end(), [](uint32_t p) { return (p >> 24) > 100; });
  EXPECT_GT(drawn, (size_t)(k * 2));
}

}  // namespace
}  // namespace executor_test
