eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

A_SLOT = 15
LEFT_SLOT = 3
DPAD_LEFT_SLOT = 26

class ControllerKeysTest < HvTest
  def test_flags_aliases_and_order
    Kernel.tick_count = 9
    keys = TARVIK::Controller::Keys.new
    keys.activate(:select)
    keys.activate(:a)
    assert_equal 10, keys.a, "stamped with the tick the change shows in"
    assert_equal 10, keys.back
    keys.guide = 4
    assert_equal 4, keys.home
    assert_equal [:a, :select, :home], keys.truthy_keys, "LABELS order"
    keys.deactivate(:a)
    assert_nil keys.a
    keys.clear
    assert_equal [], keys.truthy_keys
  end

  def test_directions_from_stick_and_dpad_labels
    pad = TARVIK::Controller.new
    Kernel.tick_count = 1
    pad.activate_down(:left)
    assert !pad.left, "a direction reads key_up, else key_held"
    pad.activate_held(:left)
    assert !pad.left, "the press is still waiting for a tick"
    pad.key_down.clear
    pad.activate_held(:left)
    assert pad.left
    assert_equal [-1, 0], pad.directional_vector
    pad.activate_down(:a)
    assert pad.a, "a label name reads key_down, else key_held"
    # An unknown name gets the engine's method-missing report.
    assert_raises(RuntimeError, ":not_a_button method missing") { pad.not_a_button }
  end
end

class ControllerTimelineTest < HvTest
  def boot
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def placeholder; end\n" })
    [rt, StepDriver.new(rt).boot]
  end

  # What the native edge pass does at the start of each step, then the step.
  def test_press_hold_release_as_the_game_sees_it
    rt, driver = boot
    seen = []
    $game_tick_body = lambda do |args|
      pad = args.inputs.controller_one
      seen << [Kernel.tick_count, pad.key_down.a, pad.key_held.a, pad.key_up.a]
    end
    rt.controller_key_down(1, A_SLOT)
    driver.step
    rt.controller_key_held(1, A_SLOT)
    driver.step
    rt.controller_key_held(1, A_SLOT)
    driver.step
    rt.controller_key_up(1, A_SLOT)
    driver.step
    driver.step
    t = seen[0][0]
    assert_equal [[t, t, nil, nil], [t + 1, nil, t + 1, nil], [t + 2, nil, t + 1, nil], [t + 3, nil, nil, t + 3],
                  [t + 4, nil, nil, nil]], seen
  end

  def test_a_press_waits_for_a_step_that_runs_the_game
    rt, driver = boot
    seen = []
    $game_tick_body = lambda { |args| seen << [args.inputs.controller_two.key_down.b, args.inputs.controller_two.b] }
    rt.pause!
    rt.controller_key_down(2, 14)
    driver.step
    rt.controller_key_held(2, 14)
    driver.step
    assert_equal [], seen
    rt.unpause!
    rt.controller_key_held(2, 14)
    driver.step
    assert seen[0][0], "the press is seen as key_down in the first tick that runs"
    rt.controller_key_held(2, 14)
    driver.step
    assert_equal nil, seen[1][0]
    assert seen[1][1], "then held"
  end

  def test_stick_and_dpad_slots_reach_their_labels
    rt, _driver = boot
    pad = rt.args.inputs.controller_one
    rt.controller_key_down(1, LEFT_SLOT)
    rt.controller_key_down(1, DPAD_LEFT_SLOT)
    assert pad.key_down.left && pad.key_down.directional_left
    rt.controller_key_down(1, 28)
    assert pad.key_down.back, "select and back are one flag"
  end

  def test_replayed_float_slots_and_unknown_slots
    rt, _driver = boot
    rt.controller_key_down(3.0, 15.0)
    assert rt.args.inputs.controller_three.key_down.a
    rt.key_down_player_four(17.0)
    assert rt.args.inputs.controller_four.key_down.y
    [0, 5, 12, 30].each do |slot|
      assert_raises(KeyError) { rt.controller_key_down(1, slot) }
    end
    e = assert_raises(RuntimeError, "Layout#set_key failed for player_num: 1, raw_key: 15, event: key_sideways.") do
      rt.controller_key_event(1, 15, :key_sideways)
    end
    assert e.message.start_with?("  * ERROR:\n")
  end

  def test_recorded_names_and_replay_gate
    rt, _driver = boot
    $recorded = []
    rt.recording.define_singleton_method(:record_input_history) { |*entry| $recorded << entry }
    rt.controller_key_held(3, 15)
    assert_equal [[:key_held_player_three, 15, 0, 1]], $recorded
    rt.recording.define_singleton_method(:is_replaying?) { true }
    assert_nil rt.controller_key_down(1, 15)
    assert !rt.args.inputs.controller_one.key_down.a
    rt.key_down_player_one(15, :replay)
    assert rt.args.inputs.controller_one.key_down.a
  end

  def test_inputs_merge_keyboard_first
    rt, driver = boot
    inputs = rt.args.inputs
    assert !inputs.left
    assert_nil inputs.directional_vector
    rt.controller_key_held(1, LEFT_SLOT)
    rt.controller_key_held(1, 1) # up
    assert inputs.left, "controller one answers when the keyboard is idle"
    assert_equal [-1, 1], [inputs.left_right, inputs.up_down]
    assert_equal 3, inputs.directional_vector.size
    rt.key_down_raw(100, 0) # d
    driver.step
    assert_equal [1, 0], inputs.keyboard.directional_vector
    assert_equal [1, 0], inputs.directional_vector, "the keyboard's vector wins"
    assert inputs.right
    assert_equal(-1, inputs.left_right, "left wins when both are set")
  end
end
