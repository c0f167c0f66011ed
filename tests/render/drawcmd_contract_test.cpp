// The writers and the reader of draw commands agree: a scene packed through
// FFI::Draw and the Hash packer, holding every command, drawing commands
// outside a pass and one-shot commands inside one, is read by the scene
// executor in step to its very end, and what it draws lands where the
// writer put it.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>

#include "render/drawcmd.h"
#include "render/ffi_draw.h"
#include "render/primitive_keys.h"
#include "tests/render/executor_fixture.h"

namespace {

class DrawContract : public executor_test::ExecutorTest {
 protected:
  void SetUp() override {
    ExecutorTest::SetUp();
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    ffi_draw_define(mrb, mrb_define_module(mrb, "FFI"));
    primitive_keys_intern(mrb);
    scene = threadstream_allocate();
    ASSERT_NE(scene, nullptr);
    threadstream_pack_scene_header(scene);
    drawcmd_set_current_scene(scene);
    ruby("$ffi = FFI::Draw.new");
  }
  void TearDown() override {
    drawcmd_set_current_scene(nullptr);
    threadstream_free(scene);
    mrb_close(mrb);
    ExecutorTest::TearDown();
  }
  void ruby(const char *code) {
    mrb_load_string(mrb, code);
    ASSERT_EQ(mrb->exc, nullptr) << code;
  }
  mrb_state *mrb = nullptr;
  threadstream *scene = nullptr;
};

// Every FFI::Draw method that packs a command, with plain arguments.
const char kEveryCommand[] = R"RUBY(
$ffi.draw_border(0, 0, 5, 5, 0, 0, 255, 255)
$ffi.draw_line(0, 0, 5, 5, 0, 0, 255, 255)
$ffi.draw_label_3(0, 0, "text", 0, 1, 0, 0, 255, 255, nil, 0, 1)
$ffi.draw_sprite_3(0, 0, 8, 8, "missing.png", 30, 255, 0, 0, 255, 0, 0, 4, 4, true, false, 0.5, 0.5, 0, 0, -1, -1)
$ffi.draw_sprite_hash({ x: 0, y: 0, w: 4, h: 4, path: :missing })
$ffi.draw_sprite_hash({ x: 0, y: 0, x2: 4, y2: 0, x3: 0, y3: 4, source_x3: 1, path: "missing.png" })
$ffi.draw_triangle(0, 0, 4, 0, 0, 4, 0, 0, 255, 255, nil, 0, 0, 0, 0, 0, 0, 1)
$ffi.draw_screenshot("shot.png", 0, 0, 2, 2, 0, 0, 0, 0, 0, nil, nil, nil, nil, false, false, nil, nil, nil, nil, nil, nil)
$ffi.unload_sprite("missing.png")
$ffi.toggle_cursor(true)
$ffi.toggle_fullscreen(false)
$ffi.set_cursor(nil, 1, 2)
$ffi.set_system_cursor("arrow")
$ffi.upload_pixel_array("pixels", 2, 1, [0xFF0000FF, 0xFF00FF00])
$ffi.openurl("")
)RUBY";

TEST_F(DrawContract, EveryCommandIsReadInStepToTheEndOfTheScene) {
  make();
  ruby("$ffi.set_grid(0.0, 180.0, -1)");
  ruby(kEveryCommand);  // at top level: drawing commands have no pass here
  ASSERT_TRUE(drawcmd_pack_passes(scene, 1, 0));
  const DrawPassHeader screen = {0, 0, 0, 255, {nullptr, 0}, W, H, 0, 1};
  ASSERT_TRUE(drawcmd_pack_pass_header(scene, &screen));
  ruby(kEveryCommand);  // in the pass: one-shot commands here are passed over
  ruby("$ffi.set_grid(1.0, 1.0, 1)");
  ruby("$ffi.draw_solid(10, 10, 20, 20, 255, 0, 0, 255)");
  ASSERT_TRUE(drawcmd_pack_end_of_pass(scene));
  ruby("$ffi.set_grid(7.0, 9.0, -1)");  // reached only when everything before was read in step
  ASSERT_FALSE(scene->failed);

  // Shown again: the one-shot commands do not act, everything is still read.
  render_context_lock(rc);  // as the render iteration runs scenes
  renderstream_execute(rc, scene, 0, 1);
  render_context_unlock(rc);
  EXPECT_FALSE(scene->failed);
  EXPECT_EQ(scene->read_pos, scene->used);
  EXPECT_EQ(rc->grid_origin_x, 7);
  EXPECT_EQ(rc->grid_origin_y, 9);

  // The solid, 10..30 across and 10..30 up from the bottom with the grid of the scene's
  // start (the grid command inside the pass is not applied).
  read_screen();
  const executor_test::Rgba red = {255, 0, 0, 255};
  EXPECT_TRUE(all(10, H - 30, 30, H - 10, red)) << at(20, H - 20);
  EXPECT_FALSE(at(9, H - 20) == red);
  EXPECT_FALSE(at(20, H - 31) == red);
}

}  // namespace
