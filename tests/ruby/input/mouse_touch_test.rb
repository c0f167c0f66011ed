eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class MouseTest < HvTest
  def test_second_click_wins_and_carries_over_one_tick
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def placeholder; end\n" })
    driver = StepDriver.new(rt).boot
    mouse = rt.args.inputs.mouse
    seen = []
    $game_tick_body = lambda { |args| seen << [args.inputs.click, args.inputs.mouse.previous_click] }
    rt.mouse_move(10, 700)
    rt.mouse_button_pressed(1)
    rt.mouse_move(30, 620)
    rt.mouse_button_pressed(1)
    created = Kernel.tick_count
    driver.step
    assert_equal [30.0, 100.0], seen[0][0], "inputs.click is the point of the last click"
    assert_nil seen[0][1]
    driver.step
    assert_nil seen[1][0]
    previous = seen[1][1]
    assert_equal [30.0, 100.0, created], [previous.x, previous.y, previous.created_at]
    assert_equal [nil, nil, nil], [mouse.click, mouse.moved, mouse.wheel]
    assert_equal [30.0, 100.0], mouse.point, "the position stays"
  end

  def test_replayed_float_buttons_are_bit_numbers
    rt = RuntimeFixture.create
    mouse = rt.args.inputs.mouse
    rt.mouse_button_pressed(3.0, :replay)
    rt.mouse_button_pressed(1.0)
    assert_equal [5, true, true], [mouse.button_bits, mouse.button_left, mouse.button_right]
    rt.mouse_button_up(3.0)
    assert_equal [1, false], [mouse.button_bits, mouse.button_right]
  end

  def test_point_queries_and_serialize
    mouse = TARVIK::Mouse.new
    mouse.x = 50
    mouse.y = 60
    assert mouse.inside_rect?({ x: 40, y: 50, w: 20, h: 20 })
    assert !mouse.inside_rect?([0, 0, 10, 10])
    assert mouse.inside_circle?([50, 65], 6)
    assert !mouse.inside_circle?([50, 65], 5), "on the circle is not inside"
    assert !mouse.inside_circle?({ x: 0, y: 0 }, 10)
    assert mouse.intersect_rect?({ x: 0, y: 0, w: 100, h: 100 })
    assert !mouse.serialize.key?(:click)
    Kernel.tick_count = 4
    mouse.click = TARVIK::MousePoint.new(50, 60)
    assert_equal({ x: 50, y: 60, created_at: 4, global_created_at: Kernel.global_tick_count }, mouse.serialize[:down])
    assert_equal mouse.serialize.to_s, mouse.inspect
    point = mouse.click
    assert_equal [0, 0, 50, 50, 60, 60], [point.w, point.h, point.left, point.right, point.top, point.bottom]
  end
end

class TouchTest < HvTest
  def test_centre_origin_game_splits_at_its_own_zero
    rt = RuntimeFixture.create
    inputs = rt.args.inputs
    rt.args.grid.origin_x = 640.0 # a grid whose x = 0 is the middle of the screen
    rt.finger_down(1, 600, 100)
    assert_equal(-40.0, inputs.finger_left[:x])
    assert_nil inputs.finger_right
    rt.finger_down(2, 700, 100)
    assert_equal 60.0, inputs.finger_right[:x]
    rt.finger_up(2)
    assert_nil inputs.finger_right
    assert inputs.finger_left, "the other side keeps its last touch"
  end

  def test_move_of_an_unknown_finger_changes_nothing
    rt = RuntimeFixture.create
    rt.finger_move(5, 10, 10)
    assert_equal({}, rt.args.inputs.touch)
    rt.finger_up(5)
    assert_nil rt.args.inputs.finger_one
  end

  def test_first_tick_down_lasts_for_the_first_game_tick
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def placeholder; end\n" })
    driver = StepDriver.new(rt).boot
    seen = []
    $game_tick_body = lambda { |args| seen << args.inputs.finger_one.first_tick_down }
    rt.pause!
    rt.finger_down(1, 100, 100)
    driver.step
    assert rt.args.inputs.finger_one.first_tick_down, "no game tick ran, so the finger is still new"
    rt.unpause!
    driver.step
    driver.step
    assert_equal [true, false], seen
  end

  def test_inputs_clear_and_serialize
    rt = RuntimeFixture.create
    inputs = rt.args.inputs
    Kernel.tick_count = 2
    rt.finger_down(1, 100, 100)
    rt.key_down_raw(97, 0)
    rt.controller_key_down(1, 15)
    rt.mouse_button_pressed(1)
    rt.textinput("x")
    serialized = inputs.serialize
    assert_equal ["x"], serialized[:text]
    assert serialized[:mouse].key?(:click)
    assert_equal [:controller_four, :controller_one, :controller_three, :controller_two, :keyboard, :mouse, :text],
                 serialized.keys.sort
    inputs.clear
    assert_equal [{}, nil, nil, [], nil], [inputs.touch, inputs.finger_one, inputs.click,
                                            inputs.keyboard.key_down.truthy_keys, inputs.controller_one.key_down.a]
  end
end
