eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

def armed?(value)
  !NilClassFalseClass.armed_context(value).nil?
end

class NilCoercionTest < HvTest
  # Only an unset (nil) property becomes an entity; one set to false stays
  # false and the call is reported.
  def test_a_false_property_is_not_replaced
    rt = RuntimeFixture.create
    state = rt.args.state
    state.flag = false
    assert_raises(RuntimeError, "* ERROR - :x= method missing on ~NilClass~.") { state.flag.x = 3 }
    assert_equal false, state.as_hash[:flag]
  end

  # Disarming is for nil and false together; a false left armed keeps
  # turning typos into properties of the state it was read from.
  def test_disarming_covers_nil_and_false
    rt = RuntimeFixture.create
    state = rt.args.state
    state.off = false
    state.off
    assert armed?(false)
    state.unset
    assert armed?(nil)
    assert !armed?(false), "arming nil disarms false first"

    state.off
    nil.unassign_method_missing
    assert !armed?(false)
    assert_raises(RuntimeError, "method missing") { false.zork }
    assert_equal false, state.as_hash[:off]
  end

  def test_a_reset_leaves_neither_armed
    rt = RuntimeFixture.create
    state = rt.args.state
    state.off = false
    state.off
    Kernel.global_tick_count = 50
    rt.__reset__
    assert !armed?(nil)
    assert !armed?(false)
    assert_raises(RuntimeError) { nil.zork }
    assert_raises(RuntimeError) { false.zork }
    assert_nil state.as_hash[:zork]
  end

  def test_writing_nil_or_false_disarms
    rt = RuntimeFixture.create
    state = rt.args.state
    [nil, false].each do |value|
      state.unset_a
      assert armed?(nil)
      state.other = value
      assert !armed?(nil)
    end
    state.unset_b
    state.other = 1
    assert armed?(nil), "a value that is set leaves the last read armed"
  end

  def test_disarmed_values_report_unknown_methods
    rt = RuntimeFixture.create
    nil.unassign_method_missing
    e = assert_raises(RuntimeError) { nil.zork(1) }
    assert e.message.start_with?("* ERROR - :zork method missing on ~NilClass~.\nThe method named\n  :zork\nwith args\n  [1]\n")
  end

  def test_coercion_turned_off
    rt = RuntimeFixture.create
    state = rt.args.state
    state.unset_c
    rt.disable_nil_coersion!
    begin
      assert !armed?(nil)
      assert_nil state.unset_d
      assert_raises(RuntimeError, "method missing on ~NilClass~") { state.unset_d.x }
      assert_raises(RuntimeError) { state[:unset_e].x }
      assert_nil state.as_hash[:unset_d]
    ensure
      $disable_nil_coersion = nil
    end
  end

  # Arguments: the call that goes on, and what lands in the state.
  def test_coerced_calls
    rt = RuntimeFixture.create
    state = rt.args.state
    cases = [
      [-> { state.p1.x }, :p1, nil],
      [-> { state.p2.x = 4 }, :p2, 4],
      [-> { state.p3[:k] }, :p3, nil],
      [-> { state.p4.p4 = 9 }, :p4, :value_itself]
    ]
    cases.each do |call, name, inner|
      call.call
      value = state.as_hash[name]
      if inner == :value_itself
        assert_equal 9, value
      else
        assert value.is_a?(TARVIK::OpenEntity), name.to_s
        assert_equal name, value.as_hash[:entity_name]
      end
    end
    assert_equal 4, state.p2.x
  end

  def test_the_fourth_coerced_call_of_a_name_warns
    rt = RuntimeFixture.create
    state = rt.args.state
    4.times { |i| state.send("w#{i}").zork_a }
    warnings = rt.ffi_misc.texts.select { |text| text.include?("Method invocation on a nil value detected") }
    assert_equal 1, warnings.length
    assert warnings[0].start_with?("* WARNING: Method invocation on a nil value detected.\n" \
                                   "The method zork_a with args [] was invoked on w3 within args.state, but w3 has a\n" \
                                   "value of nil (the invocation of zork_a was suppressed). Consider setting\n" \
                                   "a default value for w3 to avoid null reference exceptions later on.\"\n\n** ")
    assert_equal 4, state.as_hash[:__thrash_count__][:zork_a]

    6.times { |i| state.send("v#{i}")[:k] }
    assert_equal 0, state.as_hash[:__thrash_count__][:[]], "indexing is not counted"
  end

  # The property was set after the read: the warning names the call site.
  def test_the_warning_for_a_nil_kept_in_a_variable
    rt = RuntimeFixture.create
    state = rt.args.state
    4.times do |i|
      kept = state.send("k#{i}")
      state.send("k#{i}=", -1)
      assert_equal 1, kept.abs
    end
    warning = rt.ffi_misc.texts.find { |text| text.include?("Method invocation on a nil value detected") }
    assert warning.start_with?("* WARNING: Method invocation on a nil value detected.\n" \
                               "The method abs with args [] was invoked at ")
    assert warning.include?(", but the local variable has a\nvalue of nil (the invocation of abs was suppressed).")
  end

  def test_the_serialised_state_drops_the_thrash_tables
    rt = RuntimeFixture.create
    state = rt.args.state
    state.child.grandchild.x = 1
    state.child.parent = state
    assert state.as_hash[:__thrash_count__]
    state.__delete_thrash_count__!
    assert_nil state.as_hash[:__thrash_count__]
    assert_nil state.child.as_hash[:__thrash_count__]
  end

  def test_array_and_hash_feel
    assert nil.feels_like_an_array?(:at, [1])
    assert !nil.feels_like_an_array?(:at, [])
    assert false.feels_like_an_array?(:flat_map, [])
    assert nil.feels_like_a_hash?(:fetch, [:k])
    assert_nil nil.feels_like_a_hash?(:fetch, [])
  end
end
