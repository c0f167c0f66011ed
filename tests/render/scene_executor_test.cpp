// The scene executor drawing with the software renderer: scenes packed here
// command by command, pixels read back from the window, render targets and
// the screenshot canvas.
#include <gtest/gtest.h>

#include <physfs.h>

#include <cmath>

#include "render/font_atlas.h"
#include "render/image.h"
#include "render/measure.h"
#include "tests/render/executor_fixture.h"

namespace executor_test {
namespace {

const Rgba kGrey{230, 230, 230, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

// One screen pass with a grey background around the commands that fill().
template <typename Fill>
void screen_pass(SceneBuilder &scene, Fill fill) {
  scene.passes(1).pass(230, 230, 230, 255, nullptr, 320, 180);
  fill(scene);
  scene.end_pass();
}

// 64 x 64: rows 0-15 red, 16-31 green, 32-47 blue, 48-63 white; the right half's
// first row of each band black, so flips and columns can be told apart too.
std::vector<uint32_t> banded_image() {
  const uint32_t bands[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
  std::vector<uint32_t> pixels(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) pixels[(size_t)y * 64 + x] = bands[y / 16];
  return pixels;
}

class SceneExecutorTest : public ExecutorTest {};

TEST_F(SceneExecutorTest, NothingIsVisibleBeforeTheFirstGridCommandAndTheGridFlipsYAfterIt) {
  make();
  SceneBuilder before;
  screen_pass(before, [](SceneBuilder &s) { s.solid(0, 0, 100, 50, 255, 0, 0); });
  run(before);
  read_screen();
  EXPECT_TRUE(all(0, 0, W, H, kGrey)) << "drawn at " << at(0, 0);

  // Bottom-left origin: y grows upwards from the window's last row.
  SceneBuilder after;
  after.grid(0, H, -1);
  screen_pass(after, [](SceneBuilder &s) { s.solid(0, 0, 100, 50, 255, 0, 0); });
  run(after);
  read_screen();
  EXPECT_TRUE(all(0, H - 50, 100, H, kRed));
  EXPECT_EQ(at(0, H - 51), kGrey);
  EXPECT_EQ(at(100, H - 1), kGrey);

  // The transform stays for scenes without a grid command.
  SceneBuilder later;
  screen_pass(later, [](SceneBuilder &s) { s.solid(10, 10, 5, 5, 0, 0, 255); });
  run(later);
  read_screen();
  EXPECT_TRUE(all(10, H - 15, 15, H - 10, kBlue));
}

TEST_F(SceneExecutorTest, NegativeSizesDrawTheMirroredRectangle) {
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  screen_pass(scene, [](SceneBuilder &s) {
    s.solid(50, 50, -20, -10, 255, 0, 0);  // covers x 30..49, y 40..49
    s.border(100, 100, 10, 10, 0, 0, 255);
  });
  run(scene);
  read_screen();
  EXPECT_TRUE(all(30, H - 50, 50, H - 40, kRed));
  EXPECT_EQ(at(29, H - 45), kGrey);
  EXPECT_EQ(at(50, H - 45), kGrey);
  // A border is the outline only.
  EXPECT_EQ(at(100, H - 101), kBlue);
  EXPECT_EQ(at(105, H - 105), kGrey);
}

TEST_F(SceneExecutorTest, LinesRunBetweenTheirTransformedEndPoints) {
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  screen_pass(scene, [](SceneBuilder &s) { s.line(10, 20, 40, 20, 0, 0, 255); });
  run(scene);
  read_screen();
  EXPECT_TRUE(all(10, H - 20, 41, H - 19, kBlue));
  EXPECT_EQ(at(9, H - 20), kGrey);
  EXPECT_EQ(at(42, H - 20), kGrey);
}

TEST_F(SceneExecutorTest, SpriteSourceRectanglesCountFromTheBottomAndTilesFromTheTop) {
  dir.write("bands.tga", tga(64, 64, banded_image()));
  make();
  struct Case {
    const char *what;
    float source_y, source_h, tile_y, tile_h;
    Rgba expected;
  };
  const Case cases[] = {
      {"source rows 48-63 (bottom band)", 0, 16, 0, -1, kWhite},
      {"source y 48, the top band", 48, 16, 0, -1, kRed},
      {"tile rows 0-15 (top band)", 0, -1, 0, 16, kRed},
      {"tile rows 32-47", 0, -1, 32, 16, kBlue},
  };
  for (const Case &c : cases) {
    Sprite sp;
    sp.path = "bands.tga";
    sp.x = 10, sp.y = 10, sp.w = 64, sp.h = 16;
    sp.source_y = c.source_y, sp.source_h = c.source_h;
    if (c.tile_h > 0) sp.tile_y = c.tile_y, sp.tile_w = 64, sp.tile_h = c.tile_h;
    SceneBuilder scene;
    scene.grid(0, H, -1);
    screen_pass(scene, [&](SceneBuilder &s) { s.sprite(sp); });
    run(scene);
    read_screen();
    EXPECT_TRUE(all(10, H - 26, 74, H - 10, c.expected)) << c.what << ": " << at(40, H - 18);
  }

  // A source starting at the image's right edge draws nothing.
  Sprite outside;
  outside.path = "bands.tga";
  outside.x = 10, outside.y = 10, outside.w = 64, outside.h = 16, outside.source_x = 64, outside.source_w = 8;
  SceneBuilder scene;
  screen_pass(scene, [&](SceneBuilder &s) { s.sprite(outside); });
  run(scene);
  read_screen();
  EXPECT_TRUE(all(0, 0, W, H, kGrey));
}

TEST_F(SceneExecutorTest, SpritesFlipAndRotateAboutTheirAnchor) {
  // Left half red, right half blue; top half of each a little lighter is not needed.
  std::vector<uint32_t> halves(16 * 16);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) halves[(size_t)y * 16 + x] = x < 8 ? 0xFF0000FF : 0x0000FFFF;
  dir.write("halves.tga", tga(16, 16, halves));
  dir.write("bands.tga", tga(64, 64, banded_image()));
  make();

  // Identity grid: logical coordinates are window pixels, y down.
  Sprite plain;
  plain.path = "halves.tga";
  plain.x = 100, plain.y = 50, plain.w = 40, plain.h = 10;
  Sprite flipped = plain;
  flipped.y = 100;
  flipped.flip_h = 1;
  Sprite upside = plain;
  upside.path = "bands.tga";
  upside.y = 150, upside.flip_v = 1;
  SceneBuilder scene;
  scene.grid(0, 0, 1);
  screen_pass(scene, [&](SceneBuilder &s) { s.sprite(plain).sprite(flipped).sprite(upside); });
  run(scene);
  read_screen();
  EXPECT_EQ(at(105, 55), kRed);
  EXPECT_EQ(at(135, 55), kBlue);
  EXPECT_EQ(at(105, 105), kBlue);
  EXPECT_EQ(at(135, 105), kRed);
  EXPECT_EQ(at(120, 150), kWhite);  // the bottom band on top
  EXPECT_EQ(at(120, 159), kRed);

  // Angle 90 turns counter-clockwise about the centre: 40 x 10 becomes 10 x 40.
  Sprite turned = plain;
  turned.angle = 90;
  SceneBuilder rotated;
  screen_pass(rotated, [&](SceneBuilder &s) { s.sprite(turned); });
  run(rotated);
  read_screen();
  EXPECT_NE(at(120, 40), kGrey);
  EXPECT_NE(at(120, 70), kGrey);
  EXPECT_EQ(at(105, 55), kGrey);
  EXPECT_EQ(at(120, 70), kRed);  // the left end now points down
  EXPECT_EQ(at(120, 40), kBlue);

  // Anchored at its top-left corner (x 0, y 1 from the bottom): it swings up from there.
  Sprite corner = turned;
  corner.anchor_x = 0, corner.anchor_y = 1;
  SceneBuilder anchored;
  screen_pass(anchored, [&](SceneBuilder &s) { s.sprite(corner); });
  run(anchored);
  read_screen();
  EXPECT_NE(at(105, 30), kGrey);
  EXPECT_EQ(at(105, 55), kGrey);
  EXPECT_EQ(at(120, 55), kGrey);
}

TEST_F(SceneExecutorTest, BlendModesZeroToFourCombineAsTheirFormulas) {
  make();
  const int dst[3] = {100, 150, 200};
  const int src[4] = {200, 100, 50, 128};
  const double a = src[3] / 255.0;
  struct Case {
    int32_t mode;
    double expected[3];
  };
  auto clamp = [](double v) { return v > 255 ? 255.0 : v; };
  const Case cases[] = {
      {0, {200, 100, 50}},
      {1, {src[0] * a + dst[0] * (1 - a), src[1] * a + dst[1] * (1 - a), src[2] * a + dst[2] * (1 - a)}},
      {2, {clamp(src[0] * a + dst[0]), clamp(src[1] * a + dst[1]), clamp(src[2] * a + dst[2])}},
      {3, {src[0] * dst[0] / 255.0, src[1] * dst[1] / 255.0, src[2] * dst[2] / 255.0}},
      {4,
       {src[0] * dst[0] / 255.0 + dst[0] * (1 - a), src[1] * dst[1] / 255.0 + dst[1] * (1 - a),
        src[2] * dst[2] / 255.0 + dst[2] * (1 - a)}},
      {7, {src[0] * a + dst[0] * (1 - a), src[1] * a + dst[1] * (1 - a), src[2] * a + dst[2] * (1 - a)}},
  };
  for (const Case &c : cases) {
    SceneBuilder scene;
    scene.grid(0, H, -1);
    scene.passes(1).pass(dst[0], dst[1], dst[2], 255, nullptr, W, H);
    scene.solid(0, 0, 20, 20, src[0], src[1], src[2], src[3], c.mode).end_pass();
    run(scene);
    read_screen();
    const Rgba got = at(5, H - 5);
    EXPECT_NEAR(got.r, c.expected[0], 2.0) << "mode " << c.mode;
    EXPECT_NEAR(got.g, c.expected[1], 2.0) << "mode " << c.mode;
    EXPECT_NEAR(got.b, c.expected[2], 2.0) << "mode " << c.mode;
  }
}

TEST_F(SceneExecutorTest, ColoursAreClampedAndModulateSprites) {
  make();
  std::vector<uint32_t> white(4 * 4, 0xFFFFFFFF);
  SceneBuilder scene;
  scene.grid(0, 0, 1);
  scene.pixel_array("white", 4, 4, white);
  Sprite tinted;
  tinted.path = "white";
  tinted.x = 10, tinted.y = 10, tinted.w = 8, tinted.h = 8;
  tinted.r = 300, tinted.g = -20, tinted.b = 255;  // 255, 0, 255
  screen_pass(scene, [&](SceneBuilder &s) {
    s.sprite(tinted);
    s.solid(40, 10, 8, 8, 1000, 128, -5, 9999);
  });
  run(scene);
  read_screen();
  EXPECT_EQ(at(12, 12), (Rgba{255, 0, 255, 255}));
  EXPECT_EQ(at(42, 12), (Rgba{255, 128, 0, 255}));
}

TEST_F(SceneExecutorTest, AMissingImageDrawsTheFallbackTexture) {
  make();
  Sprite missing;
  missing.path = "no/such/image.png";
  missing.w = 256, missing.h = 256;
  SceneBuilder scene;
  scene.grid(0, 0, 1);
  scene.passes(1).pass(0, 0, 255, 255, nullptr, W, H).sprite(missing).end_pass();
  run(scene);
  read_screen();
  EXPECT_EQ(at(20, 5), kWhite);
  EXPECT_EQ(at(5, 20), kWhite);
  EXPECT_EQ(at(20, 20), kBlack);
  EXPECT_EQ(at(0, 100), kRed);
  EXPECT_EQ(at(100, 0), kRed);
  EXPECT_EQ(at(255, 100), kRed);
  EXPECT_EQ(at(100, 155), kWhite);  // 6 + 9 squares: odd
  EXPECT_EQ(at(100, 130), kBlack);  // 6 + 8 squares: even
}


TEST_F(SceneExecutorTest, TrianglesFillBetweenTheirCornersTexturedFromTheBottomLeft) {
  dir.write("bands.tga", tga(64, 64, banded_image()));
  make();
  const float corners[6] = {10, 10, 110, 10, 10, 110};  // right angle at the bottom-left
  const float none[6] = {0, 0, 0, 0, 0, 0};
  SceneBuilder plain;
  plain.grid(0, H, -1);
  screen_pass(plain, [&](SceneBuilder &s) { s.triangle(corners, 255, 0, 0, 255, nullptr, none); });
  run(plain);
  read_screen();
  EXPECT_EQ(at(20, H - 20), kRed);
  EXPECT_EQ(at(100, H - 100), kGrey);  // beyond the hypotenuse
  EXPECT_EQ(at(5, H - 20), kGrey);

  // Source corners in image pixels from the bottom-left: the bottom band (white)
  // for y 0 to 15, the top band (red) above 48.
  const float low[6] = {0, 0, 64, 0, 0, 15};
  const float high[6] = {0, 50, 64, 50, 0, 63};
  SceneBuilder textured;
  screen_pass(textured, [&](SceneBuilder &s) {
    s.triangle(corners, 255, 255, 255, 255, "bands.tga", low);
  });
  run(textured);
  read_screen();
  EXPECT_EQ(at(20, H - 20), kWhite);
  SceneBuilder textured_high;
  screen_pass(textured_high, [&](SceneBuilder &s) {
    s.triangle(corners, 255, 255, 255, 255, "bands.tga", high);
  });
  run(textured_high);
  read_screen();
  EXPECT_EQ(at(20, H - 20), kRed);
}

// Labels are measured with the default font's own atlas so the tests do not
// depend on DejaVu's exact metrics beyond its shapes.
TEST_F(SceneExecutorTest, LabelsAlignHorizontallyAndVerticallyAboutTheirPoint) {
  make();
  struct Case {
    int32_t alignment, valign;
  };
  const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {0, 0}, {0, 1}};
  for (const Case &c : cases) {
    Label l;
    l.x = 160, l.y = 90, l.text = "HIH", l.alignment = c.alignment, l.valign = c.valign;
    SceneBuilder scene;
    scene.grid(0, H, -1);
    screen_pass(scene, [&](SceneBuilder &s) { s.label(l); });
    run(scene);
    read_screen();
    int x0, y0, x1, y1;
    ASSERT_TRUE(ink_box(kGrey, &x0, &y0, &x1, &y1)) << c.alignment << "/" << c.valign;
    const int row = H - 90;  // the label's y on screen
    SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " valign " << c.valign << " ink x " << x0
                                    << ".." << x1 << " y " << y0 << ".." << y1);
    switch (c.alignment) {
      case 0: EXPECT_GE(x0, 160); EXPECT_LE(x0, 164); break;
      case 1: EXPECT_NEAR((x0 + x1) / 2.0, 160.0, 2.0); break;
      case 2: EXPECT_LE(x1, 160); EXPECT_GE(x1, 156); break;
    }
    // Capital letters fill the line box from its ascender down to the baseline.
    const int cap = y1 - y0 + 1;
    EXPECT_GE(cap, 12);
    EXPECT_LE(cap, 17);
    switch (c.valign) {
      case 2: EXPECT_GE(y0, row); EXPECT_LE(y0, row + 8); break;  // y is the top
      case 0: EXPECT_LT(y1, row); EXPECT_GE(y1, row - 10); break; // y is the bottom
      case 1: EXPECT_LT(y0, row); EXPECT_GT(y1, row); break;      // y is the middle
    }
  }
}

TEST_F(SceneExecutorTest, LabelSizesStepTwoPixelsAndColourTheGlyphs) {
  make();
  Label big;
  big.x = 10, big.y = 100, big.text = "H", big.size_enum = 1.6f, big.r = 255;
  Label tiny = big;
  tiny.size_enum = -11;  // below one pixel: nothing
  tiny.x = 200;
  SceneBuilder scene;
  scene.grid(0, H, -1);
  screen_pass(scene, [&](SceneBuilder &s) { s.label(big).label(tiny); });
  run(scene);
  // trunc(3.2) + 22: cached at 25 pixels only.
  EXPECT_NE(fontatlas_findglyph(rc->default_font, 'H', 25), nullptr);
  EXPECT_EQ(fontatlas_findglyph(rc->default_font, 'H', 26), nullptr);
  EXPECT_EQ(fontatlas_findglyph(rc->default_font, 'H', 22), nullptr);
  read_screen();
  int x0, y0, x1, y1;
  ASSERT_TRUE(ink_box(kGrey, &x0, &y0, &x1, &y1));
  EXPECT_LT(x1, 100) << "the tiny label drew something";
  bool red = false;  // fully covered glyph pixels show the label's colour
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) red = red || at(x, y) == kRed;
  EXPECT_TRUE(red);

  // Malformed UTF-8 and code points the font lacks are skipped; the rest is drawn.
  Label odd;
  odd.x = 10, odd.y = 100, odd.text = "\xff\xfe\xf0\x9f\x98H\xe2\x80\x8bH", odd.r = 255;
  SceneBuilder broken;
  screen_pass(broken, [&](SceneBuilder &s) { s.label(odd); });
  run(broken);
  read_screen();
  ASSERT_TRUE(ink_box(kGrey, &x0, &y0, &x1, &y1));
  EXPECT_GT(x1 - x0, 20) << "both H drawn";

  // A label in a font that cannot be loaded uses the default font.
  Label missing = big;
  missing.font = "fonts/missing.ttf";
  missing.size_enum = 5;
  SceneBuilder fallback;
  screen_pass(fallback, [&](SceneBuilder &s) { s.label(missing); });
  run(fallback);
  EXPECT_NE(fontatlas_findglyph(rc->default_font, 'H', 32), nullptr);
}

TEST_F(SceneExecutorTest, LabelsAtAScaledWindowUseTheOutputResolutionAndRestoreTheLogicalSize) {
  make(2.0f);
  ASSERT_EQ(rc->output_width, 2 * W);
  Label l;
  l.x = 10, l.y = 100, l.text = "H";
  SceneBuilder scene;
  scene.grid(0, H, -1);
  scene.passes(1).pass(230, 230, 230, 255, nullptr, W, H).label(l).solid(200, 10, 10, 10, 255, 0, 0).end_pass();
  run(scene);
  EXPECT_NE(fontatlas_findglyph(rc->default_font, 'H', 44), nullptr);
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(rc->renderer, &lw, &lh);
  EXPECT_EQ(lw, W);
  EXPECT_EQ(lh, H);
  EXPECT_FALSE(SDL_RenderIsClipEnabled(rc->renderer));
  // The solid after the label is still drawn in logical units (doubled on screen).
  std::vector<uint32_t> pixels = read_target(nullptr, 2 * W, 2 * H);
  EXPECT_EQ(unpack(pixels[(size_t)(2 * (H - 15)) * 2 * W + 2 * 205]), kRed);
}

TEST_F(SceneExecutorTest, RenderTargetsKeepTheirPixelsWithoutClearAndAreDrawnAsSprites) {
  make();
  auto target_scene = [](SceneBuilder &s, uint32_t clear, float x) {
    s.grid(0, H, -1);
    s.passes(2).pass(255, 0, 0, 255, "rt", 32, 32, 0, clear).solid(x, 0, 8, 8, 0, 0, 255).end_pass();
    Sprite sp;
    sp.path = "rt";
    sp.x = 100, sp.y = 100, sp.w = 32, sp.h = 32;
    s.pass(230, 230, 230, 255, nullptr, W, H).sprite(sp).end_pass();
  };
  SceneBuilder first;
  target_scene(first, 1, 0);
  run(first);
  SDL_Texture *rt = texture_of("rt");
  ASSERT_NE(rt, nullptr);
  // In the target the grid's origin y is the target's height: y 0 is its last row.
  std::vector<uint32_t> pixels = read_target(rt, 32, 32);
  EXPECT_EQ(unpack(pixels[31 * 32 + 0]), kBlue);
  EXPECT_EQ(unpack(pixels[0]), kRed);
  // On screen the target shows as a sprite, and the screen's origin is the window's again.
  read_screen();
  EXPECT_EQ(at(101, H - 101), kBlue);
  EXPECT_EQ(at(120, H - 120), kRed);

  // Without clear the second solid joins the first; with clear only it remains.
  SceneBuilder keep;
  target_scene(keep, 0, 16);
  run(keep);
  EXPECT_EQ(texture_of("rt"), rt) << "a target of the same size is reused";
  pixels = read_target(rt, 32, 32);
  EXPECT_EQ(unpack(pixels[31 * 32 + 0]), kBlue);
  EXPECT_EQ(unpack(pixels[31 * 32 + 16]), kBlue);
  SceneBuilder clear;
  target_scene(clear, 1, 16);
  run(clear);
  pixels = read_target(rt, 32, 32);
  EXPECT_EQ(unpack(pixels[31 * 32 + 0]), kRed);
  EXPECT_EQ(unpack(pixels[31 * 32 + 16]), kBlue);
}

// A solid that covers a whole target opaquely replaces it like a clear would;
// anything short of that (a column left out, a colour let through, a blend
// that adds) still draws over what the target held.
TEST_F(SceneExecutorTest, SolidsCoveringAWholeTargetReplaceItOnlyWhenTheyWouldHideIt) {
  make();
  struct Case {
    const char *what;
    float x, y, w, h;
    int32_t a, mode;
    Rgba over_red, over_blue, last_column;
  };
  const Rgba half_green_over_red{127, 128, 0, 255}, half_green_over_blue{0, 128, 127, 255};
  const Case cases[] = {
      {"exactly the target, opaque", 0, 0, 32, 32, 255, 1, kGreen, kGreen, kGreen},
      {"beyond every edge", -5, -7, 50, 60, 255, 1, kGreen, kGreen, kGreen},
      {"one column short", 0, 0, 31, 32, 255, 1, kGreen, kGreen, kRed},
      {"translucent", 0, 0, 32, 32, 128, 1, half_green_over_red, half_green_over_blue, half_green_over_red},
      {"no blending, translucent", 0, 0, 32, 32, 128, 0, Rgba{0, 255, 0, 128}, Rgba{0, 255, 0, 128},
       Rgba{0, 255, 0, 128}},
      {"additive", 0, 0, 32, 32, 255, 2, Rgba{255, 255, 0, 255}, Rgba{0, 255, 255, 255}, Rgba{255, 255, 0, 255}},
  };
  auto near = [](const Rgba &got, const Rgba &want) {
    return std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2 &&
           std::abs(got.a - want.a) <= 2;
  };
  for (const Case &c : cases) {
    // A red target with a blue square in its bottom left corner (its last rows).
    SceneBuilder fill_red;
    fill_red.grid(0, H, -1);
    fill_red.passes(1).pass(255, 0, 0, 255, "rt", 32, 32, 0, 1).solid(0, 0, 4, 4, 0, 0, 255).end_pass();
    run(fill_red);
    SceneBuilder cover;
    cover.grid(0, H, -1);
    cover.passes(1).pass(0, 0, 0, 0, "rt", 32, 32, 0, 0).solid(c.x, c.y, c.w, c.h, 0, 255, 0, c.a, c.mode).end_pass();
    run(cover);
    const std::vector<uint32_t> pixels = read_target(texture_of("rt"), 32, 32);
    auto pixel = [&](int x, int y) { return unpack(pixels[(size_t)y * 32 + x]); };
    EXPECT_PRED2(near, pixel(15, 10), c.over_red) << c.what;
    EXPECT_PRED2(near, pixel(0, 0), c.over_red) << c.what;
    EXPECT_PRED2(near, pixel(1, 30), c.over_blue) << c.what;
    EXPECT_PRED2(near, pixel(31, 31), c.last_column) << c.what;
  }
}

// A target whose pass only covers it with one colour gets no texture until
// something uses it; whatever uses it sees the pixels the fill would have left.
TEST_F(SceneExecutorTest, ATargetOnlyFilledIsMadeOnFirstUseWithTheSamePixels) {
  make();
  auto fill_white = [](SceneBuilder &s) {
    s.grid(0, H, -1);
    s.passes(1).pass(0, 0, 0, 0, "white", 64, 48).solid(0, 0, 64, 48, 255, 255, 255).end_pass();
  };
  SceneBuilder fill;
  fill_white(fill);
  run(fill);
  EXPECT_EQ(texture_of("white"), nullptr) << "nothing used it yet";
  int w = 0, h = 0;
  EXPECT_EQ(measure_sprite(rc, "white", &w, &h), 1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);

  // Drawn from inside a pass into another target: that target stays the one
  // drawn into.
  Sprite sp;
  sp.path = "white";
  sp.x = 2, sp.y = 2, sp.w = 8, sp.h = 8;
  sp.r = 255, sp.g = 0, sp.b = 0;
  SceneBuilder use;
  use.grid(0, H, -1);
  use.passes(2).pass(0, 0, 255, 255, "other", 32, 32).sprite(sp).border(20, 20, 6, 6, 0, 255, 0).end_pass();
  Sprite shown;
  shown.path = "white";
  shown.x = 100, shown.y = 100, shown.w = 64, shown.h = 48;
  use.pass(230, 230, 230, 255, nullptr, W, H).sprite(shown).end_pass();
  run(use);
  ASSERT_NE(texture_of("white"), nullptr);
  const std::vector<uint32_t> white = read_target(texture_of("white"), 64, 48);
  for (uint32_t p : white) ASSERT_EQ(unpack(p), kWhite);
  const std::vector<uint32_t> other = read_target(texture_of("other"), 32, 32);
  auto other_at = [&](int x, int y) { return unpack(other[(size_t)(31 - y) * 32 + x]); };
  EXPECT_EQ(other_at(5, 5), kRed) << "the white target tinted red";
  EXPECT_EQ(other_at(20, 20), kGreen) << "the border after it, in the same target";
  EXPECT_EQ(other_at(15, 15), kBlue);
  read_screen();
  EXPECT_TRUE(all(100, H - 148, 164, H - 100, kWhite));
  EXPECT_EQ(at(99, H - 120), kGrey);
  EXPECT_EQ(at(164, H - 120), kGrey);
}

// A later pass that draws into a target held as one colour draws over that
// colour; a pixel array or an unload under its name leaves no trace of it;
// a pass that does more than cover it, or does not hide what it held, makes
// the texture at once as before.
TEST_F(SceneExecutorTest, ATargetHeldAsOneColourGivesWayToWhatReplacesIt) {
  make();
  auto fill = [](SceneBuilder &s, const char *name) {
    s.passes(1).pass(0, 0, 0, 0, name, 32, 32).solid(0, 0, 32, 32, 255, 255, 255).end_pass();
  };
  SceneBuilder scene;
  scene.grid(0, H, -1);
  fill(scene, "drawn_over");
  scene.passes(1).pass(0, 0, 0, 0, "drawn_over", 32, 32, 0, 0).solid(0, 0, 4, 4, 0, 0, 255).end_pass();
  fill(scene, "pixels");
  scene.pixel_array("pixels", 1, 1, {0x00FF00FF});
  fill(scene, "unloaded");
  scene.u(10).s("unloaded");
  run(scene);
  ASSERT_NE(texture_of("drawn_over"), nullptr);
  const std::vector<uint32_t> drawn_over = read_target(texture_of("drawn_over"), 32, 32);
  EXPECT_EQ(unpack(drawn_over[31 * 32 + 0]), kBlue);
  EXPECT_EQ(unpack(drawn_over[0]), kWhite);
  int w = 0, h = 0;
  measure_sprite(rc, "pixels", &w, &h);
  EXPECT_EQ(w, 1) << "the pixel array's size, not the fill's";
  EXPECT_EQ(texture_of("unloaded"), nullptr);
  measure_sprite(rc, "unloaded", &w, &h);
  EXPECT_EQ(w, 256) << "unloaded: measured as a missing image";

  const struct {
    const char *what;
    float x, w;
    int32_t a, mode;
  } made_at_once[] = {
      {"one column short", 0, 31, 255, 1},
      {"translucent", 0, 32, 128, 1},
      {"additive", 0, 32, 255, 2},
  };
  for (const auto &c : made_at_once) {
    SceneBuilder pass;
    pass.grid(0, H, -1);
    pass.passes(1).pass(0, 0, 0, 0, c.what, 32, 32).solid(c.x, 0, c.w, 32, 0, 255, 0, c.a, c.mode).end_pass();
    run(pass);
    EXPECT_NE(texture_of(c.what), nullptr) << c.what;
  }
  SceneBuilder two;
  two.grid(0, H, -1);
  two.passes(1).pass(0, 0, 0, 0, "two", 32, 32).solid(0, 0, 32, 32, 0, 255, 0).solid(0, 0, 1, 1, 0, 0, 255).end_pass();
  run(two);
  ASSERT_NE(texture_of("two"), nullptr);
  EXPECT_EQ(unpack(read_target(texture_of("two"), 32, 32)[31 * 32]), kBlue);
}

TEST_F(SceneExecutorTest, ASpriteWithNoNumberOrNoReachableTurnIsNotDrawnAndTheSceneGoesOn) {
  make();
  const struct {
    const char *name;
    void (*spoil)(Sprite &);
  } cases[] = {
      {"angle NaN", [](Sprite &sp) { sp.angle = NAN; }},
      {"angle Infinity", [](Sprite &sp) { sp.angle = INFINITY; }},
      {"angle -Infinity", [](Sprite &sp) { sp.angle = -INFINITY; }},
      {"anchor_x NaN", [](Sprite &sp) { sp.anchor_x = NAN; }},
      {"anchor_y Infinity", [](Sprite &sp) { sp.anchor_y = INFINITY; }},
      {"w NaN", [](Sprite &sp) { sp.w = NAN; }},
      {"x Infinity", [](Sprite &sp) { sp.x = INFINITY; }},
      {"flipped about a centre 1e34 away", [](Sprite &sp) { sp.anchor_x = 1e34f; }},
      {"turned about a centre 1e7 away", [](Sprite &sp) { sp.flip_v = 0, sp.angle = 33, sp.anchor_y = 1e7f; }},
      // The software renderer would allocate the turned box: 2 GB.
      {"64 x 32800 turned about (30, 30)", [](Sprite &sp) {
         sp.x = -2, sp.y = -16370, sp.w = 64, sp.h = 32800, sp.angle = 33, sp.flip_v = 0, sp.anchor_x = sp.anchor_y = 0.5f;
       }},
      // 45 * 2^40 degrees: a whole number of turns, but too many for SDL to
      // count as unturned, so it turns the sprite (by whatever the sine of
      // that many radians gives) and the same limits hold.
      // Unturned: the software renderer stretches it through a surface of
      // its whole size.
      {"33554432 x 32, not turned", [](Sprite &sp) { sp.w = 33554432.0f, sp.flip_v = 0; }},
      {"64 x 32800 turned by 45 * 2^40 degrees", [](Sprite &sp) {
         sp.x = -2, sp.y = -16370, sp.w = 64, sp.h = 32800, sp.angle = 45.0f * 1099511627776.0f, sp.flip_v = 0,
         sp.anchor_x = sp.anchor_y = 0.5f;
       }},
  };
  for (const auto &c : cases) {
    SceneBuilder scene;
    scene.grid(0, H, -1);
    Sprite sp;
    sp.x = 10, sp.y = 10, sp.w = 48, sp.h = 48;
    sp.flip_v = 1, sp.anchor_x = 0, sp.anchor_y = 1;
    c.spoil(sp);
    screen_pass(scene, [&](SceneBuilder &s) { s.sprite(sp).solid(100, 10, 10, 10, 0, 255, 0); });
    run(scene);
    read_screen();
    EXPECT_EQ(at(30, H - 30), kGrey) << c.name;
    EXPECT_EQ(at(105, H - 15), kGreen) << c.name;
  }
}

// The software renderer works out rectangle edges in int: a solid a billion
// pixels out crashed it. Cut to the reach around the origin, a far solid
// draws nothing and one that spans the screen from far away still fills it.
TEST_F(SceneExecutorTest, SolidsFarOutAreCutAndStillCoverWhatTheySpan) {
  make();
  SceneBuilder far;
  far.grid(0, 0, 1);  // y down, so the far solid's bottom edge passes the int range
  screen_pass(far, [](SceneBuilder &s) {
    s.solid(0, 1.47639885e9f, 40, 6.710848e8f, 255, 0, 0).solid(100, 10, 10, 10, 0, 255, 0);
    s.border(-2e9f, -2e9f, 4e9f, 1e9f, 0, 0, 255);
  });
  run(far);
  read_screen();
  EXPECT_TRUE(all(0, 0, 60, H / 2, kGrey));
  EXPECT_EQ(at(105, 15), kGreen);

  SceneBuilder spanning;
  spanning.grid(0, H, -1);
  screen_pass(spanning, [](SceneBuilder &s) { s.solid(-1e9f, -1e9f, 2e9f, 2e9f, 0, 0, 255); });
  run(spanning);
  read_screen();
  EXPECT_TRUE(all(0, 0, W, H, kBlue));
}

// A texture coordinate that is no number crashed the software renderer's
// triangle setup; such a triangle, and one reaching a billion pixels out, is
// not drawn, and the scene goes on.
TEST_F(SceneExecutorTest, ATriangleWithNoNumberOrOutOfReachIsNotDrawn) {
  make();
  dir.write("tile.tga", tga(4, 4, std::vector<uint32_t>(16, 0xFF0000FF)));
  const float corners[6] = {0, 0, 60, 0, 30, 60};
  const float far_corners[6] = {0, 0, 60, 0, 30, 2e9f};
  const float nan_source[6] = {0, 0, 4, NAN, 2, 4};
  const float source[6] = {0, 0, 4, 0, 2, 4};
  for (int spoiled = 0; spoiled < 2; spoiled++) {
    SceneBuilder scene;
    scene.grid(0, H, -1);
    screen_pass(scene, [&](SceneBuilder &s) {
      s.triangle(spoiled ? corners : far_corners, 255, 255, 255, 255, "tile.tga", spoiled ? nan_source : source);
      s.solid(100, 10, 10, 10, 0, 255, 0);
    });
    run(scene);
    read_screen();
    EXPECT_EQ(at(30, H - 10), kGrey) << spoiled;
    EXPECT_EQ(at(105, H - 15), kGreen) << spoiled;
  }
}

// A label size near the int range once overflowed working out its pixel
// size (the sanitizer build shows it); it is simply too large to draw.
TEST_F(SceneExecutorTest, ALabelOfAnEnormousSizeIsNotDrawnAndTheSceneGoesOn) {
  make();
  for (float size_enum : {1e10f, 1073741812.0f, -1e10f}) {
    SceneBuilder scene;
    scene.grid(0, H, -1);
    Label label;
    label.x = 10, label.y = 100, label.text = "W", label.size_enum = size_enum, label.alignment = 1;
    screen_pass(scene, [&](SceneBuilder &s) { s.label(label).solid(100, 10, 10, 10, 0, 255, 0); });
    run(scene);
    read_screen();
    EXPECT_TRUE(all(0, 0, 60, H / 2, kGrey)) << size_enum;
    EXPECT_EQ(at(105, H - 15), kGreen) << size_enum;
  }
}

// The software renderer reports no largest texture and would allocate
// gigabytes for a target of the size a scene names; such a pass is passed
// over like one whose target cannot be made, and the scene goes on.
TEST_F(SceneExecutorTest, ARenderTargetBeyondTheLargestSideIsNotMade) {
  make();
  const struct {
    int32_t w, h;
    bool made;
  } cases[] = {{16384, 1, true}, {16385, 1, false}, {1, 16385, false}, {INT32_MAX, INT32_MAX, false}, {0, 8, false}};
  for (const auto &c : cases) {
    SceneBuilder scene;
    scene.grid(0, H, -1);
    scene.passes(2).pass(255, 0, 0, 255, "rt", c.w, c.h).solid(0, 0, 1, 1, 0, 0, 255).end_pass();
    scene.pass(230, 230, 230, 255, nullptr, W, H).solid(0, 0, 10, 10, 0, 255, 0).end_pass();
    run(scene);
    SDL_Texture *rt = texture_of("rt");
    EXPECT_EQ(rt != nullptr, c.made) << c.w << " x " << c.h;
    read_screen();
    EXPECT_EQ(at(5, H - 5), kGreen) << c.w << " x " << c.h;
  }
}

TEST_F(SceneExecutorTest, TheGameOriginHoldsOnScreenAfterRenderTargetPasses) {
  make();
  // A centred origin with y up, as a game that moved its origin to the middle.
  SceneBuilder scene;
  scene.grid(W / 2, H / 2, -1);
  scene.passes(2).pass(0, 0, 0, 0, "rt", 16, 16).end_pass();
  scene.pass(230, 230, 230, 255, nullptr, W, H).solid(0, 0, 10, 10, 255, 0, 0).end_pass();
  run(scene);
  read_screen();
  EXPECT_TRUE(all(W / 2, H / 2 - 10, W / 2 + 10, H / 2, kRed));
  EXPECT_EQ(rc->target_origin_y, H / 2);

  // And in the next scene, which has no grid command.
  SceneBuilder next;
  screen_pass(next, [](SceneBuilder &s) { s.solid(0, 0, 10, 10, 0, 0, 255); });
  run(next);
  read_screen();
  EXPECT_TRUE(all(W / 2, H / 2 - 10, W / 2 + 10, H / 2, kBlue));
}

TEST_F(SceneExecutorTest, ScreenshotsReadTheCanvasKeyTheirColourAndWriteAPng) {
  make();
  SceneBuilder scene;
  scene.grid(W / 2, H / 2, -1);  // the canvas must see the game's own origin too
  scene.passes(1, 1).pass(0, 255, 0, 255, nullptr, W, H).solid(-10, -10, 20, 20, 255, 0, 0).end_pass();
  scene.screenshot("shots/one.png", -20, -20, 40, 30, 0, 0, 255, 0, 0);
  scene.screenshot("shots/nearly.png", -20, -20, 40, 30, 10, 250, 5, 5, 17);
  run(scene);
  ASSERT_NE(rc->canvas, nullptr);

  // The pass is drawn twice: into the canvas and onto the screen.
  read_screen();
  EXPECT_EQ(at(W / 2, H / 2), kRed);
  EXPECT_EQ(at(5, 5), kGreen);

  int w = 0, h = 0;
  uint8_t *png = load_image("shots/one.png", &w, &h);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  auto pixel = [&](uint8_t *p, int x, int y) {
    const uint8_t *q = p + ((size_t)y * w + x) * 4;
    return Rgba{q[0], q[1], q[2], q[3]};
  };
  // Rows from the top: the rectangle spans game y 10 (top) down to -20; the red square is y -10..10.
  EXPECT_EQ(pixel(png, 0, 0), (Rgba{0, 255, 0, 0}));     // green keyed to alpha 0
  EXPECT_EQ(pixel(png, 20, 5), (Rgba{255, 0, 0, 255}));  // red kept
  EXPECT_EQ(pixel(png, 39, 29), (Rgba{0, 255, 0, 0}));
  free_image(png);

  png = load_image("shots/nearly.png", &w, &h);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(pixel(png, 20, 5), (Rgba{255, 0, 0, 17}));  // within 10 of (250, 5, 5)
  EXPECT_EQ(pixel(png, 0, 0), (Rgba{0, 255, 0, 255}));
  free_image(png);
}

TEST_F(SceneExecutorTest, ScreenshotsOutsideTheCanvasAreZeroFilledAndAbsurdSizesAreRefused) {
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  scene.passes(1, 1).pass(0, 0, 255, 255, nullptr, W, H).end_pass();
  // A picture of the same size first: its pixels are kept for the next one,
  // whose part outside the canvas must not show them.
  scene.screenshot("inside.png", 0, 0, 4, 2, 0, 1, 2, 3, 255);
  scene.screenshot("edge.png", W - 2, 0, 4, 2, 0, 1, 2, 3, 255);
  scene.screenshot("huge.png", 0, 0, 1e9f, 1e9f, 0, 0, 0, 0, 255);
  scene.screenshot("nan.png", 0, 0, NAN, 10, 0, 0, 0, 0, 255);
  scene.screenshot("../escape.png", 0, 0, 4, 4, 0, 0, 0, 0, 255);
  run(scene);
  int w = 0, h = 0;
  uint8_t *png = load_image("edge.png", &w, &h);
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(w, 4);
  EXPECT_EQ(png[0 * 4 + 2], 255);  // inside: blue
  EXPECT_EQ(png[3 * 4 + 2], 0);    // past the right edge: zeroed
  EXPECT_EQ(png[3 * 4 + 3], 0);
  free_image(png);
  EXPECT_FALSE(dir.exists("huge.png"));
  EXPECT_FALSE(dir.exists("nan.png"));
  EXPECT_FALSE(std::ifstream(dir.path() + "/../escape.png").good());
}

TEST_F(SceneExecutorTest, SkipModeDrawsOnlyWhatOutlivesTheFrameAndStillRunsOneShots) {
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  scene.pixel_array("pa", 1, 1, {0xFFFFFFFF});
  scene.passes(3);
  scene.pass(255, 0, 0, 255, "kept", 8, 8, 0).end_pass();
  scene.pass(255, 0, 0, 255, "transient", 8, 8, 1).end_pass();
  scene.pass(0, 0, 255, 255, nullptr, W, H).solid(0, 0, 10, 10, 255, 0, 0).end_pass();
  // The screen shows something else before, to see that it is left alone.
  SceneBuilder before;
  before.grid(0, H, -1);
  screen_pass(before, [](SceneBuilder &) {});
  run(before);

  run(scene, 1, 0);
  EXPECT_NE(texture_of("pa"), nullptr) << "one-shot commands run in skip mode";
  EXPECT_EQ(unpack(read_target(texture_of("kept"), 8, 8)[0]), kRed);
  EXPECT_NE(unpack(read_target(texture_of("transient"), 8, 8)[0]), kRed);
  read_screen();
  EXPECT_EQ(at(5, H - 5), kGrey);
  EXPECT_EQ(rc->clear_r, 230) << "a skipped screen pass sets no clear colour";
}

TEST_F(SceneExecutorTest, ARerunRepeatsTheDrawingButNotTheOneShotCommands) {
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  scene.pixel_array("pa", 1, 1, {0xFF0000FF});
  scene.u(10).s("pa2");  // unload
  scene.passes(1, 1).pass(0, 0, 255, 255, nullptr, W, H).solid(0, 0, 10, 10, 255, 0, 0).end_pass();
  scene.screenshot("shot.png", 0, 0, 4, 4, 0, 0, 0, 0, 255);
  run(scene);
  ASSERT_TRUE(dir.exists("shot.png"));
  ASSERT_NE(texture_of("pa"), nullptr);

  std::remove(dir.file("shot.png").c_str());
  texture_map_entry *entry = texture_map_find(rc->textures, "pa");
  SDL_DestroyTexture(entry->texture);
  entry->texture = nullptr;
  SDL_SetRenderTarget(rc->renderer, nullptr);
  SDL_SetRenderDrawColor(rc->renderer, 0, 0, 0, 255);
  SDL_RenderClear(rc->renderer);

  run(scene, 0, 1);
  EXPECT_FALSE(dir.exists("shot.png"));
  EXPECT_EQ(texture_of("pa"), nullptr);
  read_screen();
  EXPECT_EQ(at(5, H - 5), kRed);
  EXPECT_EQ(at(50, 50), kBlue);
}

TEST_F(SceneExecutorTest, PixelArraysNeedTheirExactLengthAndReuseATextureOfTheSameSize) {
  make();
  SceneBuilder first;
  first.pixel_array("pa", 2, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF});
  first.pixel_array("short", 2, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF});
  first.pixel_array("", 1, 1, {0xFF0000FF});
  first.pixel_array("zero", 0, 5, {});
  run(first);
  SDL_Texture *pa = texture_of("pa");
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(texture_of("short"), nullptr);
  EXPECT_EQ(texture_of("zero"), nullptr);

  SceneBuilder same;
  same.pixel_array("pa", 2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  run(same);
  EXPECT_EQ(texture_of("pa"), pa);

  SceneBuilder bigger;
  bigger.pixel_array("pa", 3, 1, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  run(bigger);
  int w = 0, h = 0;
  ASSERT_NE(texture_of("pa"), nullptr);
  SDL_QueryTexture(texture_of("pa"), nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);

  // A pixel array drawn as a sprite shows its pixels: R, G, B, A bytes in memory.
  SceneBuilder drawn;
  drawn.pixel_array("quad", 2, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF});
  drawn.grid(0, 0, 1);
  Sprite sp;
  sp.path = "quad";
  sp.w = 20, sp.h = 20;
  screen_pass(drawn, [&](SceneBuilder &s) { s.sprite(sp); });
  run(drawn);
  read_screen();
  // 0xFF0000FF read as bytes in memory is FF 00 00 FF on a little-endian machine: red.
  const uint32_t first_pixel = 0xFF0000FF;
  const uint8_t *bytes = (const uint8_t *)&first_pixel;
  EXPECT_EQ(at(2, 2), (Rgba{bytes[0], bytes[1], bytes[2], 255}));
}

TEST_F(SceneExecutorTest, UnloadingASpriteDestroysItsTextureSoTheImageLoadsAgain) {
  dir.write("img.tga", tga(1, 1, {0xFF0000FF}));
  make();
  Sprite sp;
  sp.path = "img.tga";
  sp.w = 10, sp.h = 10;
  SceneBuilder draw;
  draw.grid(0, 0, 1);
  screen_pass(draw, [&](SceneBuilder &s) { s.sprite(sp); });
  run(draw);
  ASSERT_NE(texture_of("img.tga"), nullptr);

  dir.write("img.tga", tga(1, 1, {0x0000FFFF}));
  SceneBuilder unload;
  unload.u(10).s("img.tga").u(10).s("").u(10).s(nullptr);
  run(unload);
  EXPECT_EQ(texture_of("img.tga"), nullptr);
  EXPECT_NE(texture_map_find(rc->textures, "img.tga"), nullptr) << "the entry stays";
  run(draw);
  read_screen();
  EXPECT_EQ(at(5, 5), kBlue);
}

// Every payload is read, so stray commands never shift what follows.
TEST_F(SceneExecutorTest, CommandsOutOfPlaceArePassedOverWhole) {
  make();
  SceneBuilder scene;
  scene.grid(0, H, -1);
  // Drawing commands before the passes: nothing to draw into, but the scene goes on.
  scene.solid(0, 0, 50, 50, 255, 0, 0).line(0, 0, 1, 1, 0, 0, 0).u(9);
  Label l;
  l.text = "\x04\x04\x04\x04";  // would read as line commands if misaligned
  scene.label(l);
  scene.passes(1).pass(230, 230, 230, 255, nullptr, W, H);
  // One-shot and grid commands inside a pass, with payloads that look like commands.
  scene.screenshot("abcd", 1, 1, 1, 1, 1, 1, 1, 1, 1);
  scene.u(16).s("arrow").u(13).s("pa").u(1).u(1);
  threadstream_pack_buffer(scene.stream(), "\x01\x00\x00\x00", 4);
  scene.grid(5, 5, 1).u(0);
  scene.solid(0, 0, 10, 10, 0, 0, 255).end_pass();
  scene.solid(20, 20, 10, 10, 255, 0, 0);  // after the passes: not drawn either
  run(scene);
  read_screen();
  EXPECT_TRUE(all(0, H - 10, 10, H, kBlue));
  EXPECT_EQ(at(25, H - 25), kGrey);
  EXPECT_EQ(at(60, H - 60), kGrey);
  EXPECT_EQ(texture_of("pa"), nullptr) << "a pixel array inside a pass is dropped";
  EXPECT_FALSE(dir.exists("abcd"));
  EXPECT_EQ(rc->grid_origin_x, 0) << "a grid command inside a pass changes nothing";
}

TEST_F(SceneExecutorTest, UnknownIdsAndTruncatedScenesEndTheScene) {
  make();
  SceneBuilder unknown;
  unknown.grid(0, H, -1).u(99);
  screen_pass(unknown, [](SceneBuilder &s) { s.solid(0, 0, 10, 10, 255, 0, 0); });
  rc->screen_not_drawn = 1;
  run(unknown);
  EXPECT_EQ(rc->screen_not_drawn, 1);

  SceneBuilder inside;
  inside.grid(0, H, -1).passes(1).pass(230, 230, 230, 255, nullptr, W, H).u(42);
  inside.solid(0, 0, 10, 10, 255, 0, 0).end_pass();
  run(inside);
  read_screen();
  EXPECT_EQ(at(5, H - 5), kGrey);

  // Cut in the middle of a sprite's payload: the scene stops there, the
  // renderer is back on the screen and nothing outside the stream is read.
  SceneBuilder cut;
  cut.grid(0, H, -1).passes(2).pass(255, 0, 0, 255, "rt", 8, 8).end_pass();
  cut.pass(0, 0, 255, 255, nullptr, W, H);
  Sprite sp;
  sp.w = 10, sp.h = 10;
  cut.sprite(sp);
  cut.stream()->used -= 12;
  run(cut);
  EXPECT_EQ(SDL_GetRenderTarget(rc->renderer), nullptr);
  EXPECT_TRUE(cut.stream()->failed);
  read_screen();
  EXPECT_EQ(at(50, 50), kBlue);
}

// Counts the allocations made through SDL's allocator (the host's and SDL's own).
struct AllocationCounter {
  static SDL_malloc_func real_malloc;
  static SDL_calloc_func real_calloc;
  static SDL_realloc_func real_realloc;
  static SDL_free_func real_free;
  static SDL_atomic_t count;
  static void *counted_malloc(size_t n) { return SDL_AtomicAdd(&count, 1), real_malloc(n); }
  static void *counted_calloc(size_t n, size_t size) { return SDL_AtomicAdd(&count, 1), real_calloc(n, size); }
  static void *counted_realloc(void *p, size_t n) { return SDL_AtomicAdd(&count, 1), real_realloc(p, n); }
  AllocationCounter() {
    SDL_GetMemoryFunctions(&real_malloc, &real_calloc, &real_realloc, &real_free);
    SDL_SetMemoryFunctions(counted_malloc, counted_calloc, counted_realloc, real_free);
  }
  ~AllocationCounter() { SDL_SetMemoryFunctions(real_malloc, real_calloc, real_realloc, real_free); }
};
SDL_malloc_func AllocationCounter::real_malloc;
SDL_calloc_func AllocationCounter::real_calloc;
SDL_realloc_func AllocationCounter::real_realloc;
SDL_free_func AllocationCounter::real_free;
SDL_atomic_t AllocationCounter::count;

// SDL's software renderer allocates inside some of its own draw calls
// (flips, lines, geometry), so the count is taken on sprites and labels,
// which it draws without.
TEST_F(SceneExecutorTest, DrawingSpritesAndLabelsAgainAllocatesNothing) {
  dir.write("bands.tga", tga(64, 64, banded_image()));
  make();
  auto build = [](SceneBuilder &scene, int count) {  // count sprites and labels
    scene.grid(0, H, -1);
    scene.passes(2).pass(0, 0, 0, 0, "rt", 16, 16).solid(0, 0, 4, 4, 255, 0, 0).end_pass();
    scene.pass(230, 230, 230, 255, nullptr, W, H);
    for (int i = 0; i < count; i++) {
      Sprite sp;
      sp.path = i % 2 ? "bands.tga" : "rt";
      sp.x = (float)i, sp.y = (float)i, sp.w = 16, sp.h = 16, sp.r = 100 + i;
      Label l;
      l.x = (float)i, l.y = 150, l.text = "Score: 123 \xe2\x82\xac", l.alignment = i % 3, l.valign = i % 3;
      scene.sprite(sp).label(l);
    }
    scene.end_pass();
  };
  SceneBuilder scene;
  build(scene, 50);
  run(scene);  // loads the image, makes the target, rasterizes the glyphs
  run(scene);  // the renderer's own queues reach their size

  AllocationCounter counter;
  SDL_AtomicSet(&AllocationCounter::count, 0);
  run(scene);
  run(scene, 0, 1);
  EXPECT_EQ(SDL_AtomicGet(&AllocationCounter::count), 0);
}

}  // namespace
}  // namespace executor_test
