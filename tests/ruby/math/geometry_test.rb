# A game object that is a rect through its own accessors.
class Box
  include TARVIK::Geometry
  attr_accessor :x, :y, :w, :h

  def initialize(x, y, w = 0, h = 0)
    @x = x
    @y = y
    @w = w
    @h = h
  end

  def shift_rect(dx, dy)
    Box.new(@x + dx, @y + dy, @w, @h)
  end

  def to_s
    "Box(#{@x}, #{@y}, #{@w}, #{@h})"
  end

  def inspect
    to_s
  end
end

# Answers x and y only: not a rect.
class Dot
  attr_reader :x, :y

  def initialize(x, y)
    @x = x
    @y = y
  end

  def to_s
    "Dot(#{@x}, #{@y})"
  end

  def inspect
    to_s
  end
end

# Positional readers for one plain Array, as the primitive layer gives a
# marked Array rect: x, y, w, h are elements 0 to 3.
module ArrayRectReaders
  def x
    self[0]
  end

  def y
    self[1]
  end

  def w
    self[2]
  end

  def h
    self[3]
  end
end

def close?(a, b)
  (a - b).abs < 1e-9
end

class GeometryRectTest < HvTest
  G = TARVIK::Geometry

  def test_intersect_rect_needs_more_than_touching_by_default
    a = { x: 0, y: 0, w: 10, h: 10 }
    cases = [
      [{ x: 10, y: 0, w: 10, h: 10 }, 0.1, false],
      [{ x: 9.7, y: 0, w: 10, h: 10 }, 0.1, true],
      [{ x: 9.85, y: 0, w: 10, h: 10 }, 0.1, false],
      [{ x: 10, y: 0, w: 10, h: 10 }, 0, true],
      [{ x: 0, y: 10, w: 10, h: 10 }, 0.1, false],
      [{ x: -5, y: -5, w: 30, h: 30 }, 0.1, true],
      [{ x: 11, y: 0, w: 10, h: 10 }, 0, false],
      [{ x: 0, y: -11, w: 10, h: 10 }, 0, false]
    ]
    cases.each do |b, tolerance, expected|
      assert_equal expected, G.intersect_rect?(a, b, tolerance), "#{b} tolerance #{tolerance}"
      assert_equal expected, G.intersect_rect?(b, a, tolerance), "#{b} (swapped) tolerance #{tolerance}"
    end
    assert_equal true, Box.new(0, 0, 10, 10).intersect_rect?(Box.new(9.7, 0, 10, 10))
    assert_equal false, Box.new(0, 0, 10, 10).intersect_rect?(Box.new(10, 0, 10, 10))
  end

  def test_intersect_rect_failures_keep_their_class_and_name_the_rects
    e = assert_raises(TypeError) { G.intersect_rect?({ x: 0, y: 0 }, { x: 0, y: 0, w: 1, h: 1 }) }
    assert e.message.start_with?("* ERROR:\n:intersect_rect? failed for\n- rect_one: {:x=>0, :y=>0}\n- rect_two: "), e.message
    e = assert_raises(StandardError) { G.intersect_rect?(Dot.new(0, 0), Box.new(0, 0, 1, 1)) }
    assert e.message.include?("- rect_one: Dot(0, 0)\n- rect_two: Box(0, 0, 1, 1)\n"), e.message
    assert e.message.include?("rect_one needs to implement the following methods: [:w, :h]\n\n" \
                              "You may want to try include the ~AttrRect~ module"), e.message
    assert !e.message.include?("rect_two needs"), e.message
  end

  def test_inside_rect
    outer = { x: 0, y: 0, w: 100, h: 100 }
    cases = [
      [outer, outer, 0.0, true],
      [{ x: 10, y: 10, w: 10, h: 10 }, outer, 0.0, true],
      [{ x: 95, y: 10, w: 10, h: 10 }, outer, 0.0, false],
      [{ x: -1, y: 10, w: 10, h: 10 }, outer, 0.0, false],
      [{ x: -1, y: 10, w: 10, h: 10 }, outer, 1, true],
      [{ x: 10, y: 95, w: 10, h: 10 }, outer, 0.0, false],
      [{ x: 10, y: -1, w: 10, h: 10 }, outer, 0.0, false]
    ]
    cases.each do |inner, out, tolerance, expected|
      assert_equal expected, G.inside_rect?(inner, out, tolerance), "#{inner} in #{out}"
    end
    assert_nil G.inside_rect?(nil, outer)
    assert_nil G.inside_rect?(outer, false)
    assert_equal true, Box.new(1, 1, 2, 2).inside_rect?(outer)
    e = assert_raises(StandardError) { G.inside_rect?(Dot.new(1, 2), outer) }
    assert e.message.start_with?(":inside_rect? failed for inner_rect: Dot(1, 2) outer_rect: "), e.message
  end

  def test_point_inside_circle_is_strict
    center = { x: 0, y: 0 }
    assert_equal false, G.point_inside_circle?({ x: 3, y: 4 }, center, 5)
    assert_equal true, G.point_inside_circle?({ x: 3, y: 3.9 }, center, 5)
    assert_equal true, Box.new(1, 1).point_inside_circle?(center, 2)
    e = assert_raises(StandardError) { G.point_inside_circle?(Dot.new(0, 0), center, nil) }
    assert e.message.start_with?(":point_inside_circle? failed for point: Dot(0, 0) circle_center_point: "), e.message
  end

  def test_the_deprecated_names_raise
    e = assert_raises(RuntimeError) { G.intersects_rect?(1, 2) }
    assert e.message.start_with?("intersects_rect? (with an \"s\") has been deprecated.\nUse intersect_rect? instead"), e.message
    assert_raises(RuntimeError, "has been deprecated") { Box.new(0, 0).intersects_rect?(Box.new(0, 0)) }
    assert_raises(RuntimeError, ":angle_given_point has been deprecated use :angle_from instead.") do
      Box.new(0, 0).angle_given_point(Box.new(1, 1))
    end
    assert_equal [:x, :y, :w, :h], G.contract_intersect_rect?
  end
end

class GeometryPointTest < HvTest
  G = TARVIK::Geometry

  def test_angles_in_degrees
    origin = { x: 0, y: 0 }
    cases = [
      [:angle_to, { x: 1, y: 0 }, 360.0],
      [:angle_to, { x: 0, y: 1 }, 90.0],
      [:angle_to, { x: -1, y: 0 }, 180.0],
      [:angle_to, { x: 0, y: -1 }, 270.0],
      [:angle_from, { x: 1, y: 0 }, 180.0],
      [:angle_from, { x: 0, y: 1 }, 270.0]
    ]
    cases.each do |name, target, expected|
      actual = G.send(name, origin, target)
      assert close?(actual, expected), "#{name} #{target}: #{actual}"
    end
    assert_equal 360.0, G.angle_to(origin, { x: 1, y: 0 })
    assert close?(Box.new(0, 0).angle_to(Box.new(0, 5)), 90)
    assert close?(Box.new(0, 0).angle_from(Box.new(0, 5)), 270)
  end

  def test_angle_failures_name_the_points_once
    e = assert_raises(StandardError) { G.angle_to(Dot.new(0, 0), 5) }
    assert e.message.start_with?(":angle_to failed for start_point: Dot(0, 0) end_point: 5.\n"), e.message
    assert !e.message.include?(":angle_from failed"), e.message
    e = assert_raises(StandardError) { G.angle_from(5, Dot.new(0, 0)) }
    assert e.message.start_with?(":angle_from failed for start_point: 5 end_point: Dot(0, 0).\n"), e.message
  end

  def test_distance
    assert_equal 5.0, G.distance({ x: 0, y: 0 }, { x: 3, y: 4 })
    assert_equal 0.0, G.distance(Box.new(2, 2), Box.new(2, 2))
    e = assert_raises(StandardError) { G.distance(Dot.new(0, 0), 7) }
    assert e.message.start_with?(":distance failed for point_one: Dot(0, 0) point_two 7.\n"), e.message
  end

  def test_rotate_point_keeps_the_other_keys
    rotated = G.rotate_point({ x: 1, y: 0, id: 7 }, 90)
    assert close?(rotated[:x], 0) && close?(rotated[:y], 1), rotated.to_s
    assert_equal 7, rotated[:id]
    around = G.rotate_point({ x: 2, y: 1 }, 90, { x: 1, y: 1 })
    assert close?(around[:x], 1) && close?(around[:y], 2), around.to_s
    half_turn = G.rotate_point({ x: 3, y: 4 }, 180)
    assert close?(half_turn[:x], -3) && close?(half_turn[:y], -4), half_turn.to_s
  end

  def test_cubic_bezier
    assert_equal 0, G.cubic_bezier(0, 0, 0, 1, 1)
    assert_equal 7, G.cubic_bezier(1, 3, 5, 6, 7)
    assert_equal 0.5, G.cubic_bezier(0.5, 0, 0, 1, 1)
    assert_equal 1.0, G.cubic_bezier(0.5, 1, 1, 1, 1)
  end
end

class GeometryRectBuildingTest < HvTest
  G = TARVIK::Geometry

  def test_scale_rect_on_array_hash_and_object
    array = [100, 100, 200, 200, "sprite.png", 0].extend(ArrayRectReaders)
    assert_equal [150.0, 150.0, 100.0, 100.0, "sprite.png", 0], G.scale_rect(array, 0.5, 0.5, 0.5)
    assert_equal [100, 100, 200, 200, "sprite.png", 0], array

    hash = { x: 100, y: 100, w: 200, h: 200, path: "p" }
    scaled = G.scale_rect(hash, 0.5, 0.5)
    assert_equal({ x: 150.0, y: 150.0, w: 100.0, h: 100.0, path: "p" }, scaled)
    assert !scaled.equal?(hash)
    assert_equal 200, hash[:w]

    box = Box.new(100, 100, 200, 200)
    assert box.equal?(G.scale_rect(box, 0.5, [0.5]))
    assert_equal [150.0, 150.0, 100.0, 100.0], [box.x, box.y, box.w, box.h]
  end

  def test_scale_rect_anchors
    rect = { x: 0, y: 0, w: 100, h: 100 }
    cases = [
      [[], 0.0, 0.0],
      [[nil], 0.0, 0.0],
      [[1], 50.0, 50.0],
      [[1, 0], 50.0, 0.0],
      [[[1, 0]], 50.0, 0.0],
      [[0, false], 0.0, 0.0],
      [[nil, 1], 0.0, 50.0]
    ]
    cases.each do |anchors, x, y|
      scaled = G.scale_rect(rect, 0.5, *anchors)
      assert_equal [x, y, 50.0, 50.0], [scaled[:x], scaled[:y], scaled[:w], scaled[:h]], "anchors #{anchors}"
    end
  end

  def test_scale_rect_extended_without_keywords_gives_floats
    assert_equal [1.0, 2.0, 3.0, 4.0], G.scale_rect_extended([1, 2, 3, 4].extend(ArrayRectReaders))
    assert_equal({ x: 1.0, y: 2.0, w: 3.0, h: 4.0 }, G.scale_rect_extended({ x: 1, y: 2, w: 3, h: 4 }))
    assert_equal({ x: 10.0, y: 0.0, w: 40.0, h: 10.0 },
                 G.scale_rect_extended({ x: 0, y: 0, w: 80, h: 10 }, percentage_x: 0.5, anchor_x: 0.25))
    box = Box.new(1, 2, 3, 4)
    box.scale_rect_extended(percentage_y: 2, anchor_y: 0.5)
    assert_equal [1.0, 0.0, 3.0, 8], [box.x, box.y, box.w, box.h]
  end

  def test_scale_rect_failures_name_their_arguments
    e = assert_raises(StandardError) { G.scale_rect_extended(Dot.new(1, 2), percentage_x: 2) }
    assert e.message.start_with?(":scale_rect_extended failed for rect: Dot(1, 2) percentage_x: 2 percentage_y: 1.0 " \
                                 "anchors_x: 0.0 anchor_y: 0.0.\n"), e.message
    e = assert_raises(StandardError) { G.scale_rect(Dot.new(1, 2), 2, 1) }
    assert e.message.start_with?(":scale_rect failed for rect: Dot(1, 2) percentage: 2 anchors [1 (x), 1 (y)].\n"), e.message
  end

  def test_center_inside_rect_returns_a_moved_copy
    rect = { x: 0, y: 0, w: 10, h: 10 }
    other = { x: 100, y: 100, w: 50, h: 30 }
    assert_equal({ x: 120.0, y: 110.0, w: 10, h: 10 }, G.center_inside_rect(rect, other))
    assert_equal({ x: 120.0, y: 100, w: 10, h: 10 }, G.center_inside_rect_x(rect, other))
    assert_equal({ x: 100, y: 110.0, w: 10, h: 10 }, G.center_inside_rect_y(rect, other))
    assert_equal({ x: 0, y: 0, w: 10, h: 10 }, rect)
    moved = Box.new(0, 0, 10, 10).center_inside_rect(Box.new(0, 0, 20, 20))
    assert_equal [5.0, 5.0], [moved.x, moved.y]
    e = assert_raises(StandardError) { G.center_inside_rect_y(Dot.new(0, 0), other) }
    assert e.message.start_with?("* ERROR:\ncenter_inside_rect_y for self TARVIK::Geometry and other_rect "), e.message
  end

  def test_rect_center_point_and_anchor_rect
    assert_equal({ x: 5.0, y: 2.5 }, G.rect_center_point({ x: 0, y: 0, w: 10, h: 5 }))
    assert_equal({ x: 6.0, y: 7.0 }, Box.new(1, 2, 10, 10).rect_center_point)
    anchored = Box.new(100, 100, 20, 10).anchor_rect(0.5, 1)
    assert_equal [90.0, 90], [anchored.x, anchored.y]
  end

  def test_rect_to_line_runs_along_the_bottom_edge
    rect = { x: 0, y: 0, w: 10, h: 5 }
    line = G.rect_to_line(rect)
    assert_equal [0, 0, 9, 5], [line[:x], line[:y], line[:x2], line[:y2]]
    assert_equal :line, line[:primitive_marker]
    assert_equal({ x: 0, y: 0, w: 10, h: 5 }, rect)
  end

  def test_to_square_failure_names_its_arguments
    e = assert_raises(StandardError) { G.to_square(nil, 1, 2) }
    assert e.message.start_with?(":to_square failed for size:  x: 1 y: 2 anchor_x: 0.5 anchor_y: 0.5.\n"), e.message
  end
end

class GeometryLineTest < HvTest
  G = TARVIK::Geometry

  def test_shift_line_copies_arrays_and_hashes
    array = [0, 0, 10, 10, 255]
    assert_equal [1, 2, 11, 12, 255], G.shift_line(array, 1, 2)
    assert_equal [0, 0, 10, 10, 255], array
    hash = { x: 0, y: 0, x2: 10, y2: 10, r: 255 }
    assert_equal({ x: 1, y: 2, x2: 11, y2: 12, r: 255 }, G.shift_line(hash, 1, 2))
    assert_equal 0, hash[:x]
    assert_raises(RuntimeError, "shift_line for 5 is not supported.") { G.shift_line(5, 1, 1) }
  end

  def test_line_slope
    cases = [
      [{ x: 0, y: 0, x2: 5, y2: 0 }, nil, 0],
      [{ x: 0, y: 0, x2: 2, y2: 1 }, nil, 0.5],
      [{ x: 2, y: 1, x2: 0, y2: 0 }, nil, 0.5],
      [{ x: 0, y: 0, x2: 0, y2: 5 }, nil, nil],
      [{ x: 0, y: 0, x2: 0, y2: 5 }, 100, 100],
      [{ x: 0, y: 5, x2: 0, y2: 0 }, 100, -100],
      [{ x: 0, y: 5, x2: 0, y2: 0, replace_infinity: 7 }, nil, -7],
      [{ x: 0, y: 5, x2: 0, y2: 0, replace_infinity: 7 }, 9, -9]
    ]
    cases.each do |line, replace, expected|
      assert_equal expected, G.line_slope(line, replace_infinity: replace), "#{line} with #{replace.inspect}"
    end
    e = assert_raises(RuntimeError) { G.line_slope({ x: 1, y: 1, x2: 1, y2: 1 }) }
    assert_equal "* ERROR: ~Geometry::line_slope~\n  I was given a line with zero length and can't compute its slope:\n  " \
                 "{:x=>1, :y=>1, :x2=>1, :y2=>1}\n", e.message
  end

  def test_line_y_intercept
    assert_equal 1.0, G.line_y_intercept({ x: 2, y: 2, x2: 4, y2: 3 })
    assert_equal 0, G.line_y_intercept({ x: 3, y: 0, x2: 5, y2: 0 })
    e = assert_raises(RuntimeError) { G.line_y_intercept({ x: 1, y: 0, x2: 1, y2: 5 }) }
    assert e.message.start_with?("* ERROR: ~Geometry::line_y_intercept~\nThe following exception was thrown for line: " \
                                 "{:x=>1, :y=>0, :x2=>1, :y2=>5}\n"), e.message
    assert e.message.end_with?("\n\nConsider passing in ~replace_infinity: VALUE~ to handle for vertical lines.\n"), e.message
    assert_equal(-100, G.line_y_intercept({ x: 1, y: 0, x2: 1, y2: 5 }, replace_infinity: 100))
  end

  def test_angle_between_lines
    flat = { x: 0, y: 0, x2: 1, y2: 0 }
    up = { x: 0, y: 0, x2: 1, y2: 1 }
    down = { x: 0, y: 0, x2: 1, y2: -1 }
    assert close?(G.angle_between_lines(up, flat), 45)
    assert close?(G.angle_between_lines(flat, up), -45)
    assert close?(G.angle_between_lines(up, down).abs, 90)
    assert_equal 0.0, G.angle_between_lines(flat, flat)
  end

  def test_line_rise_run
    cases = [
      [{ x: 0, y: 0, x2: 2, y2: 4 }, { x: 0.5, y: 1.0 }],
      [{ x: 0, y: 0, x2: 4, y2: 2 }, { x: 1.0, y: 0.5 }],
      [{ x: 0, y: 0, x2: -4, y2: 2 }, { x: -1.0, y: 0.5 }],
      [{ x: 0, y: 0, x2: 2, y2: -4 }, { x: 0.5, y: -1.0 }],
      [{ x: 0, y: 0, x2: 3, y2: 3 }, { x: 1.0, y: 1.0 }],
      [{ x: 0, y: 0, x2: -3, y2: 3 }, { x: -1.0, y: 1.0 }],
      [{ x: 1, y: 1, x2: 1, y2: 1 }, { x: 0.0, y: 0.0 }]
    ]
    cases.each do |line, expected|
      assert_equal expected, G.line_rise_run(line), line.to_s
    end
  end

  def test_ray_test
    flat = { x: 0, y: 0, x2: 1, y2: 0 }
    falling = { x: 0, y: 1, x2: 1, y2: 0 }
    cases = [
      [{ x: 0, y: 1 }, flat, :left],
      [{ x: 0, y: -1 }, flat, :right],
      [{ x: 5, y: 0 }, flat, :on],
      [{ x: 0, y: 1 }, { x: 1, y: 0, x2: 0, y2: 0 }, :left],
      [{ x: 0, y: 0 }, falling, :left],
      [{ x: 1, y: 1 }, falling, :right],
      [{ x: 0.5, y: 0.5 }, falling, :on]
    ]
    cases.each do |point, line, expected|
      assert_equal expected, G.ray_test(point, line), "#{point} against #{line}"
    end
  end

  def test_line_rect
    assert_equal({ x: 3.0, y: 0, w: 4, h: 10 }, G.line_rect({ x: 5, y: 0, x2: 5, y2: 10 }, min_w: 4))
    assert_equal({ x: 2, y: 1, w: 8, h: 9 }, G.line_rect({ x: 10, y: 10, x2: 2, y2: 1 }))
    assert_equal({ x: 0, y: 4.0, w: 10, h: 2 }, G.line_rect({ x: 0, y: 5, x2: 10, y2: 5 }, min_h: 2))
    e = assert_raises(RuntimeError) { G.line_rect({ x: 0, y: 0, x2: 1, y2: 1 }, min_w: -1) }
    assert_equal "* ERROR: ~Geometry::line_rect~\n  ~min_w~ and ~min_h~ must be greater than min\n" \
                 "  line:  {:x=>0, :y=>0, :x2=>1, :y2=>1}\n  min_w: -1\n  min_h: 0\n", e.message
  end

  def test_line_intersect_meets_beyond_the_segments
    cases = [
      [{ x: 0, y: 0, x2: 2, y2: 0 }, { x: 0, y: 1, x2: 2, y2: 1 }, nil],
      [{ x: 0, y: 0, x2: 2, y2: 2 }, { x: 0, y: 2, x2: 2, y2: 0 }, { x: 1.0, y: 1.0 }],
      [{ x: 0, y: 0, x2: 1, y2: 1 }, { x: 3, y: 0, x2: 2, y2: 1 }, { x: 1.5, y: 1.5 }],
      [{ x: 0, y: 0, x2: 0, y2: 4 }, { x: -1, y: 2, x2: 1, y2: 2 }, { x: 0.0, y: 2.0 }]
    ]
    cases.each do |one, two, expected|
      assert_equal expected, G.line_intersect(one, two), "#{one} x #{two}"
    end
    e = assert_raises(RuntimeError) { G.line_intersect({ x: 0, y: 0, x2: 1, y2: 1 }, Dot.new(1, 2)) }
    assert e.message.start_with?("* ERROR: ~Geometry::line_intersect~\nThe following exception was thrown for line_one: " \
                                 "{:x=>0, :y=>0, :x2=>1, :y2=>1}, line_two: Dot(1, 2)\n"), e.message
  end
end
