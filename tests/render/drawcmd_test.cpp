// Draw commands as bytes: the layout of every command pinned word by word,
// the unpackers reading back what the packers wrote, commands passed over
// whole by drawcmd_skip, and the refusals (sizes that would not survive the
// trip, ids a packer does not make, a failed stream).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/drawcmd.h"
#include "tests/render/draw_fixture.h"

using draw_test::scene_words;
using draw_test::Words;

namespace {

// Each test gets its own stream after threadstream_init reports 1. TearDown frees only the stream
// held in `ts`, so a test that swaps in a new stream frees the old one first. The stream has no
// scene header, so the first command starts at offset 0.
class DrawCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(threadstream_init(), 1);
    ts = threadstream_allocate();
    ASSERT_NE(ts, nullptr);
  }
  void TearDown() override {
    threadstream_free(ts);
    threadstream_quit();
  }
  threadstream *ts = nullptr;
};

// Shorthand for the DrawText the packers take, built from a C string.
DrawText T(const char *s) { return drawcmd_text(s); }

// One row of the layout table: `name` labels failures, `pack` writes a single command into the
// stream it is given and returns the packer's result, and `expected` holds the exact words that
// command must produce.
struct LayoutCase {
  const char *name;
  std::function<int(threadstream *)> pack;
  Words expected;
};

TEST_F(DrawCmd, EveryCommandHasItsLayout) {
  DrawSprite sprite;
  drawcmd_sprite_defaults(&sprite);
  sprite.path = T("a.png");
  sprite.x = 1;
  sprite.y = 2;
  sprite.w = 32;
  sprite.h = 16;
  sprite.angle = 90;
  sprite.r = 10;
  sprite.g = 20;
  sprite.b = 30;
  sprite.a = 40;
  sprite.flip_vertically = 7;  // any nonzero flag travels as 1
  sprite.blendmode = 2;
  // The font is {nullptr, 0}, so the label's second text packs as the none marker (`.none()` in
  // the expected words) instead of as an empty buffer.
  DrawLabel label = {5, 6, T("hi"), {nullptr, 0}, 1.5f, 1, 1, 2, 3, 4, 0, 3};
  DrawTriangle triangle;
  drawcmd_triangle_defaults(&triangle);
  triangle.x3 = 9;
  triangle.path = {nullptr, 0};
  triangle.source_y3 = 4;
  // The last field is the blend mode. Here it is 0, and it comes out as the final word, i(0).
  const DrawRect rect = {1, 2, 3, 4, 5, 6, 7, 8, 0};
  const DrawLine line = {1, 2, 3, 4, -1, 256, 0, 255, 4};
  const DrawScreenshot shot = {T("s.png"), 1, 2, 3, 4, 10, 255, 0, 255, 0};
  const DrawGrid grid = {0, 720, -1};
  const DrawPassHeader header = {230, 230, 230, 255, T("rt"), 100, 50, 1, 9};
  const DrawImageCursor cursor = {{nullptr, 0}, 3, -4};
  const uint32_t pixels[2] = {0xFF0000FFu, 0x01020304u};
  const DrawPixelArray array = {T("pa"), 2, 1, {(const char *)pixels, 8}};

  // Several expectations show flags being normalised: flip_vertically 7, the passes flag 5, the
  // pass header's transient 1 and clear 9, and cursor visibility 2 all pack as u(1). Two
  // expectations show buffer padding. The 8-byte pixel buffer plus its NUL is 9 bytes, padded to
  // 12, which gives a trailing u(0) after the two pixels. The empty url plus its NUL is padded to
  // one zero word.
  const std::vector<LayoutCase> cases = {
      {"solid", [&](threadstream *s) { return drawcmd_pack_rect(s, DRAWCMD_SOLID, &rect); },
       Words().u(1).f(1).f(2).u(0).f(3).f(4).i(5).i(6).i(7).i(8).i(0)},
      {"border", [&](threadstream *s) { return drawcmd_pack_rect(s, DRAWCMD_BORDER, &rect); },
       Words().u(5).f(1).f(2).u(0).f(3).f(4).i(5).i(6).i(7).i(8).i(0)},
      {"sprite", [&](threadstream *s) { return drawcmd_pack_sprite(s, &sprite); },
       Words().u(2).t("a.png").f(1).f(2).u(0).f(32).f(16).u(0).u(0).f(90).i(10).i(20).i(30).i(40).f(0).f(0).f(-1)
           .f(-1).f(0).f(0).f(-1).f(-1).u(0).u(1).f(0.5f).f(0.5f).i(2)},
      {"label", [&](threadstream *s) { return drawcmd_pack_label(s, &label); },
       Words().u(3).f(5).f(6).u(0).t("hi").none().f(1.5f).i(1).i(1).i(2).i(3).i(4).i(0).i(3)},
      {"line", [&](threadstream *s) { return drawcmd_pack_line(s, &line); },
       Words().u(4).f(1).f(2).u(0).f(3).f(4).i(-1).i(256).i(0).i(255).i(4)},
      {"triangle", [&](threadstream *s) { return drawcmd_pack_triangle(s, &triangle); },
       Words().u(17).f(0).f(0).u(0).f(0).f(0).u(0).f(9).f(0).u(0).i(255).i(255).i(255).i(255).none().f(0).f(0)
           .f(0).f(0).f(0).f(4).i(1)},
      {"screenshot", [&](threadstream *s) { return drawcmd_pack_screenshot(s, &shot); },
       Words().u(6).t("s.png").f(1).f(2).f(3).f(4).i(10).i(255).i(0).i(255).i(0)},
      {"grid", [&](threadstream *s) { return drawcmd_pack_grid(s, &grid); }, Words().u(7).f(0).f(720).i(-1)},
      {"passes", [&](threadstream *s) { return drawcmd_pack_passes(s, 3, 5); }, Words().u(8).u(3).u(1)},
      {"pass header", [&](threadstream *s) { return drawcmd_pack_pass_header(s, &header); },
       Words().i(230).i(230).i(230).i(255).t("rt").i(100).i(50).u(1).u(1)},
      {"end of pass", [&](threadstream *s) { return drawcmd_pack_end_of_pass(s); }, Words().u(9)},
      {"unload sprite",
       [&](threadstream *s) { return drawcmd_pack_text_command(s, DRAWCMD_UNLOAD_SPRITE, T("four")); },
       Words().u(10).t("four")},
      {"cursor visibility", [&](threadstream *s) { return drawcmd_pack_flag_command(s, DRAWCMD_CURSOR_VISIBILITY, 2); },
       Words().u(11).u(1)},
      {"fullscreen", [&](threadstream *s) { return drawcmd_pack_flag_command(s, DRAWCMD_FULLSCREEN, 0); },
       Words().u(12).u(0)},
      {"pixel array", [&](threadstream *s) { return drawcmd_pack_pixel_array(s, &array); },
       Words().u(13).t("pa").u(2).u(1).u(8).u(0xFF0000FFu).u(0x01020304u).u(0)},
      {"open url", [&](threadstream *s) { return drawcmd_pack_text_command(s, DRAWCMD_OPEN_URL, T("")); },
       Words().u(14).t("")},
      {"image cursor", [&](threadstream *s) { return drawcmd_pack_image_cursor(s, &cursor); },
       Words().u(15).none().i(3).i(-4)},
      {"system cursor", [&](threadstream *s) { return drawcmd_pack_text_command(s, DRAWCMD_SYSTEM_CURSOR, T("hand")); },
       Words().u(16).t("hand")},
  };
  // A fresh stream per case makes each command's words start at offset 0, so they can be compared
  // whole. Reassigning `ts` leaves TearDown to free only the last one.
  for (const LayoutCase &c : cases) {
    threadstream_free(ts);
    ts = threadstream_allocate();
    EXPECT_EQ(c.pack(ts), 1) << c.name;
    EXPECT_EQ(scene_words(ts), c.expected.get()) << c.name;
    EXPECT_EQ(ts->used % 4, 0u) << c.name;
  }
}

// Only a few fields are set; the rest come from the defaults. For example, tile_h -1,
// angle_anchor_y 0.5 and the triangle's "pixel" path are checked to survive the trip. The pass
// header has no id word, so it is unpacked directly between the triangle and the pixel array.
// `end` records where the last command stops, so both readings can be checked to consume exactly
// everything.
TEST_F(DrawCmd, UnpackersReadBackWhatWasPackedAndSkipPassesOverEachCommandWhole) {
  DrawSprite sprite;
  drawcmd_sprite_defaults(&sprite);
  sprite.path = T("ship");
  sprite.x = -3.5f;
  sprite.tile_w = 16;
  sprite.flip_horizontally = 1;
  const DrawLabel label = {1, 2, T("héllo"), T("font.ttf"), -2, 2, 9, 8, 7, 6, 1, 4};
  DrawTriangle triangle;
  drawcmd_triangle_defaults(&triangle);
  triangle.source_x2 = 40;
  const DrawPassHeader header = {1, 2, 3, 4, {nullptr, 0}, 1280, 720, 0, 1};
  const uint32_t pixel = 0xAABBCCDDu;
  const DrawPixelArray array = {T("p"), 1, 1, {(const char *)&pixel, 4}};

  ASSERT_TRUE(drawcmd_pack_sprite(ts, &sprite));
  ASSERT_TRUE(drawcmd_pack_label(ts, &label));
  ASSERT_TRUE(drawcmd_pack_triangle(ts, &triangle));
  ASSERT_TRUE(drawcmd_pack_pass_header(ts, &header));
  ASSERT_TRUE(drawcmd_pack_pixel_array(ts, &array));
  const uint64_t end = ts->used;

  EXPECT_EQ(threadstream_unpack_int(ts), (uint32_t)DRAWCMD_SPRITE);
  DrawSprite s;
  ASSERT_TRUE(drawcmd_unpack_sprite(ts, &s));
  EXPECT_EQ(std::string(s.path.bytes, s.path.length), "ship");
  EXPECT_EQ(s.x, -3.5f);
  EXPECT_EQ(s.tile_w, 16.0f);
  EXPECT_EQ(s.tile_h, -1.0f);
  EXPECT_EQ(s.flip_horizontally, 1u);
  EXPECT_EQ(s.angle_anchor_y, 0.5f);
  EXPECT_EQ(threadstream_unpack_int(ts), (uint32_t)DRAWCMD_LABEL);
  DrawLabel l;
  ASSERT_TRUE(drawcmd_unpack_label(ts, &l));
  EXPECT_EQ(std::string(l.text.bytes, l.text.length), "héllo");
  // Reading the font as a C string works because the packer writes a NUL after the text's bytes.
  EXPECT_EQ(std::string(l.font.bytes), "font.ttf");
  EXPECT_EQ(l.size_enum, -2.0f);
  EXPECT_EQ(l.a, 6);
  EXPECT_EQ(l.vertical_alignment, 1);
  EXPECT_EQ(l.blendmode, 4);
  EXPECT_EQ(threadstream_unpack_int(ts), (uint32_t)DRAWCMD_TRIANGLE);
  DrawTriangle t;
  ASSERT_TRUE(drawcmd_unpack_triangle(ts, &t));
  EXPECT_EQ(std::string(t.path.bytes), "pixel");
  EXPECT_EQ(t.source_x2, 40.0f);
  DrawPassHeader h;
  ASSERT_TRUE(drawcmd_unpack_pass_header(ts, &h));
  // A target packed as absent reads back with null bytes, which is how the screen is told apart
  // from a named target.
  EXPECT_EQ(h.target.bytes, nullptr);
  EXPECT_EQ(h.height, 720);
  EXPECT_EQ(threadstream_unpack_int(ts), (uint32_t)DRAWCMD_PIXEL_ARRAY);
  DrawPixelArray a;
  ASSERT_TRUE(drawcmd_unpack_pixel_array(ts, &a));
  ASSERT_EQ(a.pixels.length, 4u);
  uint32_t read_pixel;
  memcpy(&read_pixel, a.pixels.bytes, 4);
  EXPECT_EQ(read_pixel, pixel);
  EXPECT_EQ(ts->read_pos, end);

  // The same stream read by skipping: every command passed over, nothing left.
  ts->read_pos = 0;
  // The id word is consumed before drawcmd_skip, so the skip passes over the payload alone. The
  // pass header has no id, so it cannot be skipped by id and is unpacked instead.
  for (uint32_t id : {DRAWCMD_SPRITE, DRAWCMD_LABEL, DRAWCMD_TRIANGLE}) {
    ASSERT_EQ(threadstream_unpack_int(ts), id);
    EXPECT_EQ(drawcmd_skip(ts, id), 1) << id;
  }
  ASSERT_TRUE(drawcmd_unpack_pass_header(ts, &h));
  ASSERT_EQ(threadstream_unpack_int(ts), (uint32_t)DRAWCMD_PIXEL_ARRAY);
  EXPECT_EQ(drawcmd_skip(ts, DRAWCMD_PIXEL_ARRAY), 1);
  EXPECT_EQ(ts->read_pos, end);
  EXPECT_FALSE(ts->failed);
}

// The packing order below must match id order, 0 through DRAWCMD_COUNT - 1, because the loop
// asserts each id in turn. Packing passes(0, 0) means no pass header follows it, so the skip loop
// never meets a header without an id.
TEST_F(DrawCmd, SkipKnowsEveryIdAndStopsAtUnknownOnesAndShortStreams) {
  const DrawRect rect = {};
  const DrawLine line = {};
  const DrawScreenshot shot = {T("x"), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const DrawGrid grid = {};
  const DrawImageCursor cursor = {T("c"), 0, 0};
  DrawSprite sprite;
  drawcmd_sprite_defaults(&sprite);
  DrawLabel label = {};
  label.text = T("t");
  DrawTriangle triangle;
  drawcmd_triangle_defaults(&triangle);
  const DrawPixelArray array = {T("p"), 0, 0, {"", 0}};
  // One of each, in id order; 0 and 9 have no payload.
  ASSERT_TRUE(threadstream_pack_int(ts, DRAWCMD_NOOP));
  ASSERT_TRUE(drawcmd_pack_rect(ts, DRAWCMD_SOLID, &rect));
  ASSERT_TRUE(drawcmd_pack_sprite(ts, &sprite));
  ASSERT_TRUE(drawcmd_pack_label(ts, &label));
  ASSERT_TRUE(drawcmd_pack_line(ts, &line));
  ASSERT_TRUE(drawcmd_pack_rect(ts, DRAWCMD_BORDER, &rect));
  ASSERT_TRUE(drawcmd_pack_screenshot(ts, &shot));
  ASSERT_TRUE(drawcmd_pack_grid(ts, &grid));
  ASSERT_TRUE(drawcmd_pack_passes(ts, 0, 0));
  ASSERT_TRUE(drawcmd_pack_end_of_pass(ts));
  ASSERT_TRUE(drawcmd_pack_text_command(ts, DRAWCMD_UNLOAD_SPRITE, T("u")));
  ASSERT_TRUE(drawcmd_pack_flag_command(ts, DRAWCMD_CURSOR_VISIBILITY, 1));
  ASSERT_TRUE(drawcmd_pack_flag_command(ts, DRAWCMD_FULLSCREEN, 1));
  ASSERT_TRUE(drawcmd_pack_pixel_array(ts, &array));
  ASSERT_TRUE(drawcmd_pack_text_command(ts, DRAWCMD_OPEN_URL, T("http://a")));
  ASSERT_TRUE(drawcmd_pack_image_cursor(ts, &cursor));
  ASSERT_TRUE(drawcmd_pack_text_command(ts, DRAWCMD_SYSTEM_CURSOR, T("arrow")));
  ASSERT_TRUE(drawcmd_pack_triangle(ts, &triangle));
  for (uint32_t id = 0; id < DRAWCMD_COUNT; id++) {
    ASSERT_EQ(threadstream_unpack_int(ts), id);
    EXPECT_EQ(drawcmd_skip(ts, id), 1) << id;
  }
  EXPECT_TRUE(threadstream_eos(ts));
  EXPECT_FALSE(ts->failed);

  // Ids from 18 on are not commands, and skip reports them with 0.
  for (uint32_t unknown : {18u, 99u, 0xFFFFFFFFu}) EXPECT_EQ(drawcmd_skip(ts, unknown), 0) << unknown;

  // A sprite cut short: the skip reports it and the stream is marked failed.
  threadstream_free(ts);
  ts = threadstream_allocate();
  ASSERT_TRUE(drawcmd_pack_sprite(ts, &sprite));
  // Dropping the last two words (8 bytes) leaves the sprite's payload shorter than its layout. The
  // skip must notice this rather than run past `used`.
  ts->used -= 8;
  threadstream_unpack_int(ts);
  EXPECT_EQ(drawcmd_skip(ts, DRAWCMD_SPRITE), 0);
  EXPECT_TRUE(ts->failed);
}

// These refusals of a wrong id or a mismatched pixel length return 0 and leave `used` at 0. They
// also leave `failed` unset, unlike the refusals further down. The short array is 2 x 2 x 4 = 16
// bytes expected but 12 given.
TEST_F(DrawCmd, RefusalsWriteNothing) {
  const DrawRect rect = {};
  EXPECT_EQ(drawcmd_pack_rect(ts, DRAWCMD_LINE, &rect), 0);
  EXPECT_EQ(drawcmd_pack_text_command(ts, DRAWCMD_SOLID, T("x")), 0);
  EXPECT_EQ(drawcmd_pack_flag_command(ts, DRAWCMD_OPEN_URL, 1), 0);
  // Pixels whose length is not width x height x 4.
  const uint32_t pixels[3] = {1, 2, 3};
  const DrawPixelArray short_array = {T("p"), 2, 2, {(const char *)pixels, 12}};
  EXPECT_EQ(drawcmd_pack_pixel_array(ts, &short_array), 0);
  EXPECT_EQ(ts->used, 0u);
  EXPECT_FALSE(ts->failed);

  // 65536 x 65536 x 4 wraps to 0 in 32 bits; it must be refused, not packed as empty.
  EXPECT_EQ(drawcmd_pack_pixel_array_room(ts, T("huge"), 65536, 65536), nullptr);
  EXPECT_EQ(ts->used, 0u);
  EXPECT_TRUE(ts->failed);

  // A text whose length is the none marker would read back as absent.
  threadstream_free(ts);
  ts = threadstream_allocate();
  DrawSprite sprite;
  drawcmd_sprite_defaults(&sprite);
  // A length equal to THREADSTREAM_NONE cannot be packed, since the reader would take it as the
  // none marker.
  sprite.path.length = THREADSTREAM_NONE;
  EXPECT_EQ(drawcmd_pack_sprite(ts, &sprite), 0);
  EXPECT_EQ(ts->used, 0u);
  EXPECT_TRUE(ts->failed);
  // Once failed, every packer is a no-op.
  EXPECT_EQ(drawcmd_pack_end_of_pass(ts), 0);
  EXPECT_EQ(drawcmd_pack_rect(ts, DRAWCMD_SOLID, &rect), 0);
  EXPECT_EQ(ts->used, 0u);
  EXPECT_EQ(drawcmd_pack_rect(nullptr, DRAWCMD_SOLID, &rect), 0);
}

// Each sprite here is 39 words: the id, 12 for the 46-byte path plus its NUL, and 26 of fields.
// That is 156 bytes, so 500 of them come to about 78000 bytes, far past the initial capacity.
// Reading every x back in order shows no command was torn when the buffer grew. Blend mode 1 is
// the default.
TEST_F(DrawCmd, CommandsStayWholeAcrossGrowth) {
  DrawSprite sprite;
  drawcmd_sprite_defaults(&sprite);
  sprite.path = T("sprites/a-longer-path-to-cross-buffer-ends.png");
  const int count = 500;  // tens of kilobytes: several doublings from 1024
  for (int i = 0; i < count; i++) {
    sprite.x = (float)i;
    ASSERT_TRUE(drawcmd_pack_sprite(ts, &sprite)) << i;
  }
  EXPECT_GT(ts->capacity, (uint64_t)THREADSTREAM_INITIAL_CAPACITY);
  for (int i = 0; i < count; i++) {
    ASSERT_EQ(threadstream_unpack_int(ts), (uint32_t)DRAWCMD_SPRITE);
    DrawSprite s;
    ASSERT_TRUE(drawcmd_unpack_sprite(ts, &s));
    ASSERT_EQ(s.x, (float)i);
    ASSERT_EQ(s.blendmode, 1);
  }
  EXPECT_TRUE(threadstream_eos(ts));
}

// The room returned points into the stream at the word-aligned start of the pixel bytes. Writes
// made after the call therefore appear in the packed words, which are the id, the name, 2, 2, the
// length 16, the four values, and a zero word for the NUL padding.
TEST_F(DrawCmd, PixelArrayRoomIsFilledInPlace) {
  uint8_t *slots = drawcmd_pack_pixel_array_room(ts, T("pa"), 2, 2);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ((uintptr_t)slots % 4, 0u);
  for (uint32_t i = 0; i < 4; i++) memcpy(slots + i * 4, &i, 4);
  EXPECT_EQ(scene_words(ts), Words().u(13).t("pa").u(2).u(2).u(16).u(0).u(1).u(2).u(3).u(0).get());
}

}  // namespace
