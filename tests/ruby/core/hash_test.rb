eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class HashPropertiesTest < HvTest
  def test_reading_an_unknown_property_defines_a_reader_on_that_hash_only
    # (x, y, w, h and the colour channels are primitive readers every Hash has.)
    h = { speed: 1 }
    assert_equal 1, h.speed
    assert_nil h.dir
    assert h.singleton_methods.include?(:dir), "the reader stays"
    h[:dir] = 5
    assert_equal 5, h.dir
    other = { dir: 2 }
    assert !other.singleton_methods.include?(:dir)
    assert_equal 2, other.dir
  end

  def test_writing_an_unknown_property_stores_a_symbol_key
    h = {}
    h.foo = 3
    assert_equal({ foo: 3 }, h)
    assert_equal 3, h.foo
    h.foo = 4
    assert_equal({ foo: 4 }, h)
  end

  def test_properties_reached_through_send
    h = { a: 1 }
    h.send(:b=, 4)
    assert_equal({ a: 1, b: 4 }, h)
    assert_equal 1, h.send(:a)
    assert_equal 2, h.send(:length)
  end

  def test_a_frozen_hash_answers_without_taking_a_reader
    h = { x: 1 }.freeze
    assert_equal 1, h.x
    assert_nil h.y
    assert_equal [], h.singleton_methods
    assert_raises(FrozenError) { h.z = 3 }
  end

  def test_a_trailing_underscore_reads_a_reserved_name
    assert_equal :sprite, { class: :sprite }.class_
  end

  def test_names_that_are_not_properties_get_the_method_missing_report
    h = { speed: 1 }
    [
      -> { h.big? },
      -> { h.pair(1, 2) },
      -> { h.speed(1) }
    ].each do |call|
      e = assert_raises(RuntimeError) { call.call }
      assert e.message.start_with?("* ERROR - :"), e.message
    end
  end

  def test_arithmetic_on_a_hash_is_refused
    ["+", "-", "*", "/"].each do |operator|
      e = assert_raises(NoMethodError, "Undefined method `#{operator}' for {:a=>1}:Hash") do
        { a: 1 }.send(operator, 1)
      end
      assert_equal "Undefined method `#{operator}' for {:a=>1}:Hash", e.message
    end
  end
end

class HashRectsTest < HvTest
  def test_edges_come_from_keys_or_from_the_rect
    cases = [
      # hash, left, right, bottom, top
      [{ x: 10, y: 20, w: 30, h: 40 }, 10, 40, 20, 60],
      [{ x: 10, y: 20, w: 30, h: 40, left: 1, right: 2, bottom: 3, top: 4 }, 1, 2, 3, 4],
      [{ w: 5, h: 6 }, 0, 5, 0, 6]
    ]
    cases.each do |h, left, right, bottom, top|
      assert_equal [left, right, bottom, top], [h.left, h.right, h.bottom, h.top], h.inspect
    end
  end

  def test_shifted_and_anchored_copies
    rect = { x: 10, y: 20, w: 30, h: 40 }
    assert_equal({ x: 15, y: 20, w: 30, h: 40 }, rect.rect_shift_right(5))
    assert_equal({ x: 10, y: 25, w: 30, h: 40 }, rect.rect_shift_up(5))
    assert_equal({ x: 11, y: 22, w: 30, h: 40 }, rect.shift_rect(1, 2))
    assert_equal({ x: 3, y: 2 }, {}.shift_rect(3, 2))
    assert_equal({ x: -5.0, y: 10.0, w: 30, h: 40 }, rect.anchor_rect(0.5, 0.25))
    assert_equal({ x: 10, y: 20, w: 30, h: 40 }, rect, "the original is untouched")
  end

  def test_plain_key_accessors
    h = { s: :sound, id: 7, hypotenuse: 5 }
    h.area = 12
    h.hypotenuse = 6
    assert_equal [:sound, 7, 12, 6], [h.s, h.id, h.area, h.hypotenuse]
    assert h.equal?(h.to_hash) && h.equal?(h.as_hash)
  end
end

class HashMergingTest < HvTest
  def test_merge_takes_entities_through_as_hash
    entity = TARVIK::OpenEntity.new
    entity.as_hash[:hp] = 3
    merged = { name: "a" }.merge(entity)
    assert_equal "a", merged[:name]
    assert_equal 3, merged[:hp]
    target = { name: "b" }
    target.merge!(entity)
    assert_equal 3, target[:hp]
    assert_equal({ a: 3 }, { a: 1 }.merge(a: 2) { |key, old, new| old + new })
  end

  def test_associate_into_and_the_arrows
    assert_equal({ a: 1 }, { a: 1 }.associate)
    assert_equal({ a: 1, b: 2 }, { a: 1 }.associate(b: 2))
    assert_equal 2, { a: 1 }.associate(b: 1) { |h| h.length }
    assert_equal({ a: 1, b: 2 }, { a: 1 }.into(b: 2))
    list = []
    { a: 1 }.into(list)
    assert_equal [{ a: 1 }], list
    h = { a: 1 }
    h << { b: 2 }
    assert_equal({ a: 1, b: 2 }, h)
    target = { c: 3 }
    assert target.equal?({ a: 1 } >> target)
    assert_equal({ c: 3, a: 1 }, target)
  end

  def test_copy_is_deep
    original = { list: [1, [2, 3], { n: 4 }], nested: { more: { deep: [5] } } }
    copy = original.copy
    assert_equal original, copy
    copy[:list][1] << 99
    copy[:list][2][:n] = 0
    copy[:nested][:more][:deep] << 6
    assert_equal({ list: [1, [2, 3], { n: 4 }], nested: { more: { deep: [5] } } }, original)
  end
end

class HashEntitiesTest < HvTest
  def test_a_hash_is_the_initial_values_of_a_new_entity
    RuntimeFixture.create
    seen = []
    entity = { hp: 3 }.new_entity(:enemy) { |e| seen << e.hp }
    assert_equal :enemy, entity.entity_type
    assert_equal 3, entity.hp
    assert_equal [3], seen
    strict = { w: 1 }.new_entity_strict(:box)
    assert_equal 1, strict.w
    assert_raises(RuntimeError, "doesn't have the property h.") { strict.h }
  end
end

class HashPrettyFormatTest < HvTest
  def test_pretty_format
    h = { a: 1, "b" => "x", c: nil, d: { e: :f } }
    expected = "{\n" \
               "  :a => 1,\n" \
               "  \"b\" => \"x\",\n" \
               "  :c => nil,\n" \
               "  :d => {\n" \
               "        :e => :f\n" \
               "      }\n" \
               "}"
    assert_equal expected, h.pretty_format
    assert_equal expected, Hash.pretty_format(h, " ")
    assert_equal "{\n..:a => 1\n}", { a: 1 }.pretty_format(".")
  end
end

# Setting a key that is already there after another key was deleted. The VM
# stopped its search at the first deleted slot and added the key a second
# time; the saved source copies then counted one more than they kept.
class HashDeleteThenSetTest < HvTest
  def check(keys)
    n = keys.length
    n.times do |gone|
      h = {}
      keys.each { |k| h[k] = 1 }
      h.delete(keys[gone])
      keys.each_with_index { |k, i| h[k] = 2 unless i == gone }
      assert_equal n - 1, h.size, "#{n} keys, #{gone} deleted"
      assert_equal n - 1, h.keys.uniq.length, "#{n} keys, #{gone} deleted"
      assert_nil h[keys[gone]]
      assert keys.each_with_index.all? { |k, i| i == gone || h[k] == 2 }
    end
  end

  def test_strings_integers_and_symbols
    [17, 18, 25, 40, 100].each do |n|
      check(Array.new(n) { |i| "tmp/archived/copy_#{1_700_000_000 + i * 7}.rb" })
      check(Array.new(n) { |i| i * 37 })
      check(Array.new(n) { |i| :"key_#{i}" })
    end
  end
end
