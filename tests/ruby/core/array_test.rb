class ArrayAddTest < HvTest
  NOT_AN_ARRAY = "* ERROR:\n" \
                 "Integer doesn't look like an Array.\n" \
                 "\n" \
                 "3\n" \
                 "\n" \
                 "Attempted to invoke :+ against something that doesn't look like an Array (it's a(n) Integer). " \
                 "Did you mean to use << instead of :+? The :<< function adds a single item, while the :+ function " \
                 "adds multiple items and expects an Array.\n" \
                 "\n"

  def test_plus_takes_any_enumerable_and_explains_anything_else
    assert_equal [1, 2, 3], [1] + [2, 3]
    assert_equal [1, 2, 3], [1] + (2..3)
    assert_equal [1, [:a, 2]], [1] + { a: 2 }
    e = assert_raises(RuntimeError) { [1, 2] + 3 }
    assert_equal NOT_AN_ARRAY, e.message
    assert_raises(RuntimeError, "NilClass doesn't look like an Array.") { [1] + nil }
  end
end

class ArrayWalksTest < HvTest
  def test_walks_keep_the_length_they_started_with
    list = [1, 2]
    assert_equal [2, 4], list.map { |x| list << x; x * 2 }
    assert_equal [1, 2, 1, 2], list
    list = [1, 2, 3]
    assert_equal [1, 3], list.reject { |x| list << x; x.even? }
    list = [:a, :b]
    assert_equal [[:a, 0], [:b, 1]], list.map_with_index { |x, i| list << x; [x, i] }
  end

  def test_without_a_block_the_walks_enumerate
    assert_equal [2, 3], [1, 2].map.each { |x| x + 1 }
    assert_equal [1], [1, 2].reject.each { |x| x.even? }
    assert_equal [[:a, 1], [:b, 2]], [:a, :b].map_with_index(1).to_a
  end

  def test_map_spreads_pairs_over_block_parameters
    assert_equal [3, 7], [[1, 2], [3, 4]].map { |a, b| a + b }
    assert_equal ["1", "2"], [1, 2].map(&:to_s)
  end

  def test_product
    assert_equal [[1, :a], [1, :b], [2, :a], [2, :b]], [1, 2].product([:a, :b])
    assert_equal [[1, 1], [1, 2], [2, 1], [2, 2]], [1, 2].product
    calls = []
    result = [1, 2].product([:a]) { |x, y, last_x, last_y| calls << [x, y, last_x, last_y]; [x, [y]] }
    assert_equal [[1, :a, 2, :a], [2, :a, 2, :a]], calls
    assert_equal [1, :a, 2, :a], result
  end

  def test_shapes
    assert_equal [[1, 2], [3, 4], [5]], [1, 2, 3, 4, 5].to_a_pairs
    assert_equal({ a: 1, b: 2 }, [[:a, 1], [:b, 2]].pairs_to_hash)
    assert_equal [[0, 0, :a], [0, 1, :b], [1, 0, :c]], [[:a, :b], [:c]].map_2d { |r, c, v| [r, c, v] }
    assert_equal [2, 3], [1, 2, 3].rest
    assert_equal [], [].rest
    assert_equal [2, 3], [[1, 2, 3].second, [1, 2, 3].third]
    assert_equal true, [1, 2].include_any?(5, 2)
    assert_equal false, [1, 2].include_any?(5, 6)
    assert_equal [1, 2], [1, 2].serialize
  end

  def test_rejecting_nil_and_false
    list = [1, nil, false, 2]
    assert_equal [1, false, 2], list.reject_nil
    assert_equal [1, 2], list.reject_falsey
    assert_equal [1, 2], list.reject_false
    assert_equal [1, false, 2], Array.reject_nil(list)
    assert_equal [1, 2], Array.reject_falsey(list)
  end

  def test_any_intersect_rect
    rects = [{ x: 0, y: 0, w: 10, h: 10 }, { x: 100, y: 100, w: 10, h: 10 }]
    assert_equal true, rects.any_intersect_rect?({ x: 105, y: 105, w: 2, h: 2 })
    assert_equal false, rects.any_intersect_rect?({ x: 50, y: 50, w: 2, h: 2 })
    assert_equal false, [].any_intersect_rect?({ x: 0, y: 0, w: 1, h: 1 })
  end

  def test_sample
    assert_nil [].sample
    30.times { assert [:a, :b, :c].include?([:a, :b, :c].sample) }
  end

  def test_copy_duplicates_one_level
    inner = [1]
    deeper = [2]
    original = [inner, { k: deeper }, :x]
    copy = original.copy
    assert_equal original, copy
    assert !copy[0].equal?(inner)
    assert !copy[1].equal?(original[1])
    assert copy[1][:k].equal?(deeper), "only one level"
  end
end

class ArrayDeprecatedTest < HvTest
  def test_removed_methods_explain_their_replacement
    e = assert_raises(RuntimeError) { [].any_intersects_rect?({}) }
    assert e.message.start_with?("* ERROR:\n~Array#any_intersects_rect?~ (with an \"s\") has been removed.\n" \
                                 "Use ~Array#any_intersect_rect?~ instead (remove the \"s\").\n\n* NOTE:\n")
    [:triangle, :solid, :sprite, :label, :line, :border].each do |name|
      e = assert_raises(RuntimeError) { [1, 2, 3, 4].send("#{name}!") }
      assert e.message.start_with?("\n* INFO: ~Array##{name}!~ isn't supported.\n~Array~ does not support the " \
                                   "new ~#{name}!~ function. You'll need to convert this array to a ~Hash~ " \
                                   "first.\nHere's an example of how you'd perform this conversion:\n\n" \
                                   "#+begin_src ruby\n"), e.message
      assert e.message.include?("# instead of sending an ~Array~ for rendering\n"), name.to_s
      assert e.message.include?(".#{name}\n"), "the old conversion in the Array example"
      assert e.message.include?("}.#{name}!\n"), "the new conversion in the Hash example"
    end
    e = assert_raises(RuntimeError) { [].triangle! }
    assert e.message.include?("# to leverage the new ~solid!~ api."), "triangles are solids now"
    e = assert_raises(RuntimeError) { [].label! }
    assert e.message.include?("{ x: 640, y: 360, text: \"Hello\", size_enum: 5 }.label!")
  end
end

class EnumerableSumTest < HvTest
  def test_sum_walks_with_each
    cases = [
      [[1, 2, 3], [], nil, 6],
      [[], [], nil, 0],
      [(1..4), [], nil, 10],
      [[0.5, 0.25], [1], nil, 1.75],
      [{ a: 1, b: 2 }, [], ->(pair) { pair[1] }, 3],
      [%w[a bb], [], ->(s) { s.length }, 3],
      [[[1], [2]], [[]], nil, [1, 2]]
    ]
    cases.each do |items, init, block, expected|
      assert_equal expected, items.sum(*init, &block), "#{items.inspect}.sum"
    end
    assert_equal 3, { a: 1, b: 2 }.sum { |_key, value| value }
  end
end
