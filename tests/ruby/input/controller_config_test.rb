eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# Records the joystick calls the mapping screen makes.
class FakeJoystickMisc
  attr_reader :calls

  def initialize
    @calls = []
  end

  def close_raw_joystick(jid)
    @calls << [:close, jid]
    nil
  end

  def add_controller_config(line)
    @calls << [:add, line]
    nil
  end

  def convert_rawjoystick_to_controller(jid)
    @calls << [:convert, jid]
    nil
  end
end

class ControllerConfigTest < HvTest
  GUID = "03005e42aaaa0000bbbb000000000000"
  LINE_GUID = "03000000aaaa0000bbbb000000000000"

  def setup_screen(name = "Pad, the first")
    @rt = RuntimeFixture.create
    @misc = FakeJoystickMisc.new
    @rt.instance_variable_set(:@ffi_misc, @misc)
    @config = TARVIK::Controller::Config.new(@rt)
    Kernel.global_tick_count = 1000
    @config.rawjoystick_connected(7, name, GUID)
    @config
  end

  # One frame with the keys given held down this tick.
  def frame(*keys)
    keyboard = @rt.args.inputs.keyboard
    keyboard.key_down.clear
    keyboard.key_down.set(keys, true) unless keys.empty?
    shown = @config.tick(@rt.args)
    Kernel.global_tick_count += 1
    shown
  end

  # Frames until the fade-in is over and the first question is asked.
  def through_fade_in
    frame
    100.times { frame }
    assert_equal 0, @config.fading
  end

  def bind_parts(bindings)
    bindings.each_with_index do |binding, part|
      @config.instance_variable_set(:@current_part, part)
      @config.set_binding(binding) if binding
    end
  end

  def test_mapping_lines
    [
      [["b0", "b1", nil, nil, "-a0", "+a0", "+a1", "-a1"], "a:b0,b:b1,leftx:a0,lefty:a1~"],
      [[nil, nil, nil, nil, "-a1", "+a0"], "-leftx:-a1,+leftx:+a0"],
      [[nil, nil, nil, nil, "-a0", nil, "-a1"], "-leftx:-a0,-lefty:-a1"],
      [[nil, nil, nil, nil, nil, nil, nil, nil, nil, "-a3", "+a3", nil, nil, nil, nil, nil, nil, nil, "h0.1"],
       "rightx:a3,dpup:h0.1"],
      [[], ""]
    ].each do |bindings, entries|
      setup_screen
      through_fade_in
      bind_parts(bindings)
      assert_equal "#{LINE_GUID},Pad  the first,platform:Linux,#{entries}", @config.build_binding_string,
                   bindings.inspect
    end
  end

  def test_control_characters_in_the_name_cannot_start_a_line_of_their_own
    setup_screen("Evil\n#{GUID},Other,a:b0\r\tpad")
    through_fade_in
    bind_parts(["b0"])
    line = @config.build_binding_string
    assert_equal "#{LINE_GUID},Evil #{GUID} Other a:b0  pad,platform:Linux,a:b0", line
    assert !line.include?("\n") && !line.include?("\r")
  end

  def test_capture_of_axes_hats_and_buttons
    setup_screen
    through_fade_in
    @config.instance_variable_set(:@current_part, 4)
    [-5000, -15000, -2000, 0].each { |v| @config.rawjoystick_axis(7, 0, v) }
    assert_equal 4, @config.current_part, "half a push binds nothing"
    [-12000, -30000, -20000, -800].each { |v| @config.rawjoystick_axis(7, 0, v) }
    assert_equal "-a0", @config.bindings[4]
    assert_equal 5, @config.current_part
    @config.rawjoystick_hat(7, 0, 0)
    @config.rawjoystick_hat(7, 0, 4)
    assert_equal "h0.4", @config.bindings[5]
    @config.rawjoystick_button(7, 3, true)
    @config.rawjoystick_button(7, 3, false)
    @config.rawjoystick_button(7, 3, true)
    assert_equal "b3", @config.bindings[6]
    assert_nil @config.bindings[7], "a used binding is refused"
    assert_equal 7, @config.current_part
    @config.rawjoystick_button(8, 4, true)
    assert_equal 7, @config.current_part, "another joystick is ignored"
  end

  # Axis readings as they come, the axis number and the binding they give
  # (nil: the part is still asked). The half is the sign of the farthest
  # reading, whichever way the axis travelled from its first one.
  def test_axis_halves
    [
      [[0, 20000, 3000], 1, "+a1"],
      [[20000, 2000, 19000], 3, "+a3"],
      [[-20000, -2000, -19000], 3, "-a3"],
      [[32767, 0, 32767], 5, "+a5"],
      [[0, 16000, 10000], 2, "+a2"],
      [[0, 15999, 0], 2, nil],
      [[0, 30000, 10001], 2, nil]
    ].each do |readings, axis, binding|
      setup_screen
      through_fade_in
      @config.instance_variable_set(:@current_part, 4)
      readings.each { |v| @config.rawjoystick_axis(7, axis, v) }
      assert_equal binding, @config.bindings[4], readings.inspect
      assert_equal binding ? 5 : 4, @config.current_part, readings.inspect
    end
  end

  def test_backspace_and_space
    setup_screen
    through_fade_in
    frame(:backspace)
    assert_equal 0, @config.current_part
    bind_parts(["b0", "b1", "b2", "b3", "b4"])
    @config.instance_variable_set(:@current_part, 5)
    frame(:backspace)
    assert_equal 4, @config.current_part
    assert_nil @config.bindings[4]
    assert !@config.used_bindings.key?("b4")
    frame(:space)
    assert_equal 5, @config.current_part
    assert_nil @config.bindings[4]
  end

  def test_an_axis_read_during_the_fade_keeps_its_true_rest_value
    setup_screen
    frame
    # A trigger reports its rest value as the joystick opens, while the screen fades in.
    @config.rawjoystick_axis(7, 2, -32768)
    100.times { frame }
    @config.instance_variable_set(:@current_part, 15)
    [0, 32767, 0, -32768].each { |v| @config.rawjoystick_axis(7, 2, v) }
    assert_equal "+a2", @config.bindings[15]
  end

  def test_escape_ignores_the_joystick
    setup_screen
    assert_equal true, frame
    assert @config.should_tick?
    through_fade_in
    frame(:escape)
    assert_equal(-1, @config.fading)
    200.times { break unless frame }
    assert_equal [[:close, 7]], @misc.calls
    assert !@config.should_tick?
    assert_equal false, frame
  end

  def test_saving_converts_this_and_identical_joysticks
    setup_screen
    @config.rawjoystick_connected(9, "Pad, the first", GUID)
    @config.rawjoystick_connected(11, "Other", "0300000011110000")
    through_fade_in
    24.times { |i| @config.rawjoystick_button(7, i, true) }
    @config.rawjoystick_button(7, 30, true)
    assert @config.playing_around?
    frame(:space)
    line = @misc.calls[0][1]
    assert line.start_with?("#{LINE_GUID},Pad  the first,platform:Linux,a:b0,b:b1,")
    assert_equal [[:add, line], [:convert, 7], [:convert, 9]], @misc.calls
    200.times { break unless frame }
    # The identical one was converted and is never offered; the other one comes next.
    frame
    assert_equal 11, @config.target[0]
  end

  def test_escape_while_trying_out_starts_over
    setup_screen
    through_fade_in
    25.times { |i| @config.rawjoystick_button(7, i, true) }
    assert @config.playing_around?
    assert_equal true, frame(:escape)
    assert !@config.playing_around?
    assert_equal 0, @config.current_part
    assert_equal [], @config.bindings
  end

  def test_unplugging_the_joystick_being_mapped_fades_out
    setup_screen
    through_fade_in
    @config.rawjoystick_disconnected(7)
    assert_equal [[:close, 7]], @misc.calls
    assert_equal(-1, @config.fading)
    frames = 0
    frames += 1 while frame && frames < 200
    assert frames < 200, "the screen never went away"
    assert !@config.should_tick?
    assert_equal [[:close, 7]], @misc.calls, "closed once"
  end

  def test_waiting_joysticks_and_bad_ids
    setup_screen
    @config.rawjoystick_connected(-1, "x", GUID)
    @config.rawjoystick_connected(12, "y", GUID)
    @config.rawjoystick_disconnected(12)
    assert_equal [[:close, 12]], @misc.calls
    assert_equal [7], @config.raw_joysticks.keys
  end
end
