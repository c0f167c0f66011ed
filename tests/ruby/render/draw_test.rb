eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# An object primitive with only the readers it is given.
class Readers
  def initialize(values)
    values.each { |name, value| define_singleton_method(name) { value } }
  end
end

class SpriteObject
  include AttrSprite
end

# Draws itself; any attribute read would raise.
class SelfDrawn
  attr_reader :given

  def draw_override(ffi_draw)
    @given = ffi_draw
    :drawn
  end
end

# The facade over a recording FFI::Draw: what each primitive becomes.
class DrawFacadeTest < HvTest
  def runtime
    rt = RuntimeFixture.create
    rt.ffi_draw.calls.clear
    rt
  end

  def test_each_primitive_becomes_one_call
    rt = runtime
    entity = TARVIK::OpenEntity.new
    entity.x = 1
    entity.y = 2
    entity.w = 3
    entity.h = 4
    ship = SpriteObject.new
    ship.x = 3
    ship.y = 4
    ship.x2 = 5
    ship.y2 = 6
    ship.x3 = 7
    ship.y3 = 8
    ship.source_x3 = 9
    [
      [:draw_solid, { x: 0, y: 0, w: 10, h: 10 }, [:draw_solid_2, 0, 0, 10, 10, nil, nil, nil, nil, 1]],
      [:draw_solid, [0, 0, 10, 10, 255, 0, 0].solid, [:draw_solid_2, 0, 0, 10, 10, 255, 0, 0, nil, 1]],
      [:draw_solid, [0, 0, 10, 10, "x.png"].solid, [:draw_solid_2, 0, 0, 10, 10, 0, 0, 0, 255, 1]],
      [:draw_solid, entity, [:draw_solid_2, 1, 2, 3, 4, nil, nil, nil, nil, 1]],
      [:draw_solid, { x: 0, y: 0, x2: 10, y2: 0, x3: 5, y3: 8, blendmode_enum: 2 },
       [:draw_triangle, 0, 0, 10, 0, 5, 8, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, 2]],
      [:draw_solid, { x: 0, y: 0, w: false, x2: 1, y2: 1, x3: 2, y3: 0, r: 9 },
       [:draw_triangle, 0, 0, 1, 1, 2, 0, 9, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, 1]],
      [:draw_sprite, [0, 0, 16, 16, :ship].sprite,
       [:draw_sprite_4, 0, 0, 16, 16, "ship", nil, nil, nil, nil, nil, nil, nil, nil, nil, false, false,
        nil, nil, nil, nil, nil, nil, 1]],
      [:draw_sprite, [0, 0, 16, 16],
       [:draw_sprite_4, 0, 0, 16, 16, "pixel", nil, nil, nil, nil, nil, nil, nil, nil, nil, false, false,
        nil, nil, nil, nil, nil, nil, 1]],
      [:draw_sprite, [1, 2, 3, 4, "p", 45, 128, 1, 2, 3, 5, 6, 7, 8, 0, nil, 0.1, 0.2, 9, 10, 11, 12, 4].sprite,
       [:draw_sprite_4, 1, 2, 3, 4, "p", 45, 128, 1, 2, 3, 5, 6, 7, 8, true, false, 0.1, 0.2, 9, 10, 11, 12, 4]],
      [:draw_sprite, { x: 1, w: 2, path: :ship }, [:draw_sprite_hash, { x: 1, w: 2, path: :ship }]],
      [:draw_sprite, ship,
       [:draw_triangle, 3, 4, 5, 6, 7, 8, 255, 255, 255, 255, "pixel", nil, nil, nil, nil, 9, nil, 1]],
      [:draw_sprite, { x: 0, y: 0, x2: 1, y2: 1, x3: 2, y3: 0, path: "t.png", r: 0, a: 7 },
       [:draw_triangle, 0, 0, 1, 1, 2, 0, 0, 255, 255, 7, "t.png", nil, nil, nil, nil, nil, nil, 1]],
      [:draw_label, { x: 1, y: 2 }, [:draw_label_3, 1, 2, "", nil, nil, nil, nil, nil, nil, nil, 2, 1]],
      [:draw_label, { x: 1, y: 2, text: 42, font: :mono, vertical_alignment_enum: 0, blendmode_enum: 3, r: 4 },
       [:draw_label_3, 1, 2, "42", nil, nil, 4, nil, nil, nil, "mono", 0, 3]],
      [:draw_label, [10, 20, "hi", 1, 2, 3].label, [:draw_label_3, 10, 20, "hi", 0, 0, 1, 2, 3, nil, nil, 2, 1]],
      [:draw_line, { x: 5, y: 5 }, [:draw_line_2, 5, 5, 5, 5, nil, nil, nil, nil, 1]],
      [:draw_line, { x: 5, y: 5, w: 10 }, [:draw_line_2, 5, 5, 14, 5, nil, nil, nil, nil, 1]],
      [:draw_line, { x: 5, y: 5, w: 0, h: 3 }, [:draw_line_2, 5, 5, 5, 7, nil, nil, nil, nil, 1]],
      [:draw_line, { x: 5, y: 5, x2: 0, y2: 0 }, [:draw_line_2, 5, 5, 0, 0, nil, nil, nil, nil, 1]],
      [:draw_line, [0, 0, 10, 10, 255, 0, 0, 255, 2].line, [:draw_line_2, 0, 0, 10, 10, 255, 0, 0, 255, 2]],
      [:draw_border, { x: 1, y: 2, w: 3, h: 4, b: 9 }, [:draw_border_2, 1, 2, 3, 4, nil, nil, 9, nil, 1]],
      [:draw_screenshot, { path: "shot.png", x: 0, y: 0, w: 10, h: 10, angle: 5, r: 255, a: 0, tile_x: 3 },
       [:draw_screenshot, "shot.png", 0, 0, 10, 10, 5, 0, 255, nil, nil, 3, nil, nil, nil, false, false,
        nil, nil, nil, nil, nil, nil]],
      # No key colour: a tolerance below zero, which keys no pixel.
      [:draw_screenshot, [0, 0, 1280, 720, :s].sprite,
       [:draw_screenshot, "s", 0, 0, 1280, 720, -1, nil, nil, nil, nil, nil, nil, nil, nil, false, false,
        nil, nil, nil, nil, nil, nil]],
      [:draw_screenshot, { path: "s", w: 4, h: 4, angle: 9 },
       [:draw_screenshot, "s", nil, nil, 4, 4, -1, nil, nil, nil, nil, nil, nil, nil, nil, false, false,
        nil, nil, nil, nil, nil, nil]],
      # Any one key field keeps the key, the others packing as 0.
      [:draw_screenshot, { path: "s", w: 4, h: 4, b: 0 },
       [:draw_screenshot, "s", nil, nil, 4, 4, nil, nil, nil, nil, 0, nil, nil, nil, nil, false, false,
        nil, nil, nil, nil, nil, nil]]
    ].each do |method, primitive, expected|
      rt.ffi_draw.calls.clear
      rt.send(method, primitive)
      assert_equal [expected], rt.ffi_draw.calls, "#{method} #{primitive.inspect}"
    end
  end

  def test_nil_and_self_drawn_primitives
    rt = runtime
    [:draw_solid, :draw_sprite, :draw_label, :draw_line, :draw_border, :draw_screenshot, :draw_primitive].each do |m|
      assert_nil rt.send(m, nil)
    end
    [:draw_solid, :draw_sprite, :draw_label, :draw_line, :draw_border, :draw_screenshot].each do |m|
      drawn = SelfDrawn.new
      assert_equal :drawn, rt.send(m, drawn)
      assert drawn.given.equal?(rt.ffi_draw), "#{m} hands over the FFI::Draw instance"
    end
    assert_equal [], rt.ffi_draw.calls
  end

  def test_a_primitive_that_cannot_be_read_gets_the_conversion_error
    rt = runtime
    broken = Readers.new(x: 1, y: 2, w: 3, h: 4)
    error = assert_raises(RuntimeError) { rt.draw_border(broken) }
    assert error.message.start_with?("* ERROR:\nFailed to convert #{broken} for rendering (border).\n\n" \
                                     "A primitive must respond to :primitive_marker, and then subsequently\n" \
                                     "respond to ALL the methods required for that specific marker:\n")
    assert error.message.include?(":r method missing"), error.message
    [[:draw_solid, :solid], [:draw_sprite, :sprite], [:draw_label, :label], [:draw_line, :line],
     [:draw_screenshot, :screenshot]].each do |method, kind|
      assert_raises(RuntimeError, "for rendering (#{kind})") { rt.send(method, Object.new) }
    end
    assert_raises(RuntimeError, "Labels do not support :w.") do
      was_point = [0, 0, "hi"]
      was_point.x
      rt.draw_sprite(was_point.label)
    end
    assert_equal [], rt.ffi_draw.calls
  end

  def test_draw_primitive_dispatches_on_the_marker
    rt = runtime
    [
      [{ x: 0, y: 0, w: 1, h: 1, primitive_marker: :solid }, :draw_solid_2],
      [{ x: 0, y: 0, w: 1, h: 1, path: "p" }, :draw_sprite_hash],
      [{ x: 0, y: 0, text: "a" }, :draw_label_3],
      [{ x: 0, y: 0, x2: 1, y2: 1 }, :draw_line_2],
      [[0, 0, 1, 1].border, :draw_border_2],
      [[0, 0, 1, 1].sprite, :draw_sprite_4]
    ].each do |primitive, call|
      rt.ffi_draw.calls.clear
      rt.draw_primitive(primitive)
      assert_equal [call], rt.ffi_draw.calls.map { |c| c[0] }, primitive.inspect
    end
    assert_equal false, rt.paused? ? true : false
  end

  def test_draw_primitive_pauses_the_game_on_failure
    [Readers.new(primitive_marker: :circle), Readers.new(primitive_marker: :solid, w: 1, h: 1)].each do |primitive|
      rt = runtime
      report = rt.draw_primitive(primitive)
      assert rt.paused?
      assert_equal [], rt.ffi_draw.calls
      assert report.is_a?(String)
      assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("EXCEPTION")
    end
    rt = runtime
    text = rt.draw_primitive(Readers.new(primitive_marker: :circle))
    assert text.include?("I don't know how to use the above Readers with SDL's FFI. Please\n" \
                         "add a method on the object called ~primitive_marker~ that\n")
  end

  def test_pixel_arrays_upload_only_complete_ones
    rt = runtime
    short = rt.args.pixel_array(:short)
    short.w = 3
    short.h = 3
    short.pixels = [0] * 8
    full = rt.args.pixel_array("full")
    full.w = 2.0
    full.h = 1
    full.pixels = [0xFF0000FF, 0]
    assert_nil rt.pixel_arrays
    assert_equal [[:upload_pixel_array, "full", 2, 1, [0xFF0000FF, 0]]], rt.ffi_draw.calls
    assert_equal false, rt.paused? ? true : false

    rt.ffi_draw.define_singleton_method(:upload_pixel_array) { |*args| raise ArgumentError, "too big" }
    rt.pixel_arrays
    assert rt.paused?, "a refused upload pauses the game with a report"
    assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("too big")
  end

  def test_screenshots_of_the_screen_only
    rt = runtime
    assert_equal false, rt.take_screenshot
    rt.args.outputs[:target].screenshots << { path: "target.png", w: 1, h: 1 }
    assert_equal false, rt.take_screenshot, "a render target's screenshots are not taken"
    rt.args.outputs.screenshots << { path: "a.png", x: 0, y: 0, w: 1, h: 1 }
    rt.args.outputs.screenshots << [0, 0, 2, 2, "b.png"]
    assert_equal true, rt.take_screenshot
    assert_equal [], rt.ffi_draw.calls, "asking queues nothing"
    rt.draw_screenshots
    assert_equal ["a.png", "b.png"], rt.ffi_draw.calls_of(:draw_screenshot).map { |c| c[0] }
  end

  def test_passes_that_raise_pause_the_game
    rt = runtime
    assert rt.passes.equal?(rt.args.passes)
    rt.args.define_singleton_method(:passes) { raise "no passes" }
    assert_nil rt.passes, "nothing to draw"
    assert rt.paused?
    assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("no passes")
  end

  def test_one_shot_commands_only_on_change
    rt = runtime
    assert_equal true, rt.cursor_shown?
    rt.show_cursor
    rt.hide_cursor
    rt.hide_cursor
    rt.show_cursor
    rt.set_window_fullscreen(false)
    rt.set_window_fullscreen(false)
    rt.set_window_fullscreen
    rt.set_window_fullscreen(true)
    rt.set_system_cursor(:hand)
    rt.set_cursor("cursor.png")
    rt.set_cursor(nil, 3, 4)
    rt.reset_sprite("ship.png")
    rt.openurl("https://example.org")
    assert_equal [[:toggle_cursor, false], [:toggle_cursor, true], [:toggle_fullscreen, false],
                  [:toggle_fullscreen, true], [:set_system_cursor, "hand"], [:set_cursor, "cursor.png", 0, 0],
                  [:set_cursor, nil, 3, 4], [:unload_sprite, "ship.png"], [:openurl, "https://example.org"]],
                 rt.ffi_draw.calls
    rt.toast(:saved, "Saved.")
    assert rt.console.toast_ids.include?(:saved)
  end
end
