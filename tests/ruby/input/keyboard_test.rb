eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

LSHIFT = 1073742049
LCTRL = 1073742048
LEFT_ARROW = 1073741904
UP_ARROW = 1073741906
RIGHT_ARROW = 1073741903
CAPS = 0x2000
NUM = 0x1000

class KeyTableTest < HvTest
  # [raw key, modifier bits, expected names (duplicates kept), expected char]
  KEY_CASES = [
    ["a", 97, 0, [:a], "a"],
    ["shift+a", 97, 1, [:a, :shift], "A"],
    ["right shift+1", 49, 2, [:exclamation_point, :shift], "!"],
    ["shift+2", 50, 1, [:at, :shift], "@"],
    ["caps lock switches the shift table off", 50, 1 | CAPS, [:two, :shift], "2"],
    ["num lock alone", 97, NUM, [:a], "a"],
    ["shift without an entry keeps the char", 32, 1, [:space, :shift], " "],
    ["modifier order alt, meta, control, shift", 97, 0x100 | 0x800 | 0x80 | 0x1, [:a, :alt, :meta, :control, :shift], "a"],
    ["left control adds control twice", LCTRL, 0x40, [:control_left, :control, :control], nil],
    ["left shift", LSHIFT, 1, [:shift_left, :shift, :shift], nil],
    ["arrow", LEFT_ARROW, 0, [:left], nil],
    ["delete", 127, 0, [:delete], "\x7F"],
    ["escape", 27, 0, [:escape], "\e"],
    ["superscript two is UTF-8", 178, 0, [:superscript_two], "²"],
    ["section sign", 167, 0, [:section_sign], "§"],
    ["percent through shift+5", 53, 1, [:percent_sign, :shift], "%"],
    ["a replayed Float code", 97.0, 0.0, [:a], "a"],
    ["a replayed Float arrow", 1073741904.0, 0, [:left], nil],
  ]

  def test_names_and_char_of_a_key
    KEY_CASES.each do |name, raw, mod, names, char|
      assert_equal names, TARVIK::KeyboardKeys.sdl_to_key(raw, mod), name
      assert_equal char, TARVIK::KeyboardKeys.char_with_shift(raw, mod), name
    end
  end

  def test_keys_without_names_are_dropped_not_crashing
    # F1, keypad 1, caps lock, a code past the modifiers, a negative code
    [1073741882, 1073741913, 1073741881, 1073742056, -5, 256].each do |raw|
      assert_nil TARVIK::KeyboardKeys.sdl_to_key(raw, 0), raw.to_s
    end
    rt = RuntimeFixture.create
    assert_nil rt.key_down_raw(1073741882, 0)
    assert_nil rt.key_up_raw(1073741882.0, 0)
    assert_equal [], rt.args.inputs.keyboard.key_down.truthy_keys
  end

  def test_tables
    table = TARVIK::KeyboardKeys.char_to_method_hash
    assert_equal 93, table.size
    names = TARVIK::KeyboardKeys.method_to_key_hash
    assert_equal "raw_key == 1073741904", names[:left][:string_representation]
    assert_equal "\"A\"", names[:a][:string_representation]
    assert_equal "\\b", names[:backspace][:string_representation]
    assert_equal "\"\"", names[:space][:string_representation], "the character is stripped of spaces"
    assert_equal [:hash], TARVIK::KeyboardKeys.char_to_method("#")
    assert_equal [:q], TARVIK::KeyboardKeys.char_to_method("q", 113), "lower case finds its name by the fallback"
    copy = TARVIK::KeyboardKeys.char_to_method("A")
    copy << :mutated
    assert_equal [:a], TARVIK::KeyboardKeys.char_to_method("A"), "callers get a copy"
  end
end

class KeyboardKeysTest < HvTest
  def setup_keys
    Kernel.tick_count = 7
    TARVIK::KeyboardKeys.new
  end

  def test_bang_reads_clear_once
    keys = setup_keys
    keys.set([:a, :percent_sign])
    assert_equal 7, keys.a!
    assert_equal false, keys.a!
    assert_equal false, keys.a
    assert_equal 7, keys.percent_sign, "no accessor: reading it clears it"
    assert_equal false, keys.percent_sign
    keys.set(:b)
    assert_equal [[:b, 7], [:c, nil]], keys.get([:b!, :c])
    assert_equal false, keys.b
  end

  def test_all_and_any_clear_bang_names_only_when_true
    keys = setup_keys
    keys.set([:a, :b])
    assert !keys.all?([:a!, :c])
    assert_equal 7, keys.a, "a failed all? leaves the flags alone"
    assert keys.any?([:a!, :c])
    assert_equal false, keys.a
    assert keys.all?([:b, :b])
    assert_equal 7, keys.b
  end

  def test_truthy_keys_clear_and_serialize
    keys = setup_keys
    keys.set([:a, "shift", " "])
    keys.char = "a"
    assert_equal [:a, :char, :shift], keys.truthy_keys.sort
    serialized = keys.serialize
    assert_equal [:a, :char, :shift], serialized[:truthy_keys].sort
    assert !serialized.key?(:scrubbed_ivars)
    keys.clear
    assert_equal [], keys.truthy_keys
    assert_equal false, keys.char
  end

  def test_misspelt_key_raises_with_suggestions
    keys = setup_keys
    e = assert_raises(StandardError, "There is no key on the keyboard called :spcae. Did you mean :space (\"\")?.\n") do
      keys.spcae
    end
    assert e.message.start_with?("* ERROR:\n** :a \"A\"\n")
    assert e.message.end_with?("Full list of available keys =:points_up:=.\n")
    e = assert_raises(StandardError) { keys.qqq! }
    assert e.message.include?("called :qqq. Did you mean ?."), "the suggestion part stays when nothing matches"
  end
end

class KeyboardLifeTest < HvTest
  def boot(main = "def placeholder; end\n")
    rt = RuntimeFixture.create(files: { "app/main.rb" => main })
    driver = StepDriver.new(rt).boot
    [rt, driver, rt.args.inputs.keyboard]
  end

  def test_down_then_held_then_up
    rt, driver, kb = boot
    seen = []
    $game_tick_body = lambda do |args|
      k = args.inputs.keyboard
      seen << [k.key_down.a, k.key_held.a, k.key_up.a, k.key_down.char]
    end
    t = Kernel.tick_count
    rt.key_down_raw(97, 0)
    driver.step
    rt.key_down_raw(97, 0) # a repeat
    driver.step
    rt.key_up_raw(97, 0)
    driver.step
    driver.step
    # held from the tick after the press; up stamped at the tick in which it was released
    assert_equal [[t, nil, nil, "a"], [false, t + 1, nil, "a"], [false, false, t + 2, false],
                  [false, false, false, false]], seen
  end

  def test_press_and_release_between_ticks_is_only_up
    rt, driver, kb = boot
    seen = []
    $game_tick_body = lambda { |args| seen << [args.inputs.keyboard.key_down.a, args.inputs.keyboard.key_up.a] }
    t = Kernel.tick_count
    rt.key_down_raw(97, 0)
    rt.key_up_raw(97, 0)
    driver.step
    assert_equal [[false, t]], seen
  end

  def test_shift_two_and_caps
    rt, _driver, kb = boot
    rt.key_down_raw(50, 1)
    assert kb.key_down.at && kb.key_down.shift
    assert_equal "@", kb.key_down.char
    assert_equal 50, kb.key_down.raw_key
    rt, _driver, kb = boot
    rt.key_down_raw(50, 1 | CAPS)
    assert kb.key_down.two && kb.key_down.shift
    assert_equal nil, kb.key_down.at
  end

  def test_arrows_and_wasd
    rt, driver, kb = boot
    rt.key_down_raw(LEFT_ARROW, 0)
    assert !kb.left, "an arrow that just went down is only in key_down"
    driver.step
    assert kb.left
    rt.key_up_raw(LEFT_ARROW, 0)
    assert kb.left, "true in the tick in which it is released"
    driver.step
    assert !kb.left
    rt.key_down_raw(97, 0)
    assert kb.left, "a is down"
    assert_equal(-1, kb.left_right)
  end

  def test_directional_vector_and_angle
    kb = TARVIK::Keyboard.new
    assert_nil kb.directional_vector
    assert_nil kb.directional_angle
    Kernel.tick_count = 3
    kb.key_held.set([:up, :right])
    vector = kb.directional_vector
    assert_equal 3, vector.size
    assert (vector[0] - 0.70710678).abs < 1e-6 && (vector[1] - 0.70710678).abs < 1e-6
    assert_equal 1, vector[2]
    assert (kb.directional_angle - 45.0).abs < 1e-9
    kb.key_held.set(:right, false)
    kb.key_held.set(:left)
    assert_equal 3, kb.directional_vector.size
    assert vector[0] > 0 && kb.directional_vector[0] < 0
    kb.key_held.set(:up, false)
    assert_equal [-1, 0], kb.directional_vector
    assert (kb.directional_angle - 180.0).abs < 1e-9
    kb.key_held.set(:right)
    assert_equal [-1, 0], kb.directional_vector, "left wins over right"
  end

  def test_ctrl_shortcut_and_modifier_released_with_another_key
    rt, driver, kb = boot
    rt.key_down_raw(LCTRL, 0x40)
    driver.step
    rt.key_down_raw(97, 0x40)
    rt.key_up_raw(97, 0x40)
    assert kb.ctrl_a
    assert !kb.ctrl_b
    assert kb.key_up.control, "releasing a with control held reports control in key_up"
    rt.key_down_raw(1073741899, 0x40) # page up
    rt.key_up_raw(UP_ARROW, 0x40)
    assert kb.ctrl_page_up, "the text after the last underscore names the key"
  end

  def test_p_and_key_lists
    rt, driver, kb = boot
    rt.key_down_raw(112, 0)
    assert kb.p
    rt.key_down_raw(113, 0)
    driver.step
    rt.key_down_raw(114, 0)
    key = kb.key
    assert_equal [:char, :p, :q, :raw_key], key[:held].sort
    assert_equal [:char, :r, :raw_key], key[:down].sort
    assert_equal [:char, :p, :q, :r, :raw_key], key[:down_or_held].sort
    assert_equal key[:down_or_held].uniq, key[:down_or_held]
    assert kb.inspect.is_a?(String)
  end

  def test_a_key_without_a_name_reports_raw_key
    rt, _driver, kb = boot
    e = assert_raises(StandardError, "isn't available for raw_key 200 ") { rt.key_down_raw(200, 0) }
    assert e.message.include?("You should contact Halvane and tell them to associate the raw_key 200\n")
  end

  def test_console_toggle_stops_a_replay_other_keys_are_refused
    rt, _driver, kb = boot
    $stopped = 0
    rt.recording.define_singleton_method(:is_replaying?) { true }
    rt.recording.define_singleton_method(:stop_replay) { $stopped += 1 }
    assert_nil rt.key_down_raw(97, 0)
    assert_nil rt.key_up_raw(97, 0)
    assert_equal [[], []], [kb.key_down.truthy_keys, kb.key_up.truthy_keys]
    rt.key_down_raw(96, 0)
    assert_equal 1, $stopped
    assert kb.key_down.backtick
    rt.key_down_raw(96, 1)
    assert_equal 2, $stopped, "shift+backtick is tilde, also a toggle key"
    rt.key_down_raw(98, 0, :replay)
    assert kb.key_down.b
  end
end
