# The VM reads some decimal literals one bit off (0.75 among them), so
# expected values that are not powers of two are written as quotients.
class EasingTest < HvTest
  E = TARVIK::Easing
  TWO_CURVES = [[0, 0, 1, 1], [1, 1, 0, 0]]

  def test_ease_table
    cases = [
      # current tick, definitions, expected
      [5, [:identity], 0.5],
      [20, [:identity], 1],
      [-3, [:identity], 0],
      [5, [:flip], 0.5],
      [20, [:flip], 0],
      [-3, [:flip], 1],
      [5, [[:quad, :flip]], 3 / 4.0],
      [5, [:quad, :flip], 3 / 4.0],
      [5, [:flip, :quad], 0.25],
      [5, [:quart], 0.03125],
      [5, [:quint], 1 / 64.0],
      [5, [:cube], 0.125],
      [5, [], 0.5]
    ]
    cases.each do |tick, definitions, expected|
      assert_equal expected, E.ease(0, tick, 10, *definitions), "tick #{tick} #{definitions}"
    end
  end

  def test_the_defaults_play_no_part_in_the_result
    assert_equal 0, E.ease_extended(0, -5, 10, :before, :after, :identity)
    assert_equal 1, E.ease_extended(0, 50, 10, :before, :after)
    assert_equal 0.5, E.ease_extended(10, 15, 20, 99, 99, :identity)
  end

  def test_a_zero_length_ease_is_done_at_its_start
    assert_equal 1, E.ease(5, 5, 0)
    assert_equal 0, E.ease(5, 4, 0)
    assert_equal 0, E.ease(5, 5, 0, :flip)
  end

  def test_proc_definitions_get_the_span_and_are_limited
    seen = []
    spy = lambda do |x, start_tick, duration|
      seen << [x, start_tick, duration]
      x
    end
    assert_equal 0.5, E.ease_extended(10, 15, 20, nil, nil, spy)
    assert_equal [[0.5, 10, 10]], seen
    assert_equal 1, E.ease(0, 5, 10, ->(x, s, d) { 2 })
    assert_equal 0, E.ease(0, 5, 10, ->(x, s, d) { -2 })
  end

  def test_an_unknown_kind_of_definition_raises_its_text
    e = assert_raises(RuntimeError) { E.exec_definition("quad", 0, 10, 0.5) }
    assert_equal "* ERROR:\nI don't know how to execute easing function with definition quad.\n\n", e.message
    assert_raises(RuntimeError, "definition 3.") { E.ease(0, 5, 10, 3) }
  end

  def test_initial_and_final_values_come_from_the_last_definition
    assert_equal 0, E.initial_value
    assert_equal 1.0, E.final_value
    assert_equal 1, E.initial_value(:quad, :flip)
    assert_equal 0.0, E.final_value([:quad, [:flip]])
  end

  def test_spline_at_and_after_the_end_is_the_last_control_value
    assert_equal 0, E.ease_spline_extended(0, 10, 10, TWO_CURVES)
    assert_equal 0, E.ease_spline_extended(0, 99, 10, TWO_CURVES)
    assert_equal 0, E.ease_spline(0, 10, 10, TWO_CURVES)
  end

  def test_spline_curves_share_the_span
    assert_equal 1.0, E.ease_spline_extended(0, 5, 10, TWO_CURVES)
    assert_equal 0.0, E.ease_spline_extended(0, 0, 10, TWO_CURVES)
    assert_equal 0.5, E.ease_spline_extended(0, 2.5, 10, TWO_CURVES)
    assert_equal 0.5, E.ease_spline(4, 11.5, 10, TWO_CURVES)
    assert_equal 0.5, E.ease_spline_extended(0, 5, 10, [[0, 0, 1, 1]])
  end

  def test_before_the_start_the_first_curve_is_extrapolated
    # Far enough back that the curve index would run negative and pick the
    # last curve (or none at all) from the end of the list.
    [-1, -5, -15, -60].each do |tick|
      s = (tick / 10.0) / 0.5
      expected = TARVIK::Geometry.cubic_bezier(s, 0, 0, 1, 1)
      assert_equal expected, E.ease_spline_extended(0, tick, 10, TWO_CURVES), "tick #{tick}"
    end
    assert_equal 0, E.ease_spline_extended(5, 4, 5, TWO_CURVES)
  end
end
