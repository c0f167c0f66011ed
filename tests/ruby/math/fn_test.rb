class FnFoldTest < HvTest
  F = TARVIK::Fn
  NAN = 0.0 / 0
  INF = 1.0 / 0

  def test_fold_table
    cases = [
      [:add, [], 0], [:add, [1, nil, 2], 3], [:add, [1, [2, [3]]], 6], [:add, [false, 1.5], 1.5],
      [:sub, [5], -5], [:sub, [5, 3, 1], 1], [:sub, [], nil], [:sub, [nil, 5, [3]], 2],
      [:mul, [], 1], [:mul, [0], 0], [:mul, [2, 0], 0], [:mul, [2, 3], 6], [:mul, [[2], 3, nil], 6],
      [:div, [], 1], [:div, [4], 0.25], [:div, [0], nil], [:div, [8, 2], 4.0], [:div, [8, 2, 0], nil],
      [:div, [0, 5], 0.0], [:div, [[8, 2]], 4.0],
      [:idiv, [7, 2], 3], [:idiv, [-7, 2], -3], [:idiv, [], 1], [:idiv, [1], 1], [:idiv, [0], nil],
      [:idiv, [7, 0], nil], [:idiv, [100, 3, 2], 16],
      [:lt, [3, 2, 1], 1], [:lt, [1, 2], nil], [:lt, [5], 5], [:lt, [], nil], [:lt, [2, 2], nil],
      [:lte, [2, 2, 1], 1], [:lte, [1, 2], nil],
      [:gt, [1, 2, 3], 3], [:gt, [1, 1], nil],
      [:gte, [1, 1, 2], 2], [:gte, [2, 1], nil], [:gte, [1, nil, [2]], 2]
    ]
    cases.each do |name, args, expected|
      assert_equal expected, F.send(name, *args), "Fn.#{name}(#{args})"
    end
  end

  def test_nan_and_infinity_give_nil_in_every_fold
    [:add, :sub, :mul, :div, :idiv, :lt, :lte, :gt, :gte].each do |name|
      assert_nil F.send(name, 1, NAN), "Fn.#{name} with NaN"
      assert_nil F.send(name, 1, [INF]), "Fn.#{name} with Infinity"
      assert_nil F.send(name, -INF), "Fn.#{name} with -Infinity"
    end
  end

  def test_elements_that_are_not_numbers_raise
    [:add, :sub, :div, :lt].each do |name|
      assert_raises(StandardError) { F.send(name, 1, "2") }
    end
  end

  def test_operators_call_the_named_functions
    assert_equal 3, F.+(1, 2)
    assert_equal(-1, F.-(1, 2))
    assert_equal 6, F.*(2, 3)
    assert_equal 0.5, F./(1, 2)
    assert_equal 1, F.<(3, 2, 1)
    assert_equal 2, F.<=(2, 2)
    assert_nil F.>(1, 1)
    assert_equal 2, F.>=(1, 2)
    assert_equal false, F.==(1, 2)
  end
end

class FnLogicAndArrayTest < HvTest
  F = TARVIK::Fn

  def test_logic
    assert_equal 2, F.and(1, 2)
    assert_equal true, F.and
    assert_nil F.and(1, false, 2)
    assert_equal 3, F.or(nil, false, 3)
    assert_nil F.or(nil, false)
    [[[1, 1, 1], true], [[nil, 1], true], [[1, 2], false], [[1, nil], false], [[false, 2, 2], true], [[], true],
     [["a", "a"], true]].each do |vals, expected|
      assert_equal expected, F.eq?(*vals), "eq?(#{vals})"
    end
    assert_equal true, F.eq_any?(2, 1, 2, 3)
    assert_equal false, F.eq_any?(4, 1, 2, 3)
    assert_equal false, F.eq_any?(4)
  end

  def test_array_helpers
    source = [1, 2]
    copy = F.acopy(source)
    assert_equal [1, 2], copy
    assert !copy.equal?(source)
    assert_equal 2, F.aget([1, 2], 1)
    assert_nil F.aget(nil, 1)
    assert_nil F.aget([1], false)
    assert_equal 2, F.alength([1, 2])
    assert_nil F.alength(nil)
    assert_equal [2, 4], F.amap([1, 2], ->(x) { x * 2 })
    assert_equal [2, 4], F.amap([1, 2]) { |x| x * 2 }
    assert_nil F.amap(nil, ->(x) { x })
    assert_nil F.amap([1], nil)
    assert_equal 3, F.apply([1, 2], ->(a, b) { a + b })
    assert_nil F.apply(false, ->(a) { a })
    assert_equal [3, 2, 1], F.areduce([1, 2, 3], [], ->(element, aggregate) { [element] + aggregate })
    assert_equal({ a: 1, b: 2 }, F.array_hash(:a, 1, :b, 2))
  end

  def test_gsub_applies_pairs_in_order
    assert_equal "xbyd", F.gsub("abcd", "a", "x", "c", "y")
    assert_equal "xbyd", F.gsub("abcd", ["a", "x"], ["c", "y"])
    assert_equal "zbcd", F.gsub("abcd", ["a", "x"], ["x", "z"])
    assert_equal "xbcd", F.gsub("abcd", "a", "x", "b")
    assert_equal "abcd", F.gsub("abcd")
  end
end

class FnPrettyFormatTest < HvTest
  F = TARVIK::Fn

  def test_nested_keys_line_up_under_the_first_key
    assert_equal "\n{:a 1\n :b {:c 2\n     :d 3}}", F.pretty_format({ a: 1, b: { c: 2, d: 3 } })
  end

  def test_values_by_kind
    assert_equal "\n{k \"text\"\n :s :sym\n 1 }", F.pretty_format({ "k" => "text", s: :sym, 1 => nil })
    assert_equal "\n{:a [1\n     [2, 3]\n     {:b 1\n      :c 2}]}", F.pretty_format({ a: [1, [2, 3], { b: 1, c: 2 }] })
  end

  def test_an_array_of_hashes_puts_each_hash_on_its_own_lines
    assert_equal "\n[{:a 1\n  :b 2}\n {:c 3}]", F.pretty_format([{ a: 1, b: 2 }, { c: 3 }])
  end

  def test_other_objects_as_their_text
    assert_equal "\n5", F.pretty_format(5)
    assert_equal "\nabc", F.pretty_format("  abc  ")
  end

  def test_an_entity_is_formatted_by_its_hash
    entity = TARVIK::OpenEntity.new
    entity.score = 3
    assert F.pretty_format(entity).include?(":score 3"), F.pretty_format(entity)
  end

  def test_a_container_inside_itself_is_written_once
    h = { a: 1 }
    h[:me] = h
    assert_equal "\n{:a 1\n :me {...}}", F.pretty_format(h)
    list = [{}]
    list[0][:list] = list
    assert_equal "\n[{:list [...]}]", F.pretty_format(list)
    shared = { x: 1 }
    assert_equal "\n{:p {:x 1}\n :q {:x 1}}", F.pretty_format({ p: shared, q: shared })
  end
end

class OutlineTestHash < Hash
end

class FnOutlineTest < HvTest
  F = TARVIK::Fn

  def test_object_tree_of_a_hash
    org = F.__object_to_org__({ a: 1, b: [2] })
    assert_equal :hash, org[:type]
    assert_equal 0, org[:level]
    assert_equal "self", org[:path_s]
    assert_equal 2, org[:length]
    kvp_a, kvp_b = org[:contents]
    assert_equal({ level: 1, path: [:self, :a], path_s: "self[:a]", type: :kvp, key: :a, contents: "1" }, kvp_a)
    array = kvp_b[:contents]
    assert_equal :array, array[:type]
    assert_equal 2, array[:level]
    assert_equal "self[:b]", array[:path_s]
    assert_equal({ level: 3, path: [:self, :b, 0], path_s: "self[:b][0]", type: :array_entry, index: 0, contents: "2" },
                 array[:contents][0])
  end

  def test_missing_options_are_filled_in
    opts = { level: 2 }
    org = F.__object_to_org__("x", opts)
    assert_equal({ level: 2, path: [:self], path_s: "self" }, opts)
    assert_equal({ level: 2, type: :string, contents: "x" }, org)
  end

  def test_entities_are_walked_by_property
    entity = TARVIK::OpenEntity.new
    entity.hp = 4
    org = F.__object_to_org__(entity)
    assert_equal :entity, org[:type]
    hp = org[:contents].find { |child| child[:key] == :hp }
    assert_equal "self.hp", hp[:path_s]
    assert_equal "4", hp[:contents]

    strict = TARVIK::Entity.new_entity_strict(:outline_test_strict, { hp: 9 })
    org = F.__object_to_org__(strict)
    assert_equal :entity, org[:type]
    hp = org[:contents].find { |child| child[:key] == :hp }
    assert_equal "self.hp", hp[:path_s]
    assert_equal "9", hp[:contents]
  end

  def test_outline_text
    expected = "* Hash (self)\n" \
               "  :PROPERTIES:\n  :path: self\n  :length: 2\n  :END:\n" \
               "** a\n" \
               "   :PROPERTIES:\n   :path: self[:a]\n   :key: a\n   :value: 1\n   :END:\n" \
               "** b\n" \
               "   :PROPERTIES:\n   :path: self[:b]\n   :key: b\n   :value: array\n   :END:\n" \
               "*** Array (self[:b])\n" \
               "    :PROPERTIES:\n    :path: self[:b]\n    :length: 1\n    :END:\n" \
               "**** [0]\n" \
               "     :PROPERTIES:\n     :path: self[:b][0]\n     :value: 2\n     :END:\n"
    assert_equal expected, F.pretty_format_verbose({ a: 1, b: [2] })
    assert_equal "* hi\n", F.__org_s__({ level: 0, type: :string, contents: "hi" })
    assert_equal "pre* hi\n", F.__org_s__({ level: 0, type: :string, contents: "hi" }, "pre")
  end

  def test_an_unknown_node_type_raises
    e = assert_raises(RuntimeError) { F.__org_s__({ level: 0, type: :set }) }
    assert e.message.end_with?(" not recognized."), e.message
    assert_raises(RuntimeError, "not recognized.") { F.pretty_format_verbose(OutlineTestHash.new) }
  end

  def test_an_entity_referring_back_to_its_parent_ends
    parent = TARVIK::OpenEntity.new
    child = TARVIK::OpenEntity.new
    parent.child = child
    child.parent = parent
    text = F.pretty_format_verbose(parent)
    assert text.include?(":path: self.child.parent\n"), text
    assert text.include?(":value: {...}\n"), text
  end
end
