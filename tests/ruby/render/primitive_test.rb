eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# What Hashes, Arrays and attribute objects answer as primitives.
class HashPrimitiveTest < HvTest
  def test_kind_comes_from_the_keys_in_a_fixed_order
    [
      [{ x: 1, y: 2, text: "a", path: "p" }, :label],
      [{ path: "p", x3: 1 }, :sprite],
      [{ x3: 1, x2: 1 }, :solid],
      [{ x2: 1 }, :line],
      [{ x: 1, w: 2 }, nil],
      [{}, nil],
      [{ text: "a", primitive_marker: :border }, :border],
      [{ primitive_marker: nil, path: "p" }, nil]
    ].each do |hash, marker|
      assert_equal marker, hash.primitive_marker, hash.inspect
    end
  end

  def test_readers_and_their_fallbacks
    assert_equal 5, { x1: 5 }.x
    assert_equal 7, { x: 7, x1: 5 }.x
    assert_equal 3, { rect: { x: 3, y: 4, w: 5, h: 6 } }.x
    assert_equal 4, { point: { x: 3, y: 4 } }.y
    assert_equal 6, { rect: { x: 3, y: 4, w: 5, h: 6 } }.h
    assert_nil({ w: false }.w)
    assert_equal 0, { w: 0 }.w, "0 is a width"
    assert_equal 9, { x: 9 }.x1
    assert_equal 2, { rgb: [1, 2, 3] }.g
    assert_equal 4, { rgba: [1, 2, 3, 4] }.a
    assert_nil({ r: nil, rgb: [1, 2, 3] }.r, "a present key wins even when nil")
    assert_equal 30, { rgb: { r: 10, g: 20, b: 30 } }.b
    assert_equal 255, { rgb: [0, 0, 10, 10, 255].solid }.r, "a marked Array answers by its own layout"
    assert_nil({}.r)
    assert_equal 8, { x3: 8 }.x3
    assert_equal({ z: 1 }, { z: 1 }.rect)
    assert_equal 2, { rect: 2 }.rect
  end

  def test_writers
    h = {}
    h.x1 = 3
    h.y1 = 4
    h.w = 5
    h.path = :ship
    h.source_y = 1
    assert_equal({ x: 3, y: 4, w: 5, path: :ship, source_y: 1 }, h)
  end

  def test_kind_setters
    base = { x: 1 }
    converted = base.to_solid(r: 5)
    assert_equal({ x: 1, primitive_marker: :solid, r: 5 }, converted)
    assert_equal({ x: 1 }, base, "to_solid leaves the receiver alone")
    assert base.label!(text: "t").equal?(base)
    assert_equal({ x: 1, primitive_marker: :label, text: "t" }, base)
  end

  def test_old_kind_setters_warn_once_per_kind
    rt = RuntimeFixture.create
    h = { x: 1 }
    assert h.sprite.equal?(h)
    assert_equal :sprite, h[:primitive_marker]
    warnings = rt.ffi_misc.texts.select { |text| text.include?("~Hash#sprite~ is deprecated") }
    assert_equal 1, warnings.length
    assert warnings[0].start_with?("* WARNING: ~Hash#sprite~ is deprecated becuase it's poorly named. " \
                                   "Use ~Hash#sprite!~ instead.\n")
    assert warnings[0].include?("*** "), "the caller's backtrace closes the warning"
    { y: 2 }.sprite
    { sprite: 3 }.sprite
    assert_equal 1, rt.ffi_misc.texts.count { |text| text.include?("~Hash#sprite~ is deprecated") }

    assert_equal 9, { solid: 9 }.solid, "a Hash with the kind's key answers it, silently"
    assert_equal 0, rt.ffi_misc.texts.count { |text| text.include?("~Hash#solid~") }
    assert_equal :solid, { x: 1 }.solid[:primitive_marker]
    assert_equal 1, rt.ffi_misc.texts.count { |text| text.include?("~Hash#solid~ is deprecated") }
  end
end

class ArrayPrimitiveTest < HvTest
  def test_layouts_by_kind
    [
      [[10, 20], :point, { x: 10, y: 20, w: 0, h: 0, z: 0 }],
      [[1, 2, 3, 4], :rect, { x: 1, y: 2, w: 3, h: 4, right: 4, top: 6 }],
      [[0, 0, 10, 10, "x.png"], :solid, { r: 0, g: 0, b: 0, a: 255 }],
      [[0, 0, 10, 10, 1, 2, 3, 4, 2], :border, { r: 1, g: 2, b: 3, a: 4, blendmode_enum: 2, primitive_marker: :border }],
      [[0, 0, 10, 10, 255, 0, 0, 255, 2], :line, { x2: 10, y2: 10, r: 255, blendmode_enum: 2, w: nil, h: nil }],
      [[10, 20, "hi"], :label, { text: "hi", size_enum: 0, alignment_enum: 0, r: nil }],
      [[10, 20, "hi", 255, 0, 0], :label, { r: 255, g: 0, b: 0, a: nil, size_enum: 0, font: nil }],
      [[10, 20, "hi", 1, 2, 3, 4], :label, { r: 1, a: 4, alignment_enum: 0 }],
      [[10, 20, "hi", 2, 1], :label, { size_enum: 2, alignment_enum: 1, r: nil }],
      [[10, 20, "hi", 2, 1, 5, 6, 7, 8, "f.ttf", 0, 3], :label,
       { r: 5, a: 8, font: "f.ttf", vertical_alignment_enum: 0, blendmode_enum: 3 }],
      [[1, 2, 3, 4, "p.png", 45, 128, 1, 2, 3, 5, 6, 7, 8, true, false, 0.1, 0.2, 9, 10, 11, 12, 4], :sprite,
       { path: "p.png", angle: 45, a: 128, r: 1, g: 2, b: 3, tile_x: 5, tile_y: 6, tile_w: 7, tile_h: 8,
         flip_horizontally: true, flip_vertically: false, angle_anchor_x: 0.1, angle_anchor_y: 0.2,
         source_x: 9, source_y: 10, source_w: 11, source_h: 12, blendmode_enum: 4, angle_x: 0, angle_y: 0 }],
      [[1, 2, 3, 4], :sprite, { path: nil, angle: nil, a: nil }]
    ].each do |array, kind, expected|
      array.send(kind)
      expected.each do |name, value|
        assert_equal value, array.send(name), "#{array.inspect}.#{kind}.#{name}"
      end
    end
  end

  def test_writers_store_at_the_same_index
    s = [0, 0, 10, 10].solid
    s.r = 9
    s.blendmode_enum = 2
    assert_equal [0, 0, 10, 10, 9, nil, nil, nil, 2], s
    l = [1, 2, "a", 3, 4, 5].label
    l.b = 7
    assert_equal [1, 2, "a", 3, 4, 7], l
    sp = [0, 0, 1, 1].sprite
    sp.angle_x = 5
    assert_equal 0, sp.angle_x, "angle_x ignores writes"
    sp.path = "p"
    assert_equal "p", sp[4]
  end

  def test_short_label_refuses_the_long_form_fields
    [[1, 2, "a", 255, 0, 0], [1, 2, "a"], [1, 2, "a", 1, 2, 3, 4]].each do |array|
      array.label
      assert_raises(RuntimeError, "allows for text_size") { array.size_enum = 1 }
      assert_raises(RuntimeError, "allows for text_size") { array.alignment_enum = 1 }
    end
    long = [1, 2, "a", 0, 0].label
    long.size_enum = 3
    assert_equal 3, long.size_enum
  end

  def test_lazy_classification_and_later_kinds_on_top
    point = [0, 0]
    assert_equal 0, point.x
    assert_equal :pending, point.primitive_marker
    assert point.is_a?(TARVIK::Primitive::Point)

    rect = [0, 0, 10, 10]
    assert_equal 10, rect.w
    assert rect.is_a?(TARVIK::Primitive::Rect)
    assert_equal :pending, rect.primitive_marker

    label = [0, 0, "hi"]
    assert_equal "hi", label.text
    assert_equal :label, label.primitive_marker

    grown = [0, 0, 16, 16]
    grown.x
    grown.path
    assert_equal :sprite, grown.primitive_marker
    assert_equal 0, grown.x, "a point that became a sprite keeps its point methods"

    assert_equal [1, 2, 3, 4], [[1, 2], [3, 4]].rect
    nested = [5, 6, 10, 10, [255, 0, 0]]
    nested.solid
    assert_equal [5, 6, 10, 10, 255, 0, 0], nested
    assert_equal 255, nested.r
  end

  def test_module_order_decides_the_answers
    assert_equal({ x: 0, y: 0, w: 10, h: 10, primitive_marker: :rect }, [0, 0, 10, 10, 255].solid.to_hash)
    was_rect = [0, 0, 10, 10, 255]
    was_rect.w
    assert_equal({ x: 0, y: 0, z: 0, w: 10, h: 10, r: 255, g: nil, b: nil, a: nil, blendmode_enum: nil,
                   primitive_marker: :solid }, was_rect.solid.to_hash)
    assert_equal "hi", [0, 0, "hi"].label.w, "a label marked first answers w as a point"
    was_point = [0, 0, "hi"]
    was_point.x
    was_point.label
    assert_raises(RuntimeError, "Labels do not support :w.") { was_point.w }
    assert_raises(RuntimeError, "Labels do not support :h.") { was_point.h }
    line = [0, 0, 5, 6].line
    assert_nil line.w
    assert_equal({ x: 0, y: 0, x2: 5, y2: 6, z: 0, r: nil, g: nil, b: nil, a: nil, primitive_marker: :line,
                   blendmode_enum: nil }, line.to_hash)
  end

  def test_marking_keeps_a_module_in_its_place
    array = [0, 0, 10, 10]
    array.solid
    array.solid
    modules = array.singleton_class.ancestors.take_while { |m| m != Array }
    assert_equal modules.uniq, modules
    assert array.dup.primitive_marker.nil?, "a dup is a plain Array again"
  end

  def test_refusals
    frozen = assert_raises(FrozenError) { [1, 2].freeze.x }
    assert frozen.message.start_with?("* ERROR:\nThe primitive function ~x~ was invoked on array [1, 2], which\n" \
                                      "required the invocation of ~mark_as_point!~")
    assert_raises(FrozenError, "~text~") { [1, 2, "a"].freeze.text }

    ambiguous = assert_raises(RuntimeError) { [1, 2, 3].a }
    assert ambiguous.message.start_with?("* ERROR:\nThe invocation of :a is ambiguous on [1, 2, 3] ")
    assert ambiguous.message.end_with?("self.solid.a\nself.label.a\nself.sprite.a\nself.line.a\nself.border.a\n\n")
    to_hash = assert_raises(RuntimeError) { [1, 2].to_hash }
    assert to_hash.message.end_with?("self.border.to_hash\nself.rect.to_hash\nself.point.to_hash\n\n")

    triangle = assert_raises(RuntimeError) { [0, 0, 1, 1].x3 }
    assert triangle.message.start_with?("* ERROR: ~Array#x3~ is not supported, use a ~Hash~.\n")
    assert triangle.message.include?("path: \"sprites/square/blue.png\"")
    marked = [0, 0, 1, 1]
    marked.mark_as_triangle!
    assert_equal :triangle, marked.primitive_marker
    assert_raises(RuntimeError, "~Array#x~ is not supported") { marked.x }

    assert_raises(RuntimeError) { [1, 2, 3].r }
    assert_raises(RuntimeError, "rect.w_half has been deprecated. Use rect.w.half instead.") { [1, 2, 3, 4].w_half }
    assert_raises(RuntimeError, "rect.height_half has been deprecated. Use rect.h.half instead.") do
      [1, 2, 3, 4].height_half
    end
  end

  # A lazy method whose real answer lives in a module that is not mixed in
  # would ask itself again for ever.
  def test_a_lazy_method_nothing_answers_is_missing_not_a_loop
    rect = [0, 0, 10, 10]
    if rect.respond_to?(:inside_rect?) && TARVIK::Geometry.instance_methods.include?(:inside_rect?)
      assert_equal true, rect.inside_rect?([0, 0, 20, 20])
    else
      assert_raises(NoMethodError, "inside_rect?") { rect.inside_rect?([0, 0, 20, 20]) }
    end
    assert_equal 10, [0, 0, 10, 12].width
    assert_equal 12, [0, 0, 10, 12].height
  end

  def test_rect_helpers
    r = [10, 20, 30, 40, 1, 2, 3]
    r.rect
    assert_equal [11, 20, 30, 40, [1, 2, 3]], r.rect_shift_right(1)
    assert_equal [10, 17, 30, 40, [1, 2, 3]], r.rect_shift_down(3)
    assert_equal [15, 25, 30, 40, 1, 2, 3], r.shift_rect(5, 5)
    assert_equal [15, 25, 30, 40, 1, 2, 3], r.shift_rect([5, 5])
    assert_equal [0, 0, 10, 10], [0, 0, 10, 10].rect_shift_left(0)
    assert_equal [0, 0, 10, 10], [0, 0, 10, 10].rect
    assert_equal [40, 45, 10, 10, 255], [5, 5, 10, 10, 255].center_inside_rect([20, 30, 50, 40])
    assert_equal [40, 45, 10, 10], [5, 5, 10, 10].center_inside_rect([[20, 30, 50, 40]])
    assert_equal({ x: 1, y: 2, z: 0, w: 0, h: 0, primitive_marker: :point, k: 1 }, [1, 2].point.associate(k: 1))
    assert_equal [1, 2], [1, 2, 3, 4].point.point
  end

  def test_merge_goes_through_the_hash_kind_setter
    RuntimeFixture.create
    merged = [0, 0, 10, 10, 255, 0, 0].solid.merge(r: 1)
    assert_equal({ x: 0, y: 0, w: 10, h: 10, primitive_marker: :solid, r: 1 }, merged)
    assert_equal({ x: 1, y: 2, w: 3, h: 4, primitive_marker: :rect }, [1, 2, 3, 4].rect.merge({}))
  end

  def test_plural_converters_mark_every_element
    list = [[0, 0, 10, 10], [20, 20, 10, 10]]
    same = list.solids
    assert same.equal?(list)
    assert_equal [:solid, :solid], list.map { |s| s.primitive_marker }
    assert_equal [[0, 0, 10, 10], [20, 20, 10, 10]], list

    mixed = [{ x: 1 }, [[1, 2, "a"]], nil]
    mixed.labels
    assert_equal 2, mixed.length, "nil adds nothing; the nested label flattens"
    assert_equal :label, mixed[1].primitive_marker

    one = [1, 2, [3]]
    one.labels
    assert_equal [[1, 2, 3]], one, "a list holding a plain value is one primitive"

    coloured = [[1, [255, 0, 0]]]
    coloured.borders
    assert_equal :border, coloured[0].primitive_marker

    bad = assert_raises(FrozenError) { [[1, 2, 3, 4].freeze].sprites }
    assert bad.message.start_with?("* ERROR:\nArray#sprites\nFailed to convert [Array")
    assert bad.message.include?("respond to  ALL the methods required for that specific marker:\n\n")

    already = [[1, 2, "a"].label]
    already.sprites
    assert_equal :label, already[0].primitive_marker, "a primitive that has its kind keeps it"
  end

  def test_mark_assert_refuses_to_guess
    rt = RuntimeFixture.create
    assert [0, 0, 1, 1].solid.mark_assert!.is_a?(Array)
    symbol = assert_raises(RuntimeError) { [:solid, 0, 0, 1, 1].mark_assert! }
    assert_equal "* ERROR:\nCannot add [:solid, 0, 0, 1, 1] to outputs.(primitives|debug|reserved).\n\n" \
                 "The symbol marker has been deprecated. You need to remove the symbol and instead do the following:\n\n" \
                 "[0, 0, 1, 1].solid\n[0, 0, 1, 1].label\n[0, 0, 1, 1].sprite\n[0, 0, 1, 1].line\n[0, 0, 1, 1].border\n\n",
                 symbol.message
    assert rt.console.prompt_text.start_with?("$tarvik.grep_source [\":solid\", \"remove the symbol and call the " \
                                              ".solid method on the array.\"], [\":sprite\"")

    Kernel.global_tick_count += 1
    guess = assert_raises(RuntimeError) { [0, 0, 1, 1].mark_assert! }
    assert guess.message.include?("Auto-guessing the primitive has been deprecated. You need to mark [0, 0, 1, 1] " \
                                  "explicitly")
    assert guess.message.end_with?("self.solid\nself.label\nself.sprite\nself.line\nself.border\n\n")
    assert_equal "$tarvik.grep_source [\".primitives\", \"you may need to call one of the methods above on this line.\"]",
                 rt.console.prompt_text
  end
end

class AttrSpritePrimitiveTest < HvTest
  class Ship
    include AttrSprite
  end

  class Box
    include AttrRect
    def x; 1; end
    def y; 2; end
    def w; 3; end
    def h; 4; end
  end

  def test_attribute_objects
    ship = Ship.new
    ship.x1 = 5
    ship.y1 = 6
    ship.w = 10
    ship.h = 20
    assert_equal [5, 6, 15, 26], [ship.left, ship.bottom, ship.right, ship.top]
    assert_equal :sprite, ship.primitive_marker
    assert ship.sprite.equal?(ship)
    assert_nil ship.source_x3
    assert TARVIK::Primitive.resolved?(ship)
    box = Box.new
    assert_equal [1, 2, 4, 6, 1, 2], [box.left, box.bottom, box.right, box.top, box.x1, box.y1]
    assert_equal false, TARVIK::Primitive.resolved?(box), "an object without a marker needs classifying"
  end
end
