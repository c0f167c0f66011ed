eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class CBridgeTest < HvTest
  def test_analog_sticks_quantise_and_negate_y
    rt = RuntimeFixture.create
    pad = rt.args.inputs.controller_one
    # raw reading -> stored raw value and percentage
    [[999, :left_analog_x_player_1, :left_analog_x_raw, 0, 0.0],
     [-1500, :left_analog_x_player_1, :left_analog_x_raw, -1000, 0.0],
     [32767, :right_analog_x_player_1, :right_analog_x_raw, 32000, 1.0],
     [16000, :right_analog_x_player_1, :right_analog_x_raw, 16000, 0.5],
     [-32768, :left_analog_y_player_1, :left_analog_y_raw, 32000, 1.0],
     [12000, :right_analog_y_player_1, :right_analog_y_raw, -12000, -0.25]].each do |value, method, reader, raw, perc|
      rt.send(method, value)
      assert_equal raw, pad.send(reader), "#{method}(#{value})"
      assert_equal perc, pad.send(reader.to_s.sub("raw", "perc")), "#{method}(#{value})"
    end
    rt.left_analog_x_player_2(5000)
    assert_equal 5000, rt.args.inputs.controller_two.left_analog_x_raw
  end

  def test_unchanged_reading_is_not_recorded
    rt = RuntimeFixture.create
    $recorded = []
    rt.recording.define_singleton_method(:record_input_history) { |*entry| $recorded << entry }
    rt.left_analog_x_player_1(0)
    rt.left_analog_x_player_1(999)
    rt.left_analog_x_player_1(1000)
    assert_equal [[:left_analog_x_player_1, 0, 0, 1], [:left_analog_x_player_1, 1000, 0, 1]], $recorded
  end

  def test_live_input_is_refused_during_a_replay
    rt = RuntimeFixture.create
    rt.recording.define_singleton_method(:is_replaying?) { true }
    assert_nil rt.mouse_move(100, 100)
    assert_equal 0, rt.args.inputs.mouse.x
    rt.mouse_move(100, 100, :replay)
    assert_equal [100.0, 620.0], rt.args.inputs.mouse.point, "the grid's y grows upwards"
  end

  def test_mouse_buttons_and_wheel
    rt = RuntimeFixture.create
    mouse = rt.args.inputs.mouse
    rt.mouse_button_pressed(1)
    rt.mouse_button_pressed(3)
    assert_equal [5, true, false, true], [mouse.button_bits, mouse.button_left, mouse.button_middle, mouse.button_right]
    rt.mouse_button_up(1)
    assert_equal [4, false], [mouse.button_bits, mouse.button_left]
    assert mouse.click && mouse.up
    rt.mouse_wheel(1, 2)
    rt.mouse_wheel(0, 3, true)
    assert_equal [1, 5, false], [mouse.wheel[:x], mouse.wheel[:y], mouse.wheel[:inverted]]
  end

  def test_controller_buttons_by_slot
    rt = RuntimeFixture.create
    rt.controller_key_down(2, 15)
    assert rt.args.inputs.controller_two.key_down.a
    rt.key_up_player_two(15)
    assert rt.args.inputs.controller_two.key_up.a
    assert_raises(KeyError) { rt.controller_key_down(1, 7) }
    rt.controller_three_connected
    assert rt.args.inputs.controller_three.connected
    rt.controller_three_disconnected
    assert !rt.args.inputs.controller_three.connected
  end

  def test_fingers_number_in_order_and_split_at_640
    rt = RuntimeFixture.create
    inputs = rt.args.inputs
    rt.finger_down(7, 100, 700)
    rt.finger_down(8, 640, 700)
    assert_equal [0, 1], [inputs.finger_one.touch_order, inputs.finger_two.touch_order]
    assert_equal({ x: 100.0, y: 20.0, w: 1, h: 1 }, inputs.finger_left)
    assert_nil inputs.finger_right, "x = 640 is neither side"
    rt.finger_up(7)
    assert_nil inputs.finger_one
    assert_nil inputs.finger_left
    rt.finger_up(8)
    rt.finger_down(9, 1000, 0)
    assert_equal 0, inputs.finger_one.touch_order, "numbering restarts once every finger is up"
    assert_equal({ x: 1000.0, y: 720.0, w: 1, h: 1 }, inputs.finger_right)
  end

  def test_host_facing_values
    rt = RuntimeFixture.create
    rt.current_fps(59, 61)
    assert_equal [59, 61], [rt.current_framerate_calc, rt.current_framerate_render]
    rt.new_log_entry(2, 1234, "Engine", "hello")
    assert_equal "!c!2hello", rt.console.log.last, "the level's colour marker comes first"
    rt.textinput("a")
    rt.textinput("b")
    assert_equal ["a", "b"], rt.args.inputs.text
    rt.window_keyboard_focus_changed(true)
    assert rt.args.inputs.keyboard.has_focus
    assert_equal [], rt.passes
    assert_equal false, rt.take_screenshot
    assert rt.audio.equal?(rt.args.audio)
    assert_equal [0, 0, 0], rt.background_color, "black until the game is ready"
  end
end
