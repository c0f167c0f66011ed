// FFI::Misc#calcstringbox and #calcspritebox as the Ruby layer sees them:
// Floats for text, Integers for sprites, the fallback size for what cannot be
// loaded, [0.0, 0.0] for text without a window, and argument errors raised
// as Ruby exceptions.
#include "bridge/ffi_measure.h"

#include <SDL.h>
#include <mruby/class.h>

#include <cmath>
#include <string>

#include "render/measure.h"
#include "tests/bridge/ffi_fixture.h"
#include "tests/render/resource_fixture.h"

namespace {

class FfiMeasureTest : public FfiTest {
 protected:
  void SetUp() override {
    FfiTest::SetUp();
    dir.write("font.ttf", read_host_file(TEST_FONT_DIR "DejaVuSans.ttf"));
    surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ABGR8888);
    rc = test_render_context_new(surface);
    ASSERT_NE(rc, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    test_render_context_delete(rc);
    SDL_FreeSurface(surface);
    FfiTest::TearDown();
  }
  // Binds the measuring methods to the context (NULL: as without a window).
  void bind(RenderContext *context) { ffi_measure_define(mrb, ctx.ffi_misc_class, context); }

  SDL_Surface *surface = nullptr;
  RenderContext *rc = nullptr;
};

std::string floats(float w, float h) {
  char text[96];
  SDL_snprintf(text, sizeof(text), "[%.17g, %.17g]", (double)w, (double)h);
  return text;
}

TEST_F(FfiMeasureTest, TextIsMeasuredInFloatsAtTheGivenSize) {
  bind(rc);
  float w = 0, h = 0;
  fontatlas_calcstringrect(rc->default_font, "abc", 102, &w, &h);
  EXPECT_EQ(ruby("FFI::Misc.new.calcstringbox('abc', 40, 'font.ttf').map(&:class)"), "[Float, Float]");
  // The single-precision results, exactly.
  EXPECT_EQ(ruby("FFI::Misc.new.calcstringbox('abc', 40, 'font.ttf') == " + floats(w, h)), "true");
  EXPECT_EQ(ruby("FFI::Misc.new.calcstringbox('', 0, 'font.ttf')[0]"), "0.0");
  EXPECT_EQ(ruby("(FFI::Misc.new.calcstringbox('', 0, 'font.ttf')[1] - 22.0).abs < 0.001"), "true");
  // A missing font measures as the default one.
  EXPECT_EQ(ruby("FFI::Misc.new.calcstringbox('abc', 0, 'no.ttf') == FFI::Misc.new.calcstringbox('abc', 0, 'font.ttf')"),
            "true");
}

TEST_F(FfiMeasureTest, WithoutAWindowTextIsZeroAndSpritesComeFromTheirFiles) {
  bind(nullptr);
  dir.write("tall.png", make_png(coordinate_pixels(32, 48), 32, 48));
  EXPECT_EQ(ruby("FFI::Misc.new.calcstringbox('abc', 0, 'font.ttf')"), "[0.0, 0.0]");
  EXPECT_EQ(ruby("FFI::Misc.new.calcspritebox('tall.png')"), "[32, 48]");
}

TEST_F(FfiMeasureTest, SpritesMeasureInIntegersWithTheFallbackForMissingFiles) {
  bind(rc);
  dir.write("sprites/tall.png", make_png(coordinate_pixels(32, 48), 32, 48));
  EXPECT_EQ(ruby("FFI::Misc.new.calcspritebox('sprites/tall.png')"), "[32, 48]");
  EXPECT_EQ(ruby("FFI::Misc.new.calcspritebox('sprites/missing.png')"), "[256, 256]");
  EXPECT_EQ(ruby("FFI::Misc.new.calcspritebox('')"), "[256, 256]");
  EXPECT_EQ(rc->textures, nullptr);  // measured from the file: no texture made off the main thread
}

TEST_F(FfiMeasureTest, BadArgumentsRaiseAndTheVmCarriesOn) {
  bind(rc);
  const struct {
    const char *source, *raised;
  } cases[] = {
      {"FFI::Misc.new.calcstringbox(nil, 0, 'font.ttf')", "raised TypeError"},
      {"FFI::Misc.new.calcstringbox('a', 'big', 'font.ttf')", "raised TypeError"},
      {"FFI::Misc.new.calcstringbox('a', 0, nil)", "raised TypeError"},
      {"FFI::Misc.new.calcstringbox('a', 0)", "raised ArgumentError"},
      {"FFI::Misc.new.calcstringbox(\"a\\0b\", 0, 'font.ttf')", "raised ArgumentError"},
      {"FFI::Misc.new.calcspritebox(:sym)", "raised TypeError"},
      {"FFI::Misc.new.calcspritebox", "raised ArgumentError"},
  };
  for (const auto &c : cases) EXPECT_EQ(ruby(c.source).rfind(c.raised, 0), 0u) << c.source << " gave " << ruby(c.source);
  EXPECT_EQ(ruby("FFI::Misc.new.calcspritebox('x.png')"), "[256, 256]");
}

}  // namespace
