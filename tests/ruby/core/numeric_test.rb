eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# Runs the block with the game's tick count set, then puts it back.
def at_tick(tick)
  saved = Kernel.tick_count
  Kernel.tick_count = tick
  yield
ensure
  Kernel.tick_count = saved
end

class NumericArithmeticTest < HvTest
  def test_clamp_wrap_wraps_inside_both_bounds_in_either_order
    [[7, 0, 5, 1], [7, 5, 0, 1], [-1, 0, 3, 3], [3, 0, 3, 3], [4, 0, 3, 0], [-5, 0, 3, 3], [10, -2, 2, 0]].each do |n, min, max, expected|
      assert_equal expected, n.clamp_wrap(min, max), "#{n}.clamp_wrap(#{min}, #{max})"
    end
  end

  def test_idiv_truncates_toward_zero_for_every_sign
    [[7, 2, 3], [-7, 2, -3], [7, -2, -3], [-7, -2, 3], [6, 3, 2], [-6, 3, -2], [1, 4, 0], [-1, 4, 0],
     [7.5, 2, 3], [-7.5, 2, -3], [7, 2.5, 2]].each do |n, d, expected|
      assert_equal expected, n.idiv(d), "#{n}.idiv(#{d})"
    end
  end

  def test_idiv_of_large_integers_is_exact
    big = 2**62 + 1
    assert_equal big, big.idiv(1)
    assert_equal(-(2**61), (-big).idiv(2))
    assert_equal(-big, big.idiv(-1))
  end

  def test_idiv_of_the_smallest_integer_by_minus_one_raises_instead_of_trapping
    smallest = -(2**62) * 2
    assert_raises(RangeError) { smallest.idiv(-1) }
  end

  def test_idiv_by_zero_raises_a_zero_division_error
    [[5, 0], [5.0, 0], [0, 0], [-3, 0.0]].each do |n, d|
      assert_raises(ZeroDivisionError, "divided by 0") { n.idiv(d) }
    end
  end

  def test_clamp_ignores_a_nil_bound
    [[5, nil, 3, 3], [5, 7, nil, 7], [5, nil, nil, 5], [5, 0, 10, 5], [-2, 0, 10, 0], [12, 0, 10, 10]].each do |n, min, max, expected|
      assert_equal expected, n.clamp(min, max), "#{n}.clamp(#{min.inspect}, #{max.inspect})"
    end
    assert_equal 3, Numeric.clamp(5, nil, 3)
    assert_equal [255, 0, 12], [300, -4, 12.7].map(&:to_byte)
  end

  def test_towards_steps_by_magnitude_and_lands_on_the_target
    [[5, 10, 2, 7], [9, 10, 2, 10], [8, 10, 2, 10], [10, 10, 2, 10], [10, 5, 2, 8], [6, 5, 2, 5], [0, -1.5, 1, -1]].each do |n, target, step, expected|
      assert_equal expected, n.towards(target, step), "#{n}.towards(#{target}, #{step})"
    end
  end

  def test_percentage_of_is_limited_to_zero_and_one
    [[5, 10, 0.5], [20, 10, 1], [-3, 10, 0], [10, 10, 1.0], [3, 0, 1], [-3, 0, 0]].each do |n, d, expected|
      assert_equal expected, n.percentage_of(d), "#{n}.percentage_of(#{d})"
    end
  end

  def test_zero_of_zero_counts_as_done_not_nan
    assert_equal 1, 0.percentage_of(0)
    assert_equal 1, 0.0.percentage_of(0)
  end

  def test_lesser_and_greater_keep_self_on_a_tie
    assert_equal 1, 1.lesser(1.0)
    assert_equal 1, 1.greater(1.0)
    assert_equal 2, 5.lesser(2)
    assert_equal 5.5, 5.greater(5.5)
  end

  def test_mid_is_inclusive_in_either_order
    assert 5.mid?(10, 0)
    assert 0.mid?(0, 10)
    assert !11.mid?(0, 10)
  end

  def test_modulo_helpers
    assert 12.mod_zero?(5, 4)
    assert !13.mod_zero?(5, 4)
    assert 9.zmod?(3)
    assert_equal 1, -7.mod(2)
  end

  def test_counting_helpers
    assert_equal [0, 1, 2], 2.numbers
    assert_equal [[0, 0], [0, 1], [1, 0], [1, 1]], 1.combinations(1)
    assert_equal [[0, :a], [0, :b], [1, :a], [1, :b]], 2.map_with_ys([:a, :b]) { |x, y| [x, y] }
  end

  def test_arithmetic_exception_text
    e = assert_raises(RuntimeError) { 5.__raise_arithmetic_exception__("x", :+, "boom") }
    assert_equal "* ERROR:\nAttempted to invoke :+ on 5 with the right hand argument of:\n\nx\n\nThe object above is not a Numeric.\n\nboom\n", e.message
  end

  def test_shift_errors_name_the_method
    e = assert_raises(StandardError) { 5.shift_right(nil) }
    assert e.message.include?("shift_right"), e.message
  end
end

class NumericIterationTest < HvTest
  def test_map_and_each_call_the_block_without_arguments
    assert_equal [1, 1, 1], 3.map { 1 }
    seen = []
    assert_equal 2, 2.each { |*args| seen << args }
    assert_equal [[], []], seen
    assert_equal [], 0.map { 1 }
  end

  def test_the_index_forms_pass_the_index
    assert_equal [0, 2, 4], 3.map_with_index { |i| i * 2 }
    seen = []
    3.times_with_index { |i| seen << i }
    2.5.each_with_index { |i| seen << i }
    assert_equal [0, 1, 2, 0, 1], seen
  end

  def test_without_a_block_each_form_raises_its_text
    %w[map each times_with_index each_with_index map_with_index].each do |name|
      e = assert_raises(RuntimeError) { 3.send(name) }
      assert_equal "* ERROR:\nA block is required for Numeric##{name}.\n\n", e.message
    end
  end
end

class NumericTickTest < HvTest
  def test_frame_index_positional_hash_repeat_and_before_start
    cases = [
      # start, args, tick, expected
      [0, [4, 5, true], 23, 0],
      [0, [4, 5, true], 19, 3],
      [0, [4, 5, false], 19, 3],
      [0, [4, 5, false], 20, nil],
      [0, [4, 5], 40, nil],
      [10, [4, 5, true], 9, nil],
      [10, [4, 5, true], 10, 0],
      [100, [{ count: 4, hold_for: 5, tick_count_override: 50 }], nil, nil],
      [0, [{ count: 3, hold_for: 2, repeat: true, tick_count_override: 7 }], nil, 0],
      [0, [{ count: 3, hold_for: 2, tick_count_override: 5 }], nil, 2]
    ]
    cases.each do |start, args, tick, expected|
      actual = if tick
                 start.frame_index(*args, tick)
               else
                 start.frame_index(*args)
               end
      assert_equal expected, actual, "#{start}.frame_index(#{args}) at #{tick.inspect}"
    end
  end

  def test_frame_index_reads_the_game_tick_without_an_override
    at_tick(23) do
      assert_equal 0, 0.frame_index(4, 5, true)
      assert_equal 0, 0.frame_index(count: 4, hold_for: 5, repeat: true)
      assert_nil 30.frame_index(4, 5, true)
    end
  end

  def test_frame_index_failures_carry_the_arguments
    e = assert_raises(RuntimeError) { 0.frame_index(4, nil, true, 10) }
    assert e.message.start_with?("* ERROR:\n[4, nil, true, 10]\n"), e.message
  end

  def test_elapsed_time_new_and_elapsed
    at_tick(30) do
      assert_equal 10, 20.elapsed_time
      assert_equal 5, 20.elapsed_time(25)
      assert 30.new?
      assert !29.new?
      assert 20.elapsed?(9)
      assert !20.elapsed?(10)
      assert !20.elapsed?(0, 20)
      assert_equal 0.5, 20.elapsed_time_percent(20)
    end
  end

  def test_ease_runs_from_this_tick_over_the_duration
    at_tick(5) do
      assert_equal 0.5, 0.ease(10)
      assert_equal 0.5, 0.ease(10, :flip)
      assert_equal 0.25, 0.ease_extended(10, :ignored, :ignored, :quad)
      assert_equal 1.0, 0.ease_spline(10, [[0, 0, 1, 1], [1, 1, 0, 0]])
      assert_equal 1.0, 0.ease_spline_extended(10, [[0, 0, 1, 1], [1, 1, 0, 0]])
    end
    saved = Kernel.global_tick_count
    Kernel.global_tick_count = 8
    begin
      assert_equal 8 / 10.0, 0.global_ease(10)
      assert_equal 0, 0.global_ease_spline(4, [[0, 0, 1, 1], [1, 1, 0, 0]])
    ensure
      Kernel.global_tick_count = saved
    end
  end
end

class NumericClassesTest < HvTest
  def test_integer_helpers
    assert_equal [1, 0, -1], [7, 0, -3].map(&:sign)
    assert 4.even?
    assert (-3).odd?
    assert 2.pos?
    assert !0.pos?
    assert (-2).neg?
    assert_equal 5, 5.round(2)
    assert_equal false, 5.nan?
    assert_equal 1.5, 2.center(5)
    assert_equal "3.00", 3.to_sf
    assert_equal 6, 7.ifloor(2)
    assert_equal(-6, -7.ifloor(2))
  end

  def test_float_helpers
    assert_equal [1, 0, -1], [0.5, 0.0, -2.5].map(&:sign)
    assert_equal "1.50", 1.5.to_sf
    assert_equal 6, 7.9.ifloor(2)
    inf = 1.0 / 0
    [[inf, 10, 10], [-inf, 10, -10], [inf, nil, inf], [2.5, 10, 2.5]].each do |value, scalar, expected|
      assert_equal expected, value.replace_infinity(scalar), "#{value}.replace_infinity(#{scalar.inspect})"
    end
  end

  def test_trigonometry_in_degrees_and_radians
    assert (90.sin - 1).abs < 1e-12
    assert (90.0.sin_d - 1).abs < 1e-12
    assert (180.cos_d + 1).abs < 1e-12
    assert (Math::PI.sin_r).abs < 1e-12
    assert_equal 1.0, 0.cos_r
    assert (180.to_radians - Math::PI).abs < 1e-12
    assert (Math::PI.to_degrees - 180).abs < 1e-9
    x, y = 90.vector(2)
    assert x.abs < 1e-12
    assert (y - 2).abs < 1e-12
    assert_equal 3.0, 0.vector_x(3)
    assert_equal 0.0, 0.y_vector
  end

  def test_value_type_marks_numbers
    assert 1.is_a?(ValueType)
    assert 1.5.is_a?(ValueType)
    assert_equal 4, 4.serialize
  end

  def test_deprecated_methods_raise_their_replacement
    e = assert_raises(RuntimeError) { 1.5.pos? }
    assert_equal "* ERROR:\nNumeric#pos? has been deprecated.\nYou'll want to convert your code:\n\nFrom:\n\n1.pos?\n\nTo:\n\n1.positive?\n\n", e.message
    assert_raises(RuntimeError, "Numeric#neg? has been deprecated.") { 1.5.neg? }
    e = assert_raises(RuntimeError) { 3.perc_to_zero(0, 10) }
    assert e.message.include?("state.tick_count.perc_to_zero(start_time, duration)\n\nTo:\n\nstart_time.ease(duration, :flip)\n"), e.message
    e = assert_raises(RuntimeError) { 3.perc_to_one(0, 10) }
    assert e.message.include?("Numeric#perc_to_one has been deprecated.") && e.message.include?("To:\n\nstart_time.ease(duration)\n\n"), e.message
  end

  def test_randomize
    20.times do
      assert [5, -5].include?(5.randomize(:sign))
      ratio = 5.randomize(:ratio)
      assert ratio >= 0 && ratio < 5
      int = 5.randomize(:int)
      assert int.is_a?(Integer) && int >= 0 && int < 5
      signed = 5.randomize(:int, :sign)
      assert signed.is_a?(Integer) && signed.abs < 5
    end
    assert_equal 5, 5.randomize
  end
end

class NumericGridTest < HvTest
  def test_edges_before_the_runtime_exists
    RuntimeFixture::ENGINE_GLOBALS.each { |name| Kernel.eval("#{name} = nil") }
    assert_equal 700, Numeric.from_top(20)
    assert_equal 1270, 10.from_right
    assert_equal 5, 5.from_left
    assert_equal 5, Numeric.from_bottom(5)
  end

  def test_edges_follow_the_grid
    RuntimeFixture.create
    assert_equal 700, 20.from_top
    assert_equal 1270, Numeric.from_right(10)
    assert_equal 5.0, 5.from_left
    assert_equal 5.0, 5.from_bottom
  end

  # Records the options each layout query gets and answers one rect.
  class LayoutProbe
    attr_reader :asked

    def initialize
      @asked = []
    end

    def rect(opts)
      @asked << opts
      { x: 1, y: 2, w: 3, h: 4 }
    end
  end

  def test_layout_positions_ask_the_layout_for_zero_sized_cells
    saved = $layout
    $layout = LayoutProbe.new
    begin
      assert_equal [2, 1, 3, 4, 2, 1], [5.to_layout_row, 6.to_layout_col, 7.to_layout_w, 8.to_layout_h,
                                         9.to_layout_row_from_bottom, 10.to_layout_col_from_right(dx: 4)]
      assert_equal [{ row: 5, col: 0, w: 0, h: 0 }, { row: 0, col: 6, w: 0, h: 0 }, { row: 0, col: 0, w: 7, h: 1 },
                    { row: 0, col: 0, w: 1, h: 8 }, { row_from_bottom: 9, col: 0, w: 0, h: 0 },
                    { row: 0, col_from_right: 10, w: 0, h: 0, dx: 4 }], $layout.asked
    ensure
      $layout = saved
    end
  end

  def test_to_square_places_by_the_anchor
    assert_equal [95.0, 195.0, 10, 10], 10.to_square(100, 200)
    assert_equal [100, 190, 10, 10], 10.to_square(100, 200, 0, 1)
  end
end
