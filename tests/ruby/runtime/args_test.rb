eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class ArgsTest < HvTest
  def test_tick_count_mirrors_the_state_and_starts_at_minus_one
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    assert_equal(-1, rt.args.tick_count)
    StepDriver.new(rt).boot.steps(3)
    assert_equal 2, rt.args.tick_count
    assert_equal 2, rt.args.state.tick_count
  end

  def test_pixel_arrays_are_named_by_string_and_last_one_tick
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    driver = StepDriver.new(rt).boot
    $game_tick_body = lambda do |args|
      $pixels = [args.pixel_array(:x), args.pixel_array("x")] if args.tick_count == 0
    end
    driver.step
    assert $pixels[0].equal?($pixels[1])
    assert_equal ["x"], rt.args.pixel_arrays.keys
    driver.step
    assert_equal({}, rt.args.pixel_arrays)
  end

  def test_state_hint_for_a_missing_args_method
    rt = RuntimeFixture.create
    rt.args.state.score = 3
    e = assert_raises(RuntimeError, "** POSSIBLE SOLUTION - ~args.state.score~ exists.\nDid you forget ~.state~ before ~.score~?\n") do
      rt.args.score
    end
    assert e.message.start_with?("* ERROR - :score method missing on ~TARVIK::Args~.\nThe method\n  :score\nwith args\n  []\n")
    # Without a matching state key the engine's method-missing report applies.
    assert_raises(RuntimeError, "* ERROR - :lives method missing on ~TARVIK::Args~.") { rt.args.lives }
  end

  def test_old_names_explain_their_replacement
    rt = RuntimeFixture.create
    assert_raises(RuntimeError, "use Args#tarvik instead") { rt.args.pelk }
    assert_raises(RuntimeError, "use Args#state instead") { rt.args.game }
  end

  def test_serialize_and_destructure
    rt = RuntimeFixture.create
    args = rt.args
    assert_equal [:state, :temp_state, :inputs, :passes, :outputs, :grid], args.serialize.keys
    assert_equal [args.grid, args.inputs, args.state, args.outputs, rt, args.passes], args.destructure
    assert args.tarvik.equal?(rt)
    assert args.solids.equal?(args.outputs.solids)
    assert args.keyboard.equal?(args.inputs.keyboard)
  end

  def test_render_target_is_one_pass_in_first_use_order
    rt = RuntimeFixture.create
    a = rt.args.outputs[:a]
    b = rt.args.render_target("b")
    assert rt.args.outputs["a"].equal?(a)
    assert_equal [a, b], rt.args.passes
    assert_equal "a", a.target
    assert_equal [255, 255, 255, 0], a.instance_variable_get(:@background_color)
  end

  def test_engine_globals_are_set_once
    rt = RuntimeFixture.create
    assert $tarvik.equal?(rt)
    assert $args.equal?(rt.args)
    assert $cvars.equal?(rt.args.cvars)
    assert $state.equal?(rt.args.state)
    assert_equal TARVIK::Log, $log
    # Over the real bindings this time; the host defines FFI::Draw, the test runner does not.
    # The grid sends its origin through it when the runtime is made.
    FFI.const_set(:Draw, FakeFactory.new(FakeFfiDraw.new)) unless FFI.const_defined?(:Draw)
    second = TARVIK::Runtime.new("Linux", false, 0, 1280, 720, "halvane", "halvane", -43.0)
    assert $tarvik.equal?(rt), "a second runtime does not take over"
    assert_equal(-43.0, second.y_offset)
    assert_equal [0.0, 0.0], [second.device_width, second.device_height], "no window in the test runner"
  end
end
