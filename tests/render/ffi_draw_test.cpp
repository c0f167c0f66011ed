// FFI::Draw from Ruby: each method's command word by word (argument order,
// defaults, the number rule), argument errors raised before anything is
// packed, the bounds of upload_pixel_array, nothing packed without a scene;
// and the Hash packer: its triangle and sprite rules, key handling, and no
// heap allocation once warm.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/array.h>
#include <mruby/hash.h>

#include <string>
#include <vector>

#include "render/ffi_draw_pack.h"
#include "tests/render/draw_fixture.h"

using draw_test::DrawVm;
using draw_test::Words;

namespace {

// One Ruby call paired with the exact word stream it must leave in a fresh scene.
struct CallCase {
  const char *ruby;
  Words expected;
};

// The sprite words after the path for the bindings' defaults, with x, y, w, h.
Words &sprite_tail(Words &w, float x, float y, float width, float height) {
  // After x and y comes one zero word, then w and h, then two zero words, angle 0 and four 255
  // colour words. Next come two groups of four floats defaulting to 0, 0, -1, -1, then two zero
  // flip words, a 0.5 anchor pair and blendmode 1. That makes the 25 fields the sprite cases
  // expect.
  return w.f(x).f(y).u(0).f(width).f(height).u(0).u(0).f(0).i(255).i(255).i(255).i(255).f(0).f(0).f(-1).f(-1)
      .f(0).f(0).f(-1).f(-1).u(0).u(0).f(0.5f).f(0.5f).i(1);
}

// Adds nothing to DrawVm; the tests use its eval, run, words, restart_scene, scene and mrb.
class FfiDraw : public DrawVm {};

// Each case restarts the scene, runs one Ruby call and compares the whole stream word by word, so
// a wrong order, a missing default or a stray extra word all fail it.
TEST_F(FfiDraw, EachMethodPacksItsCommand) {
  Words plain_sprite;
  // Built before the table because sprite_tail writes into a named Words through a non-const
  // reference, and a temporary cannot bind to it.
  sprite_tail(plain_sprite.u(2).t("a.png"), 0, 0, 32, 32);
  // Worked example of the number rule in the draw_solid_2 case: 300 and -1 pass unchanged, 2**32 +
  // 5 keeps only its low 32 bits and gives 5, 9.9 is cut to 9, and a nil last argument gives a
  // blendmode of 1. Other cases show that a non-number falls back to the default (:a as alpha
  // gives 255), that Ruby truthiness decides booleans (0 toggles to 1), and that -1 as a pixel
  // packs as 0xFFFFFFFF.
  const std::vector<CallCase> cases = {
      {"$ffi.draw_solid(10, 20, 30, 40, nil, nil, nil, nil)",
       Words().u(1).f(10).f(20).u(0).f(30).f(40).i(0).i(0).i(0).i(255).i(1)},
      {"$ffi.draw_solid_2(1.5, -2, 3, 4, 300, -1, 2**32 + 5, 9.9, 3)",
       Words().u(1).f(1.5f).f(-2).u(0).f(3).f(4).i(300).i(-1).i(5).i(9).i(3)},
      {"$ffi.draw_solid_2(0, 0, 1, 1, 1, 2, 3, 4, nil)",
       Words().u(1).f(0).f(0).u(0).f(1).f(1).i(1).i(2).i(3).i(4).i(1)},
      {"$ffi.draw_border(1, 2, 3, 4, 5, 6, 7, 8)", Words().u(5).f(1).f(2).u(0).f(3).f(4).i(5).i(6).i(7).i(8).i(1)},
      {"$ffi.draw_border_2(1, 2, 3, 4, 5, 6, 7, :a, 0)",
       Words().u(5).f(1).f(2).u(0).f(3).f(4).i(5).i(6).i(7).i(255).i(0)},
      {"$ffi.draw_line(1, 2, 3, 4, 10, 20, 30, nil)",
       Words().u(4).f(1).f(2).u(0).f(3).f(4).i(10).i(20).i(30).i(255).i(1)},
      {"$ffi.draw_line_2(1, 2, 3, 4, nil, nil, nil, 5, 2)",
       Words().u(4).f(1).f(2).u(0).f(3).f(4).i(0).i(0).i(0).i(5).i(2)},
      // 116 bytes: the id, the 12-byte path buffer, 25 fields.
      {"$ffi.draw_sprite(0, 0, 32, 32, 'a.png')", plain_sprite},
      {"$ffi.draw_sprite_2(1, 2, 3, 4, 'p', 90, 128)",
       Words().u(2).t("p").f(1).f(2).u(0).f(3).f(4).u(0).u(0).f(90).i(255).i(255).i(255).i(128).f(0).f(0).f(-1).f(-1)
           .f(0).f(0).f(-1).f(-1).u(0).u(0).f(0.5f).f(0.5f).i(1)},
      // Arguments angle, a, r, g, b; payload angle, r, g, b, a.
      {"$ffi.draw_sprite_3(1, 2, 3, 4, 'p', 45, 10, 20, 30, 40, 5, 6, 7, 8, true, nil, 0.25, 0.75, 9, 10, 11, 12)",
       Words().u(2).t("p").f(1).f(2).u(0).f(3).f(4).u(0).u(0).f(45).i(20).i(30).i(40).i(10).f(5).f(6).f(7).f(8).f(9)
           .f(10).f(11).f(12).u(1).u(0).f(0.25f).f(0.75f).i(1)},
      {"$ffi.draw_sprite_3(0, 0, 0, 0, 'p', nil, nil, nil, nil, nil, nil, nil, nil, nil, false, 0, nil, nil, nil, "
       "nil, nil, nil)",
       Words().u(2).t("p").f(0).f(0).u(0).f(0).f(0).u(0).u(0).f(0).i(255).i(255).i(255).i(255).f(0).f(0).f(-1).f(-1)
           .f(0).f(0).f(-1).f(-1).u(0).u(1).f(0.5f).f(0.5f).i(1)},
      {"$ffi.draw_sprite_4(1, 2, 3, 4, 'p', 45, 10, 20, 30, 40, 5, 6, 7, 8, nil, 1, 0.25, 0.75, 9, 10, 11, 12, 4)",
       Words().u(2).t("p").f(1).f(2).u(0).f(3).f(4).u(0).u(0).f(45).i(20).i(30).i(40).i(10).f(5).f(6).f(7).f(8).f(9)
           .f(10).f(11).f(12).u(0).u(1).f(0.25f).f(0.75f).i(4)},
      {"$ffi.draw_triangle(1, 2, 3, 4, 5, 6, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil)",
       Words().u(17).f(1).f(2).u(0).f(3).f(4).u(0).f(5).f(6).u(0).i(0).i(0).i(0).i(255).none().f(0).f(0).f(0).f(0)
           .f(0).f(0).i(1)},
      {"$ffi.draw_triangle(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, :tex, 11, 12, 13, 14, 15, 16, 2)",
       Words().u(17).f(1).f(2).u(0).f(3).f(4).u(0).f(5).f(6).u(0).i(7).i(8).i(9).i(10).t("tex").f(11).f(12).f(13)
           .f(14).f(15).f(16).i(2)},
      {"$ffi.draw_label(0, 0, 'hi', 0, 0, 0, 0, 0, 255, nil)",
       Words().u(3).f(0).f(0).u(0).t("hi").none().f(0).i(0).i(0).i(0).i(0).i(255).i(2).i(1)},
      {"$ffi.draw_label_2(1, 2, '', 1.5, 2, nil, nil, nil, nil, 'f.ttf', 0)",
       Words().u(3).f(1).f(2).u(0).t("").t("f.ttf").f(1.5f).i(2).i(0).i(0).i(0).i(255).i(0).i(1)},
      {"$ffi.draw_label_3(1, 2, 'abcd', nil, nil, 1, 2, 3, 4, :mono, nil, 3)",
       Words().u(3).f(1).f(2).u(0).t("abcd").t("mono").f(0).i(0).i(1).i(2).i(3).i(4).i(2).i(3)},
      // Tolerance from the angle argument; the sprite-shaped tail is not packed.
      {"$ffi.draw_screenshot('s.png', 1, 2, 3, 4, 10, 20, 30, 40, 50, 1, 2, 3, 4, true, true, 1, 1, 1, 1, 1, 1)",
       Words().u(6).t("s.png").f(1).f(2).f(3).f(4).i(10).i(30).i(40).i(50).i(20)},
      {"$ffi.draw_screenshot('s.png', 1, 2, 3, 4, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, "
       "nil, nil, nil, nil)",
       Words().u(6).t("s.png").f(1).f(2).f(3).f(4).i(0).i(0).i(0).i(0).i(0)},
      {"$ffi.set_grid(0.0, 720.0, -1)", Words().u(7).f(0).f(720).i(-1)},
      {"$ffi.set_grid(640, 360, -1.0)", Words().u(7).f(640).f(360).i(-1)},
      {"$ffi.unload_sprite('sprites/a.png')", Words().u(10).t("sprites/a.png")},
      {"$ffi.set_cursor(nil, 1, 2)", Words().u(15).none().i(1).i(2)},
      {"$ffi.set_cursor('c.png', 3, -4)", Words().u(15).t("c.png").i(3).i(-4)},
      {"$ffi.set_system_cursor('hand')", Words().u(16).t("hand")},
      {"$ffi.toggle_cursor(nil)", Words().u(11).u(0)},
      {"$ffi.toggle_cursor(0)", Words().u(11).u(1)},
      {"$ffi.toggle_fullscreen(true)", Words().u(12).u(1)},
      {"$ffi.upload_pixel_array('pa', 2, 2, [0xFF0000FF, nil, -1, 1.9])",
       Words().u(13).t("pa").u(2).u(2).u(16).u(0xFF0000FFu).u(0).u(0xFFFFFFFFu).u(1).u(0)},
      {"$ffi.upload_pixel_array('empty', 0, 0, [])", Words().u(13).t("empty").u(0).u(0).u(0).u(0)},
      {"$ffi.openurl('http://example.org')", Words().u(14).t("http://example.org")},
  };
  // The cases share one VM, so restarting per case keeps one call's words out of the next call's
  // comparison.
  for (const CallCase &c : cases) {
    restart_scene();
    // Every drawing method returns nil, so any other printed value, including a "raised ..." text,
    // fails here before the words are compared.
    EXPECT_EQ(eval(c.ruby), "nil") << c.ruby;
    EXPECT_EQ(words(), c.expected.get()) << c.ruby;
  }
}

// Each call must fail during argument checking; an empty scene afterwards proves no partial
// command was written before the raise.
TEST_F(FfiDraw, BadArgumentsRaiseBeforeAnythingIsPacked) {
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"$ffi.draw_solid(1, 2, 3)", "ArgumentError"},
      {"$ffi.draw_sprite(0, 0, 1, 1, :sym)", "TypeError"},
      {"$ffi.draw_sprite(0, 0, 1, 1, nil)", "TypeError"},
      {"$ffi.draw_sprite_hash(5)", "TypeError"},
      {"$ffi.draw_sprite_hash([0, 0, 1, 1])", "TypeError"},
      {"$ffi.draw_sprite_hash(nil)", "TypeError"},
      {"$ffi.draw_triangle(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 0, 0, 0, 0, 0, 0, 1)", "TypeError"},
      {"$ffi.draw_label(0, 0, 'hi', 0, 0, 0, 0, 0, 255, 12)", "TypeError"},
      {"$ffi.draw_label(0, 0, nil, 0, 0, 0, 0, 0, 255, nil)", "TypeError"},
      {"$ffi.set_grid(nil, 0.0, 1)", "TypeError"},
      {"$ffi.unload_sprite(\"a\\0b\")", "ArgumentError"},
      {"$ffi.set_cursor(:c, 0, 0)", "TypeError"},
      {"$ffi.toggle_fullscreen", "ArgumentError"},
      {"$ffi.upload_pixel_array('p', 2, 2, [1, 2, 3])", "ArgumentError"},
      {"$ffi.upload_pixel_array('p', 1, 1, [1, 2])", "ArgumentError"},
      {"$ffi.upload_pixel_array('p', -1, -1, [1])", "ArgumentError"},
      {"$ffi.upload_pixel_array('p', 16385, 1, [])", "ArgumentError"},
      // 65536 x 65536 is 0 in 32-bit arithmetic: it must not pass for an empty Array.
      {"$ffi.upload_pixel_array('p', 65536, 65536, [])", "ArgumentError"},
      {"$ffi.upload_pixel_array('p', 1, 1, 5)", "TypeError"},
  };
  // The scene is restarted first so that used counts only what this one call packed.
  for (const auto &c : cases) {
    restart_scene();
    const std::string outcome = eval(c.first);
    // rfind with position 0 is a prefix test: the outcome must begin with "raised <Class>:", and
    // the message after it is free.
    EXPECT_EQ(outcome.rfind(std::string("raised ") + c.second + ":", 0), 0u) << c.first << " -> " << outcome;
    EXPECT_EQ(scene->used, 0u) << c.first;
  }
  // The message names both counts: 2 × 2 needs 4 pixels, and the Array holds 3.
  EXPECT_NE(eval("$ffi.upload_pixel_array('p', 2, 2, [1, 2, 3])").find("needs 4 pixels, not 3"), std::string::npos);
}

// With no current scene every drawing call returns nil and packs nothing, yet argument errors are
// still raised.
TEST_F(FfiDraw, WithoutAnOpenSceneNothingIsPackedButArgumentsAreStillChecked) {
  // Only the current scene is cleared; the fixture's scene pointer still refers to the stream,
  // which is why used can be checked afterwards.
  drawcmd_set_current_scene(nullptr);
  // One Array covers the plain, Hash, pixel, grid, cursor and triangle paths, so each of them must
  // return nil quietly when there is no scene.
  EXPECT_EQ(eval("[$ffi.draw_solid(1, 2, 3, 4, 5, 6, 7, 8), $ffi.draw_sprite_hash({ x: 1 }), "
                 "$ffi.upload_pixel_array('p', 1, 1, [1]), $ffi.set_grid(0.0, 0.0, 1), $ffi.toggle_cursor(true), "
                 "$ffi.draw_triangle(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, nil, 0, 0, 0, 0, 0, 0, 1)]"),
            "[nil, nil, nil, nil, nil, nil]");
  EXPECT_EQ(eval("$ffi.draw_sprite(0, 0, 1, 1, :sym)").rfind("raised TypeError", 0), 0u);
  // The raising call wrote nothing into the detached stream either.
  EXPECT_EQ(scene->used, 0u);
}

TEST_F(FfiDraw, TheInstancePrintsAsNothing) {
  // to_s, inspect, serialize and string interpolation all give the empty string.
  EXPECT_EQ(eval("[$ffi.to_s, $ffi.inspect, $ffi.serialize, \"#{$ffi}\"]"), "[\"\", \"\", \"\", \"\"]");
}

// --- Hash primitives -------------------------------------------------------

struct HashCase {
  const char *ruby;
  DrawSprite expected;  // starts from the defaults; path compared as text
};

// Starts from drawcmd_sprite_defaults, so each case lists only what its Hash changes; the
// captureless lambdas in the table convert to this function pointer.
DrawSprite sprite_with(void (*change)(DrawSprite *)) {
  DrawSprite s;
  drawcmd_sprite_defaults(&s);
  change(&s);
  return s;
}

// A null bytes pointer prints as "(none)", so an absent path and an empty path do not compare
// equal.
std::string path_of(const DrawText &t) { return t.bytes ? std::string(t.bytes, t.length) : "(none)"; }

// The fields are compared one by one, with an index in each message so a failure names the field.
// The 15 floats are compared exactly and the 7 integer fields are widened to int64_t.
void expect_same_sprite(const DrawSprite &want, const DrawSprite &got, const std::string &what) {
  EXPECT_EQ(path_of(want.path), path_of(got.path)) << what;
  const float wf[] = {want.x, want.y, want.w, want.h, want.angle, want.tile_x, want.tile_y, want.tile_w,
                      want.tile_h, want.source_x, want.source_y, want.source_w, want.source_h, want.angle_anchor_x,
                      want.angle_anchor_y};
  const float gf[] = {got.x, got.y, got.w, got.h, got.angle, got.tile_x, got.tile_y, got.tile_w,
                      got.tile_h, got.source_x, got.source_y, got.source_w, got.source_h, got.angle_anchor_x,
                      got.angle_anchor_y};
  for (size_t i = 0; i < sizeof(wf) / sizeof(wf[0]); i++) EXPECT_EQ(wf[i], gf[i]) << what << " float field " << i;
  const int64_t wi[] = {want.r, want.g, want.b, want.a, want.flip_horizontally, want.flip_vertically, want.blendmode};
  const int64_t gi[] = {got.r, got.g, got.b, got.a, got.flip_horizontally, got.flip_vertically, got.blendmode};
  for (size_t i = 0; i < sizeof(wi) / sizeof(wi[0]); i++) EXPECT_EQ(wi[i], gi[i]) << what << " int field " << i;
}

// The cases show that only Symbol keys are read, and that wrong-typed or nil values leave the
// default in place. Integers keep their low 32 bits, so 2**32 + 7 gives 7, and flip values follow
// Ruby truthiness.
TEST_F(FfiDraw, HashSpritesTakeTheKeysTheyHoldAndDefaultTheRest) {
  const std::vector<HashCase> cases = {
      {"{ x: 1, path: :ship, flip_vertically: 0 }", sprite_with([](DrawSprite *s) {
         s->x = 1;
         s->path = drawcmd_text("ship");
         s->flip_vertically = 1;  // 0 is true in Ruby
       })},
      {"{ x: 10, y: 20, w: 30, h: 40, path: 'a.png', angle: 45, a: 128 }", sprite_with([](DrawSprite *s) {
         s->x = 10;
         s->y = 20;
         s->w = 30;
         s->h = 40;
         s->path = drawcmd_text("a.png");
         s->angle = 45;
         s->a = 128;
       })},
      // nil values are passed over: the default stays.
      {"{ path: nil, r: nil, blendmode_enum: nil, angle_anchor_x: nil }", sprite_with([](DrawSprite *) {})},
      {"{ path: 5, x: '5', y: :y, w: true }", sprite_with([](DrawSprite *) {})},
      {"{ 'x' => 5, 1 => 2, primitive_marker: :sprite, score: 10 }", sprite_with([](DrawSprite *) {})},
      {"{ r: 300, g: -1, b: 2**32 + 7, x: 1.75, tile_w: 16, source_h: 8.5, blendmode_enum: 0 }",
       sprite_with([](DrawSprite *s) {
         s->r = 300;
         s->g = -1;
         s->b = 7;
         s->x = 1.75f;
         s->tile_w = 16;
         s->source_h = 8.5f;
         s->blendmode = 0;
       })},
      {"{ flip_horizontally: false, flip_vertically: nil }", sprite_with([](DrawSprite *) {})},
      {"{ tile_x: 1, tile_y: 2, tile_h: 3, source_x: 4, source_y: 5, source_w: 6, angle_anchor_x: 0, "
       "angle_anchor_y: 1 }",
       sprite_with([](DrawSprite *s) {
         s->tile_x = 1;
         s->tile_y = 2;
         s->tile_h = 3;
         s->source_x = 4;
         s->source_y = 5;
         s->source_w = 6;
         s->angle_anchor_x = 0;
         s->angle_anchor_y = 1;
       })},
      // Corners without :source_x3 (or with it nil) are still a sprite.
      {"{ x: 1, x2: 2, y2: 3, x3: 4, y3: 5 }", sprite_with([](DrawSprite *s) { s->x = 1; })},
      {"{ x3: 4, source_x3: nil }", sprite_with([](DrawSprite *) {})},
      // Only stored entries count, never the Hash's default.
      {"h = Hash.new(5); h[:x] = 1; h", sprite_with([](DrawSprite *s) { s->x = 1; })},
  };
  // A fresh scene per case lets the unpack start at the first word.
  for (const HashCase &c : cases) {
    restart_scene();
    mrb_value hash = run(c.ruby);
    ASSERT_TRUE(mrb_hash_p(hash)) << c.ruby;
    EXPECT_EQ(draw_hash_primitive(mrb, hash), 1) << c.ruby;
    // The first word must be the sprite id even for Hashes holding x2, y2 or x3 keys.
    ASSERT_EQ(threadstream_unpack_int(scene), (uint32_t)DRAWCMD_SPRITE) << c.ruby;
    DrawSprite got;
    ASSERT_TRUE(drawcmd_unpack_sprite(scene, &got)) << c.ruby;
    expect_same_sprite(c.expected, got, c.ruby);
    // End of stream here proves the Hash produced exactly one command and nothing after it.
    EXPECT_TRUE(threadstream_eos(scene)) << c.ruby;
  }
}

// A non-nil :source_x3 switches the Hash to the triangle command (id 17).
TEST_F(FfiDraw, AHashWithSourceX3IsATriangle) {
  mrb_value hash = run("{ x: 1, y: 2, x2: 3, y2: 4, x3: 5, y3: 6, source_x: 7, source_y: 8, source_x2: 9, "
                       "source_y2: 10, source_x3: 11, source_y3: 12, r: 10, path: :tex, blendmode_enum: 2, w: 99 }");
  ASSERT_EQ(draw_hash_primitive(mrb, hash), 1);
  // The triangle ignores w: 99. r is taken from the Hash while g, b and a default to 255, and the
  // source keys fill the six floats after the path.
  EXPECT_EQ(words(), Words().u(17).f(1).f(2).u(0).f(3).f(4).u(0).f(5).f(6).u(0).i(10).i(255).i(255).i(255).t("tex")
                         .f(7).f(8).f(9).f(10).f(11).f(12).i(2).get());

  restart_scene();
  ASSERT_EQ(draw_hash_primitive(mrb, run("{ source_x3: 0 }")), 1);
  // Unlike draw_triangle called with nils, the Hash triangle defaults its colour to 255 and its
  // path to "pixel".
  EXPECT_EQ(words(), Words().u(17).f(0).f(0).u(0).f(0).f(0).u(0).f(0).f(0).u(0).i(255).i(255).i(255).i(255)
                         .t("pixel").f(0).f(0).f(0).f(0).f(0).f(0).i(1).get());
}

// The Ruby method and the native packer must give identical words for the same Hash.
TEST_F(FfiDraw, DrawSpriteHashPacksTheSameAsTheNativePacker) {
  EXPECT_EQ(eval("$ffi.draw_sprite_hash({ x: 3, path: 'b.png', source_x3: nil })"), "nil");
  const std::vector<uint32_t> from_ruby = words();
  restart_scene();
  ASSERT_EQ(draw_hash_primitive(mrb, run("{ x: 3, path: 'b.png', source_x3: nil }")), 1);
  EXPECT_EQ(words(), from_ruby);
  // Anything that is not a Hash returns 0 and packs nothing.
  EXPECT_EQ(draw_hash_primitive(mrb, run("[1, 2]")), 0);
  drawcmd_set_current_scene(nullptr);
  // A Hash with no current scene also returns 0.
  EXPECT_EQ(draw_hash_primitive(mrb, run("{ x: 1 }")), 0);
}

// The record packers take raw mrb_values, so nil in any slot selects that field's default.
TEST_F(FfiDraw, RecordPackersApplyTheirDefaultsAndPathRule) {
  const mrb_value nil = mrb_nil_value();
  // A Symbol path is packed as its name, and DRAW_FLIP_VERTICALLY in the flip slot sets only the
  // second flip word.
  ASSERT_TRUE(threadstream_pack_sprite(scene, mrb, nil, nil, nil, nil, mrb_symbol_value(mrb_intern_lit(mrb, "ship")),
                                       nil, nil, nil, nil, nil, nil, nil, nil, nil, DRAW_FLIP_VERTICALLY, nil, nil, nil,
                                       nil, nil, nil, nil));
  Words sprite;
  sprite.u(2).t("ship").f(0).f(0).u(0).f(0).f(0).u(0).u(0).f(0).i(255).i(255).i(255).i(255).f(0).f(0).f(-1).f(-1)
      .f(0).f(0).f(-1).f(-1).u(0).u(1).f(0.5f).f(0.5f).i(1);
  EXPECT_EQ(words(), sprite.get());

  restart_scene();
  const mrb_value five = mrb_int_value(mrb, 5);
  // The second five sits in the path slot; an Integer is no text, so the path falls back to
  // "pixel" while the first five becomes x.
  ASSERT_TRUE(threadstream_pack_triangle(scene, mrb, five, nil, nil, nil, nil, nil, nil, nil, nil, nil, five, nil,
                                         nil, nil, nil, nil, nil, nil));
  EXPECT_EQ(words(), Words().u(17).f(5).f(0).u(0).f(0).f(0).u(0).f(0).f(0).u(0).i(255).i(255).i(255).i(255)
                         .t("pixel").f(0).f(0).f(0).f(0).f(0).f(0).i(1).get());
  // A null stream returns 0 rather than packing.
  EXPECT_EQ(threadstream_pack_triangle(nullptr, mrb, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil,
                                       nil, nil, nil, nil, nil),
            0);
}

// The hot path of a frame: once the scene has grown, packing Hash sprites allocates
// nothing, neither through SDL nor inside the VM.
TEST_F(FfiDraw, PackingHashSpritesAllocatesNothingOnceWarm) {
  // A thousand distinct Hashes built once, so the counted pass below creates no Ruby objects of
  // its own.
  mrb_value sprites = run("(0...1000).map { |i| { x: i, y: i * 2, w: 32, h: 32, path: 'sprites/bunny.png', "
                          "angle: i % 360, a: 200 } }");
  ASSERT_TRUE(mrb_array_p(sprites));
  const mrb_int count = RARRAY_LEN(sprites);
  // The first pass exists only to grow the stream to its full size; its results are discarded.
  for (mrb_int i = 0; i < count; i++) draw_hash_primitive(mrb, mrb_ary_entry(sprites, i));  // grows the scene
  restart_scene();  // the same stream from the pool, its buffer kept

  // The counts are reset after the counter is set up, so only the second pass is measured.
  draw_test::SdlAllocationCounter counting;
  draw_test::allocation_counts = {};
  for (mrb_int i = 0; i < count; i++) ASSERT_EQ(draw_hash_primitive(mrb, mrb_ary_entry(sprites, i)), 1);
  EXPECT_EQ(draw_test::allocation_counts.sdl, 0);
  EXPECT_EQ(draw_test::allocation_counts.vm, 0);
  // Every Hash has the same path, so each sprite adds the same fixed 128 bytes, and 1000 sprites
  // must use exactly 128000. A stray or partial command would change the total.
  EXPECT_EQ(scene->used, (uint64_t)count * (4 + 4 + 20 + 100));
}

}  // namespace
