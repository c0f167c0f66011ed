// The pass walk against a stand-in runtime whose drawing methods each pack
// one recognisable command: the shape of the passes command, the order of
// the layers, how each kind of element is dispatched, the header rules for
// odd values, failures reported and cleared while the walk goes on, lists
// that change while they are walked, and the cost per sprite.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <string>
#include <vector>

#include "render/pass_walk.h"
#include "tests/render/draw_fixture.h"

using draw_test::describe;
using draw_test::DrawVm;

namespace {

const char kStandIns[] = R"RUBY(
module TARVIK
  class OpenEntity
    def initialize(h); @h = h; end
    def as_hash; @h; end
  end
end

class Hash
  def primitive_marker; self[:primitive_marker]; end
end

class FakePass
  LAYERS = %i[solids static_solids sprites static_sprites primitives static_primitives labels static_labels
              lines static_lines borders static_borders debug static_debug reserved static_reserved]
  attr_accessor :target, :width, :height, :transient, :background_color, :clear_before_render
  LAYERS.each { |name| define_method(name) { @layers[name] } }
  def initialize(target = nil, width = 1280, height = 720)
    @target = target
    @width = width
    @height = height
    @transient = false
    @background_color = [230, 230, 230, 255]
    @clear_before_render = true
    @layers = {}
    LAYERS.each { |name| @layers[name] = [] }
  end
end

class FakeRuntime
  attr_accessor :screenshot, :calls, :raise_in
  attr_writer :passes
  def initialize
    @calls = []
    @passes = [FakePass.new]
    @screenshot = false
  end
  def note(name)
    @calls << name
    raise "#{name} failed" if @raise_in == name
  end
  def passes; note(:passes); @passes; end
  def pixel_arrays; note(:pixel_arrays); $ffi.upload_pixel_array('pa', 1, 1, [7]); end
  def take_screenshot; note(:take_screenshot); @screenshot; end
  def draw_screenshots; note(:draw_screenshots); $ffi.draw_screenshot('shot.png', 0, 0, 1, 1, *([nil] * 17)); end
  def target(p); p.nil? ? nil : p.target; end
  def render_width(p); p.nil? ? 0 : p.width; end
  def render_height(p); p.nil? ? 0 : p.height; end
  def render_transient(p); p.nil? ? false : p.transient; end
  def x_of(p); p.is_a?(Hash) ? p[:x] : p.x; end
  def draw_solid(s)
    note(:draw_solid)
    raise 'this solid is broken' if s[:broken]
    s[:after].call if s[:after]
    $ffi.draw_solid(s[:x], 0, 1, 1, nil, nil, nil, nil)
  end
  def draw_sprite(s); note(:draw_sprite); $ffi.draw_sprite(s[0], 0, 1, 1, 'array'); end
  def draw_label(l); note(:draw_label); $ffi.draw_label(l[:x], 0, l[:text].to_s, nil, nil, nil, nil, nil, nil, nil); end
  def draw_line(l); note(:draw_line); $ffi.draw_line(l[:x], 0, 1, 1, nil, nil, nil, nil); end
  def draw_border(b); note(:draw_border); $ffi.draw_border(b[:x], 0, 1, 1, nil, nil, nil, nil); end
  def draw_primitive(p)
    note(:draw_primitive)
    $ffi.draw_label(x_of(p), 0, 'primitive', nil, nil, nil, nil, nil, nil, nil)
  end
end

class SpriteObject
  attr_accessor :x, :y, :w, :h, :path, :angle, :a, :r, :g, :b, :tile_x, :tile_y, :tile_w, :tile_h,
                :flip_horizontally, :flip_vertically, :angle_anchor_x, :angle_anchor_y, :source_x, :source_y,
                :source_w, :source_h, :blendmode_enum, :x2, :y2, :x3, :y3, :source_x2, :source_y2, :source_x3,
                :source_y3
  def initialize(values); values.each { |k, v| instance_variable_set("@#{k}", v) }; end
end

# Answers only x, y, w and h: every other reader is missing.
class PartialSprite
  attr_reader :x, :y, :w, :h
  def initialize; @x = 11; @y = 0; @w = 1; @h = 1; end
end

class Overrider
  def draw_override(ffi)
    $override_argument = ffi
    ffi.draw_line(4, 0, 1, 1, nil, nil, nil, nil)
  end
end

$rt = FakeRuntime.new
def main_pass; $rt.instance_variable_get(:@passes)[0]; end
)RUBY";

// Global because exception_check is a plain function pointer with no context argument; cleared in
// SetUp and by tests before each new check.
std::vector<std::string> reports;

// The host's exception check, recording instead of logging.
int record_exception(mrb_state *mrb) {
  // No pending exception answers 0, so the walk treats the call as having succeeded.
  if (!mrb->exc) return 0;
  mrb_value exception = mrb_obj_value(mrb->exc);
  // mrb->exc is cleared before calling message, so that call runs without a pending exception and
  // walked() can later expect mrb->exc to be null.
  mrb->exc = nullptr;
  mrb_value message = mrb_funcall(mrb, exception, "message", 0);
  // A message that is not a String is recorded as "?".
  reports.push_back(mrb_string_p(message) ? std::string(RSTRING_PTR(message), RSTRING_LEN(message)) : "?");
  return 1;
}

class PassWalkTest : public DrawVm {
 protected:
  void SetUp() override {
    DrawVm::SetUp();
    run(kStandIns);
    reports.clear();
    walk.mrb = mrb;
    walk.runtime = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$rt"));
    walk.ffi_draw = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$ffi"));
    // Lets the walk recognise OpenEntity elements; the dispatch test expects one to pack as a
    // sprite with the path from its hash.
    walk.open_entity = mrb_class_get_under(mrb, mrb_module_get(mrb, "TARVIK"), "OpenEntity");
    walk.production = 0;
    walk.exception_check = record_exception;
  }
  // Restarts the scene, runs one walk, expects it to return 1 and leave no pending exception, and
  // returns describe's " | "-joined text of what was packed.
  std::string walked() {
    restart_scene();
    EXPECT_EQ(pack_render_passes(&walk), 1);
    EXPECT_EQ(mrb->exc, nullptr);
    return describe(scene);
  }
  PassWalk walk;
};

// The default FakePass header: background 230 230 230 255, nil target shown as screen, 1280 x 720,
// transient 0, clear_before_render 1.
const char kEmptyMain[] = "pass 230 230 230 255 screen 1280 720 0 1";

// The runtime is asked in this order: pixel_arrays, then passes, then take_screenshot; the pixels
// command lands before the passes command.
TEST_F(PassWalkTest, AGameThatDrawsNothingGetsItsPixelArraysAndOneEmptyPass) {
  EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 1 0 | ") + kEmptyMain + " | end");
  EXPECT_EQ(eval("$rt.calls"), "[:pixel_arrays, :passes, :take_screenshot]");
  EXPECT_TRUE(reports.empty());
}

TEST_F(PassWalkTest, LayersAreDrawnInTheirOrderAndDebugOnlyOutsideProduction) {
  // Layer i gets one element with x i, so each command's x tells which layer it came from.
  run("FakePass::LAYERS.each_with_index { |name, i| main_pass.send(name) << { x: i } }");
  // By x: 0-1 solids, 2-3 sprites (a Hash without a path packs as 'pixel'), 4-5 primitives through
  // draw_primitive, 6-7 labels with empty text, 8-9 lines, 10-11 borders, in the order of LAYERS.
  const std::string bottom =
      "solid 0 0 1 1 | solid 1 0 1 1 | sprite 'pixel' 2 0 0 0 | sprite 'pixel' 3 0 0 0 | label 'primitive' 4 0 | "
      "label 'primitive' 5 0 | label '' 6 0 | label '' 7 0 | line 8 0 1 1 | line 9 0 1 1 | border 10 0 1 1 | "
      "border 11 0 1 1";
  // Debug (12-13) and reserved (14-15) both go through draw_primitive; only debug is left out once
  // production is 1.
  const std::string debug = " | label 'primitive' 12 0 | label 'primitive' 13 0";
  const std::string reserved = " | label 'primitive' 14 0 | label 'primitive' 15 0";
  const std::string start = std::string("pixels 'pa' 1 1 | passes 1 0 | ") + kEmptyMain + " | ";
  EXPECT_EQ(walked(), start + bottom + debug + reserved + " | end");
  walk.production = 1;
  EXPECT_EQ(walked(), start + bottom + reserved + " | end");
}

TEST_F(PassWalkTest, RenderTargetsComeFirstEachClosedByItsEnd) {
  // The render target is unshifted ahead of the main pass, so it is walked first.
  run("rt = FakePass.new('minimap', 100, 50); rt.background_color = [255, 255, 255, 0]; rt.transient = true; "
      "rt.clear_before_render = false; rt.solids << { x: 1 }; main_pass.solids << { x: 2 }; $rt.passes.unshift(rt)");
  // Its header carries background 255 255 255 0, target 'minimap', 100 x 50, transient 1 and clear
  // 0; every pass closes with its own end.
  EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 2 0 | pass 255 255 255 0 'minimap' 100 50 1 0 | "
                                  "solid 1 0 1 1 | end | ") +
                          kEmptyMain + " | solid 2 0 1 1 | end");
}

TEST_F(PassWalkTest, PassHeadersTakeOddValuesByTheNumberRule) {
  // A colour that is not an Array reads as zeros; floats truncate (1.9 to 1), negatives and 300
  // pass unclamped, nil and symbols read 0, and 2**32 + 1 reads 1. Symbol and integer targets
  // become their text, a nil width 0, height 2.5 becomes 2; transient 0 is truthy in Ruby so packs
  // 1, and a nil clear packs 0.
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"p.background_color = 'red'", "pass 0 0 0 0 screen 1280 720 0 1"},
      {"p.background_color = [1.9, -2]", "pass 1 -2 0 0 screen 1280 720 0 1"},
      {"p.background_color = [nil, :g, 300, 2**32 + 1]", "pass 0 0 300 1 screen 1280 720 0 1"},
      {"p.target = :symbolic", "pass 230 230 230 255 'symbolic' 1280 720 0 1"},
      {"p.target = 5", "pass 230 230 230 255 '5' 1280 720 0 1"},
      {"p.width = nil; p.height = 2.5", "pass 230 230 230 255 screen 0 2 0 1"},
      {"p.transient = 0; p.clear_before_render = nil", "pass 230 230 230 255 screen 1280 720 1 0"},
  };
  for (const auto &c : cases) {
    // Passes are replaced for each case so earlier changes do not carry over.
    run("$rt.passes = [FakePass.new]; p = main_pass; " + std::string(c.first));
    EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 1 0 | ") + c.second + " | end") << c.first;
  }
}

TEST_F(PassWalkTest, AFailingCallIsReportedAndClearedAndTheWalkGoesOn) {
  // The middle solid raises; it is reported and skipped while solids on either side still pack.
  run("main_pass.solids << { x: 0 } << { x: 1, broken: true } << { x: 2 }");
  EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 1 0 | ") + kEmptyMain +
                          " | solid 0 0 1 1 | solid 2 0 1 1 | end");
  EXPECT_EQ(reports, std::vector<std::string>{"this solid is broken"});

  // Failures of the runtime's own calls: each reported, each with its safe answer.
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"pixel_arrays", "passes 1 0 | pass 230 230 230 255 screen 1280 720 0 1 | solid 0 0 1 1 | solid 2 0 1 1 | end"},
      {"take_screenshot",
       "pixels 'pa' 1 1 | passes 1 0 | pass 230 230 230 255 screen 1280 720 0 1 | solid 0 0 1 1 | solid 2 0 1 1 | "
       "end"},
  };
  for (const auto &c : cases) {
    reports.clear();
    // Each case replaces raise_in, so only that one call fails.
    run(std::string("$rt.raise_in = :") + c.first);
    EXPECT_EQ(walked(), c.second) << c.first;
    EXPECT_EQ(reports, (std::vector<std::string>{std::string(c.first) + " failed", "this solid is broken"}))
        << c.first;
  }
  reports.clear();
  // With passes failing, the walk packs an empty passes command and nothing further, with the
  // single report.
  run("$rt.raise_in = :passes");
  EXPECT_EQ(walked(), "pixels 'pa' 1 1 | passes 0 0");
  EXPECT_EQ(reports, (std::vector<std::string>{"passes failed"}));

  reports.clear();
  // Singleton methods on the main pass: a failing background reads as 0 0 0 0 and the pass is
  // still drawn, and a failing sprites layer is skipped after the solids; reports follow the
  // walk's order of header, solids, sprites.
  run("$rt.raise_in = nil; def main_pass.background_color; raise 'no colour'; end; "
      "def main_pass.sprites; raise 'no sprites'; end");
  EXPECT_EQ(walked(), "pixels 'pa' 1 1 | passes 1 0 | pass 0 0 0 0 screen 1280 720 0 1 | solid 0 0 1 1 | "
                      "solid 2 0 1 1 | end");
  EXPECT_EQ(reports, (std::vector<std::string>{"no colour", "this solid is broken", "no sprites"}));
}

// The first solid's lambda clears both lists. The counts taken before the loops stand: the second
// solid is gone, and the second pass is walked as nil, giving the all-zero header from the
// runtime's nil answers.
TEST_F(PassWalkTest, ListsChangedWhileWalkedAreReadWithinTheirBounds) {
  // Drawing the first solid empties its layer and the passes: the count taken before the
  // loops stands, and what is gone reads as nil.
  run("main_pass.solids << { x: 0, after: -> { main_pass.solids.clear; $rt.passes.clear } } << { x: 1 }; "
      "$rt.instance_variable_get(:@passes) << FakePass.new('second')");
  EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 2 0 | ") + kEmptyMain +
                          " | solid 0 0 1 1 | end | pass 0 0 0 0 screen 0 0 0 0 | end");
  EXPECT_TRUE(reports.empty());
}

TEST_F(PassWalkTest, SpriteLayerElementsAreDispatchedByKind) {
  // nil is skipped; a Hash and an OpenEntity pack natively; an Array goes through draw_sprite;
  // Overrider's draw_override packs a line; SpriteObjects pack as a sprite or, with x2..y3, a
  // triangle; PartialSprite still packs with defaults.
  run("main_pass.sprites.push(nil, { x: 1 }, TARVIK::OpenEntity.new({ x: 2, path: 'e' }), [3], Overrider.new, "
      "SpriteObject.new(x: 5, y: 0, w: 10, h: 20, path: 'obj', r: 1, flip_horizontally: true, blendmode_enum: 3), "
      "SpriteObject.new(x: 6, y: 0, x2: 7, y2: 8, x3: 9, y3: 10, source_x3: 4, r: 2), "
      "PartialSprite.new)");
  EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 1 0 | ") + kEmptyMain +
                          " | sprite 'pixel' 1 0 0 0 | sprite 'e' 2 0 0 0 | sprite 'array' 3 0 1 1 | line 4 0 1 1 | "
                          "sprite 'obj' 5 0 10 20 | triangle 'pixel' 6 0 7 8 9 10 | sprite 'pixel' 11 0 1 1 | end");
  // draw_override receives the very $ffi object, not a copy.
  EXPECT_EQ(eval("$override_argument.equal?($ffi)"), "true");
  // The missing readers of PartialSprite: one report for the element, not one per reader.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("path"), std::string::npos) << reports[0];

  // The attribute objects' fields, read in full.
  scene->read_pos = 0;
  DrawSprite sprite = {};
  DrawTriangle triangle = {};
  while (!threadstream_eos(scene)) {
    const uint32_t id = threadstream_unpack_int(scene);
    if (id == DRAWCMD_SPRITE) {
      DrawSprite s;
      drawcmd_unpack_sprite(scene, &s);
      // Keeps the SpriteObject at x 5, the one with set attributes.
      if (s.x == 5) sprite = s;
    } else if (id == DRAWCMD_TRIANGLE) {
      drawcmd_unpack_triangle(scene, &triangle);
    } else if (id == DRAWCMD_PASSES) {
      threadstream_unpack_int(scene);
      threadstream_unpack_int(scene);
      DrawPassHeader h;
      drawcmd_unpack_pass_header(scene, &h);
    } else {
      drawcmd_skip(scene, id);
    }
  }
  // Set attributes carry over (r 1, flip_horizontally, blendmode 3); unset ones take defaults: g
  // 255, flip_vertically 0, tile_w -1, angle_anchor_x 0.5, and for the triangle a 255 and
  // blendmode 1.
  EXPECT_EQ(sprite.r, 1);
  EXPECT_EQ(sprite.g, 255);
  EXPECT_EQ(sprite.flip_horizontally, 1u);
  EXPECT_EQ(sprite.flip_vertically, 0u);
  EXPECT_EQ(sprite.tile_w, -1.0f);
  EXPECT_EQ(sprite.angle_anchor_x, 0.5f);
  EXPECT_EQ(sprite.blendmode, 3);
  EXPECT_EQ(triangle.r, 2);
  EXPECT_EQ(triangle.a, 255);
  EXPECT_EQ(triangle.source_x3, 4.0f);
  EXPECT_EQ(triangle.blendmode, 1);
}

TEST_F(PassWalkTest, MixedLayersPackSpriteHashesNativelyAndTheRestThroughDrawPrimitive) {
  // In primitives and reserved, a Hash marked :sprite packs natively; the :solid Hash and the
  // SpriteObject go through draw_primitive, and nil is skipped.
  run("main_pass.primitives.push(nil, { x: 1, primitive_marker: :sprite }, { x: 2, primitive_marker: :solid }, "
      "SpriteObject.new(x: 3)); main_pass.reserved << { x: 4, primitive_marker: :sprite }");
  EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 1 0 | ") + kEmptyMain +
                          " | sprite 'pixel' 1 0 0 0 | label 'primitive' 2 0 | label 'primitive' 3 0 | "
                          "label 'primitive' 4 0 | end");
}

TEST_F(PassWalkTest, APrimitivesHookDrawsThePassInsteadOfItsLayers) {
  // A primitives(pass) method on the runtime is called in place of the layers: the solid is not
  // drawn, and the border shows the pass width 1280.
  run("main_pass.solids << { x: 1 }; def $rt.primitives(pass); $ffi.draw_border(pass.width, 0, 1, 1, nil, nil, "
      "nil, nil); end");
  EXPECT_EQ(walked(), std::string("pixels 'pa' 1 1 | passes 1 0 | ") + kEmptyMain + " | border 1280 0 1 1 | end");
}

TEST_F(PassWalkTest, ScreenshotsFollowThePassesCommand) {
  // A truthy screenshot sets the passes flag to 1, and draw_screenshots runs after the passes, its
  // command following the last end.
  run("$rt.screenshot = [1]");
  EXPECT_EQ(walked(), "pixels 'pa' 1 1 | passes 1 1 | pass 230 230 230 255 screen 1280 720 0 1 | end | "
                      "screenshot 'shot.png'");
  EXPECT_EQ(eval("$rt.calls"), "[:pixel_arrays, :passes, :take_screenshot, :draw_screenshots]");
}

TEST_F(PassWalkTest, NothingHappensWithoutAnOpenScene) {
  // Without a current scene the walk returns 0 without calling the runtime, and
  // draw_output_element packs nothing.
  drawcmd_set_current_scene(nullptr);
  EXPECT_EQ(pack_render_passes(&walk), 0);
  EXPECT_EQ(eval("$rt.calls"), "[]");
  draw_output_element(&walk, run("{ x: 1 }"));
  EXPECT_EQ(scene->used, 0u);
}

// A frame's cost does not grow allocations with its sprites: the walk's own work is fixed
// per pass, and every Hash sprite is packed without allocating.
TEST_F(PassWalkTest, MoreHashSpritesCostNoMoreAllocations) {
  // Two warm walks first, so only the third, counted one reflects steady per-frame cost.
  auto allocations_for = [this](int sprites) {
    run("main_pass.sprites.clear; " + std::to_string(sprites) +
        ".times { |i| main_pass.sprites << { x: i, y: i, w: 8, h: 8, path: 'b.png', angle: 0, a: 255 } }");
    walked();  // warm: the scene grows, the VM's stacks and caches settle
    walked();
    draw_test::SdlAllocationCounter counting;
    // Counts are reset after the counter is set up, so only the restart and one walk are counted.
    draw_test::allocation_counts = {};
    restart_scene();
    pack_render_passes(&walk);
    return draw_test::allocation_counts;
  };
  const draw_test::AllocationCounts few = allocations_for(10);
  const draw_test::AllocationCounts many = allocations_for(2000);
  // Neither frame allocates through SDL; the VM's count may differ by a small slack, far below one
  // allocation per sprite.
  EXPECT_EQ(few.sdl, 0);
  EXPECT_EQ(many.sdl, 0);
  // A few allocations of the VM's own (heap pages, GC) may fall in either frame; one per
  // sprite would be thousands.
  EXPECT_LT(many.vm, few.vm + 10);
}

}  // namespace
