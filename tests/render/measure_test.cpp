// Measuring for the simulation thread: text in the default and other fonts,
// sprites from loaded textures, image headers or the fallback size, never
// creating a texture or a glyph, and safe while the main thread draws.
#include "render/measure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

// A GIF of width x height whose pixel data starts without the clear code the
// decoder requires first.
std::string gif_without_a_clear_code(int width, int height) {
  auto u16le = [](int v) { return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF)}; };
  const std::string screen = u16le(width) + u16le(height);
  return "GIF89a" + screen + std::string("\x80\0\0\0\0\0\xff\xff\xff", 9) + "," + u16le(0) + u16le(0) + screen +
         std::string("\0\x02\x01\0\0;", 6);  // no local table; code size 2; one block of the code 0
}

// A header may claim a size its data does not hold. Such an image is drawn as
// the fallback texture and measures as that, before and after it is drawn.
TEST_F(MeasureTest, ASpriteMeasuresAsWhatItIsDrawnWith) {
  std::vector<uint8_t> noise(150 * 103 * 4);
  uint32_t state = 12345;
  for (uint8_t &sample : noise) sample = (uint8_t)((state = state * 1103515245u + 12345u) >> 24);
  const std::string png = make_png(noise, 150, 103);
  const std::string square = make_png(coordinate_pixels(232, 232), 232, 232);
  const char *source = std::getenv("HV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const struct {
    const char *path;
    std::string bytes;
    int w, h;
  } cases[] = {
      {"whole.png", png, 150, 103},
      {"cut_in_half.png", png.substr(0, png.size() / 2), 256, 256},
      {"without_iend.png", square.substr(0, square.size() - 12), 256, 256},
      {"without_a_clear_code.gif", gif_without_a_clear_code(256, 128), 256, 256},
      {"tiny.gif", read_host_file(std::string(source) + "/tests/fuzz/corpus/image_load/tiny.gif"), 2, 2},
  };
  for (const auto &c : cases) {
    dir.write(c.path, c.bytes);
    for (RenderContext *context : {(RenderContext *)nullptr, rc, rc}) {  // the second time from what was kept
      int w = 0, h = 0;
      EXPECT_EQ(measure_sprite(context, c.path, &w, &h), 1) << c.path;
      EXPECT_EQ(w, c.w) << c.path;
      EXPECT_EQ(h, c.h) << c.path;
    }
    int drawn_w = 0, drawn_h = 0;
    SDL_QueryTexture(lookup_texture_locked(rc, c.path), nullptr, nullptr, &drawn_w, &drawn_h);
    EXPECT_EQ(drawn_w, c.w) << c.path;
    EXPECT_EQ(drawn_h, c.h) << c.path;
    int w = 0, h = 0;
    measure_sprite(rc, c.path, &w, &h);
    EXPECT_EQ(w, c.w) << c.path << " once drawn";
    EXPECT_EQ(h, c.h) << c.path << " once drawn";
  }
}

// What was measured stands only while the file is the same one.
TEST_F(MeasureTest, AChangedFileIsMeasuredAgain) {
  const std::string png = make_png(coordinate_pixels(40, 30), 40, 30);
  int w = 0, h = 0;
  dir.write("grows.png", png.substr(0, png.size() - 12));
  measure_sprite(rc, "grows.png", &w, &h);
  EXPECT_EQ(w, 256);
  dir.write("grows.png", png);
  measure_sprite(rc, "grows.png", &w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  dir.write("grows.png", make_png(coordinate_pixels(41, 30), 41, 30));
  measure_sprite(rc, "grows.png", &w, &h);
  EXPECT_EQ(w, 41);
  std::remove(dir.file("grows.png").c_str());
  measure_sprite(rc, "grows.png", &w, &h);
  EXPECT_EQ(w, 256);
}

TEST_F(MeasureTest, ATextureInTheMapIsMeasuredAsItIs) {
  // A render target named like a file that does not exist, and an image whose
  // file changed after it was loaded: the map's texture is what will be drawn.
  texture_map_entry *target = lookup_texture_no_fallback(rc, "targets/minimap");
  target->texture = SDL_CreateTexture(rc->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 64, 16);
  dir.write("a.png", make_png(coordinate_pixels(3, 2), 3, 2));
  ASSERT_NE(lookup_texture_locked(rc, "a.png"), rc->fallback_texture);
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
