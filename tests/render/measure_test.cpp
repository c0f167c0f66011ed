// Measuring for the simulation thread: text in the default and other fonts,
// sprites from loaded textures, image headers or the fallback size, never
// creating a texture or a glyph, and safe while the main thread draws.
#include "render/measure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/render/resource_fixture.h"

namespace {

class MeasureTest : public ResourceTest {};

TEST_F(MeasureTest, TextIsMeasuredAtSizeEnumTimesTwoPlus22) {
  float w = -1, h = -1;
  EXPECT_EQ(measure_string(rc, "", 0, nullptr, &w, &h), 1);
  EXPECT_EQ(w, 0.0f);
  EXPECT_FLOAT_EQ(h, 22.0f);

  float expected_w = 0, expected_h = 0;
  fontatlas_calcstringrect(rc->default_font, "Hello", 102, &expected_w, &expected_h);
  EXPECT_EQ(measure_string(rc, "Hello", 40, "font.ttf", &w, &h), 1);
  EXPECT_EQ(w, expected_w);
  EXPECT_EQ(h, expected_h);

  // A missing font measures as the default one.
  EXPECT_EQ(measure_string(rc, "Hello", 40, "fonts/missing.ttf", &w, &h), 1);
  EXPECT_EQ(w, expected_w);

  // Another font measures as itself: a monospace "iii" is wider than a proportional one.
  dir.write("mono.ttf", read_host_file(TEST_FONT_DIR "DejaVuSansMono.ttf"));
  float sans = 0, mono = 0;
  measure_string(rc, "iii", 0, nullptr, &sans, &h);
  measure_string(rc, "iii", 0, "mono.ttf", &mono, &h);
  EXPECT_GT(mono, sans);

  EXPECT_EQ(fontatlas_page_count(rc->default_font), 0);  // nothing rasterized
}

TEST_F(MeasureTest, PixelSizesStayInRange) {
  EXPECT_EQ(measure_pixel_size(0), 22);
  EXPECT_EQ(measure_pixel_size(40), 102);
  EXPECT_EQ(measure_pixel_size(-11), 0);
  EXPECT_EQ(measure_pixel_size(INT64_C(1) << 40), INT32_MAX);
  EXPECT_EQ(measure_pixel_size(-(INT64_C(1) << 40)), INT32_MIN);
  float w = 0, h = 0;
  EXPECT_EQ(measure_string(rc, "x", INT64_C(1) << 40, nullptr, &w, &h), 1);  // measures, nothing rasterized
  EXPECT_GT(w, 1e6f);
}

TEST_F(MeasureTest, WithoutAContextTextMeasuresZero) {
  float w = -1, h = -1;
  EXPECT_EQ(measure_string(nullptr, "Hello", 0, nullptr, &w, &h), 0);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(h, 0.0f);
}

TEST_F(MeasureTest, SpritesMeasureWithoutBecomingTextures) {
  dir.write("sprites/tall.png", make_png(coordinate_pixels(32, 48), 32, 48));
  struct Case {
    const char *path;
    int w, h;
  };
  const Case cases[] = {
      {"sprites/tall.png", 32, 48},
      {"sprites/missing.png", 256, 256},  // drawn as the fallback texture
      {"", 256, 256},
  };
  for (RenderContext *context : {rc, (RenderContext *)nullptr}) {
    for (const Case &c : cases) {
      int w = 0, h = 0;
      EXPECT_EQ(measure_sprite(context, c.path, &w, &h), 1) << c.path;
      EXPECT_EQ(w, c.w) << c.path;
      EXPECT_EQ(h, c.h) << c.path;
    }
  }
  EXPECT_EQ(rc->textures, nullptr);  // not even an entry was made
}

TEST_F(MeasureTest, ATextureInTheMapIsMeasuredAsItIs) {
  // A render target named like a file that does not exist, and an image whose
  // file changed after it was loaded: the map's texture is what will be drawn.
  texture_map_entry *target = lookup_texture_no_fallback(rc, "targets/minimap");
  target->texture = SDL_CreateTexture(rc->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 64, 16);
  dir.write("a.png", make_png(coordinate_pixels(3, 2), 3, 2));
  ASSERT_NE(lookup_texture(rc, "a.png"), rc->fallback_texture);
  dir.write("a.png", make_png(coordinate_pixels(9, 9), 9, 9));

  int w = 0, h = 0;
  EXPECT_EQ(measure_sprite(rc, "targets/minimap", &w, &h), 1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(measure_sprite(rc, "a.png", &w, &h), 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
}

TEST_F(MeasureTest, MeasuringWaitsWhileTheLockIsHeld) {
  std::atomic<int> measured{0};
  render_context_lock(rc);
  std::thread simulation([&] {
    float w = 0, h = 0;
    measure_string(rc, "waiting", 0, nullptr, &w, &h);
    measured = 1;
  });
  SDL_Delay(50);
  EXPECT_EQ(measured.load(), 0);  // held off while the executor would be drawing
  render_context_unlock(rc);
  simulation.join();
  EXPECT_EQ(measured.load(), 1);
}

}  // namespace
