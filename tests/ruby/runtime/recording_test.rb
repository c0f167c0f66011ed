eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# Time.now answers $fixed_now while a test sets it.
class << Time
  alias __real_now__ now
  def now
    $fixed_now || __real_now__
  end
end

# Recording input through the CBridge methods and replaying it: the file,
# the reader's refusals, and what the game sees tick by tick.
class RecordingTest < HvTest
  STICKS = (1..4).flat_map do |number|
    %w[left_analog_x left_analog_y right_analog_x right_analog_y].map { |axis| "#{axis}_player_#{number}" }
  end

  # A booted runtime whose game logs what it saw each tick (with a random
  # number, so the seed shows) into $seen.
  def booted
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    driver = StepDriver.new(rt).boot
    $seen = []
    $game_tick_body = lambda do |args|
      inputs = args.inputs
      mouse = inputs.mouse
      line = [args.state.tick_count, rand(1000), inputs.keyboard.key_down.truthy_keys.sort,
              inputs.keyboard.key_held.truthy_keys.sort, mouse.x, mouse.y, mouse.button_bits,
              mouse.wheel && [mouse.wheel[:x], mouse.wheel[:y]], inputs.touch.keys,
              inputs.touch.values.map { |f| [f.x, f.y] }, inputs.controller_two.key_down.truthy_keys,
              inputs.controller_one.left_analog_x_raw]
      $seen << line
    end
    [rt, driver]
  end

  def replay_file(*inputs, stopped_at: 600, seed: 100, version: "replay_version 2.0")
    ([version, "stopped_at #{stopped_at}", "seed #{seed}", "recorded_at today"] + inputs).join("\n") + "\n"
  end

  # Plays the same inputs live while recording and then replays the file;
  # the game must see the same thing on every tick.
  def test_round_trip_gives_the_game_the_same_ticks
    rt, driver = booted
    rt.start_recording(100)
    $seen = []
    script = {
      3 => -> { rt.key_down_raw(97, 0) },
      4 => -> { rt.mouse_move(100, 200); rt.mouse_button_pressed(1) },
      6 => -> { rt.key_up_raw(97, 0); rt.mouse_button_up(1) },
      7 => -> { rt.mouse_wheel(0, 2, false); rt.mouse_wheel(1, 1, false) },
      8 => -> { rt.finger_down(5, 300, 400) },
      9 => -> { rt.finger_move(5, 310, 420) },
      10 => -> { rt.finger_up(5); rt.key_down_player_two(15) },
      11 => -> { rt.key_up_player_two(15); rt.left_analog_x_player_1(12345) },
      12 => -> { rt.left_analog_x_player_1(0) }
    }
    20.times do |i|
      script[i].call if script[i]
      driver.step
    end
    recorded = $seen.dup
    rt.stop_recording("rec.txt")
    text = rt.ffi_file.files["rec.txt"]
    lines = text.split("\n")
    assert_equal ["replay_version 2.0", "stopped_at 20", "seed 100"], lines[0, 3]
    assert lines[3].start_with?("recorded_at ")
    assert_equal "[:key_down_raw, 97, 0, 2, 1, 3]", lines[4]
    assert_equal text, rt.ffi_file.files["last_replay.txt"]
    assert_equal "$replay.start \"rec.txt\"", rt.console.prompt_text

    assert_equal true, rt.start_replay("rec.txt")
    $seen = []
    20.times { driver.step }
    assert_equal recorded, $seen
    assert_equal true, rt.recording.is_replaying?
    driver.step
    assert_equal false, rt.recording.is_replaying?
    assert rt.ffi_misc.texts.any? { |t| t.include?("Replay completed [rec.txt].") }
  end

  # Pipeline runs in which the game does not tick (paused here, as after an exception or
  # while loading) count for neither side: live and replayed pauses fall at different
  # runs, and the game still sees each input at the same tick of its own.
  def test_round_trip_with_runs_in_which_the_game_does_not_tick
    rt, driver = booted
    rt.start_recording(42)
    $seen = []
    inputs = {
      2 => -> { rt.key_down_raw(97, 0) },
      4 => -> { rt.key_up_raw(97, 0); rt.mouse_move(10, 20) },
      9 => -> { rt.key_down_raw(98, 0); rt.mouse_wheel(0, 2, false) },
      11 => -> { rt.key_up_raw(98, 0); rt.mouse_move(30, 40) },
      15 => -> { rt.mouse_button_pressed(1) }
    }
    live_pause = 5..7
    18.times do |i|
      live_pause.include?(i) ? rt.pause! : (rt.unpause! if rt.paused?)
      inputs[i].call if inputs[i]
      driver.step
    end
    recorded = $seen.dup
    assert_equal 18 - live_pause.size, recorded.length, "the game did not tick while paused"
    rt.stop_recording("paused.txt")

    assert_equal true, rt.start_replay("paused.txt")
    $seen = []
    # The game's tick 6 is due to get the wheel: paused runs must not hand it over again.
    replay_pause = 6..8
    (recorded.length + replay_pause.size).times do |i|
      replay_pause.include?(i) ? rt.pause! : (rt.unpause! if rt.paused?)
      driver.step
    end
    assert_equal recorded, $seen
  end

  def test_the_same_round_trip_at_triple_speed
    rt, driver = booted
    rt.start_recording(7)
    $seen = []
    12.times do |i|
      rt.key_down_raw(98, 0) if i == 2
      rt.key_up_raw(98, 0) if i == 5
      rt.mouse_move(5 * i, 3 * i) if i.odd?
      driver.step
    end
    recorded = $seen.dup
    rt.stop_recording("fast.txt")
    rt.instance_variable_set(:@simulation_speed, 3)
    rt.start_replay("fast.txt")
    $seen = []
    4.times { driver.step }
    assert_equal recorded, $seen
  end

  def test_replayed_calls_per_name
    rt, driver = booted
    calls = []
    rt.define_singleton_method(:record_call) { |*a| calls << a }
    [:key_down_raw, :mouse_move, :mouse_wheel, :finger_down, :finger_up, :key_down_player_two,
     :left_analog_x_player_3].each do |name|
      rt.define_singleton_method(name) { |*a| calls << [name, *a] }
    end
    rt.ffi_file.put("calls.txt", replay_file(
      "[:key_down_raw, 97, 0, 2, 5, 0]", "[:key_down_raw, 98, 1, 2, 2, 0]", "[:mouse_move, 10, 20.5, 2, 6, 1]",
      "[:mouse_wheel, 0, -3, 2, 7, 1]", "[:finger_down, 4, 30, 40, 8, 1]", "[:finger_up, 4, 0, 0, 9, 2]",
      "[:key_down_player_two, 15, 0, 1, 10, 2]", "[:left_analog_x_player_3, -4000, 0, 1, 11, 2]"
    ))
    rt.start_replay("calls.txt")
    3.times { driver.step }
    assert_equal [[:key_down_raw, 98.0, 1.0, :replay], [:key_down_raw, 97.0, 0.0, :replay],
                  [:mouse_move, 10, 20.5, :replay], [:mouse_wheel, 0, -3, false, :replay],
                  [:finger_down, 4, 30, 40, :replay], [:finger_up, 4, :replay],
                  [:key_down_player_two, 15.0, :replay], [:left_analog_x_player_3, -4000.0, :replay]], calls
  end

  def test_player_two_button_lands_on_controller_two
    rt, driver = booted
    rt.ffi_file.put("p2.txt", replay_file("[:key_down_player_two, 15, 0, 1, 1, 0]", stopped_at: 5))
    rt.start_replay("p2.txt")
    driver.step
    assert_equal [:a], $seen.last[10]
  end

  def test_refused_files
    rt, driver = booted
    [
      [replay_file(version: "replay_version 1.0"), "is not compatible with this version of Halvane"],
      [replay_file("[:system, 1, 0, 2, 1, 0]"), "I don't know how to parse [:system, 1, 0, 2, 1, 0]."],
      [replay_file("[:start_recording, 1, 0, 1, 1, 0]"), "I don't know how to parse"],
      [replay_file("[:key_down_raw, 97, 0, 2, 1]"), "I don't know how to parse"],
      [replay_file("[:key_down_raw, 97, 0, 2, 1, 3, 4]"), "I don't know how to parse"],
      [replay_file("[:key_down_raw, 97, 0, 2, 1, -1]"), "I don't know how to parse"],
      [replay_file("[:key_down_raw, `ls`, 0, 2, 1, 3]"), "I don't know how to parse"],
      [replay_file("[:key_down_raw, 97, 0, 2.5, 1, 3]"), "I don't know how to parse"],
      [replay_file("[:key_down_raw, 1e, 0, 2, 1, 3]"), "I don't know how to parse"],
      [replay_file("whatever"), "I don't know how to parse whatever."],
      ["replay_version 2.0\nstopped_at 10\nrecorded_at x\n", "without a seed line"],
      ["replay_version 2.0\nseed 10\n", "without a stopped_at line"],
      ["replay_version 2.0\nseed ten\nstopped_at 10\n", "I don't know how to parse seed ten."]
    ].each do |text, message|
      rt.ffi_file.put("bad.txt", text)
      assert_raises(RuntimeError, message) { rt.recording.start_replay("bad.txt") }
      assert_equal false, rt.recording.is_replaying?, text
    end
    assert_equal false, rt.recording.start_replay("missing.txt")
  end

  # Input lines at the edges of what the reader takes: tick 0 and one below, six fields and one
  # fewer or more, a number written as the VM writes it and not, a number just inside the VM's
  # Integers and one past them in every field the reader converts (a header line, placed after
  # the first ones, wins over them).
  def test_replay_lines_at_their_edges
    rt, = booted
    [
      ["[:key_down_raw, 97, 0, 2, 1, 0]", true],
      ["[:key_down_raw, 97, 0, 2, 1, -0]", true],
      ["[:key_down_raw, 97, 0, 2, 1, -1]", false],
      ["[:mouse_move, 1.0e+20, -2.5, 2, 1, 0]", true],
      ["[:mouse_move, 1e, 2, 2, 1, 0]", false],
      ["[:mouse_move, 0x10, 2, 2, 1, 0]", false],
      ["[:mouse_move, NaN, 2, 2, 1, 0]", false],
      ["[:mouse_move, 1, 2, 2, 1]", false],
      ["[:mouse_move, 1, 2, 2, 1, 0, 0]", false],
      ["[:mouse_move, 1, 2, 2.0, 1, 0]", false],
      ["[:eval, 1, 2, 2, 1, 0]", false],
      ["[:Key_down_raw, 97, 0, 2, 1, 0]", false],
      ["[:mouse_move, -9223372036854775808, 9223372036854775807, 2, 9223372036854775807, 9223372036854775807]",
       true],
      ["[:key_down_raw, 97, 0, 2, 1, 000000000000000000000000001]", true],
      ["[:mouse_move, 12345678901234567890, 2, 2, 1, 0]", false],
      ["[:mouse_move, 1, -12345678901234567890, 2, 1, 0]", false],
      ["[:mouse_move, 1, 2, 12345678901234567890, 1, 0]", false],
      ["[:mouse_move, 1, 2, 2, 12345678901234567890, 0]", false],
      ["[:mouse_move, 1, 2, 2, 1, 12345678901234567890]", false],
      ["[:mouse_move, 1, 2, 2, 1, 9223372036854775808]", false],
      ["seed 12345678901234567890", false],
      ["stopped_at 12345678901234567890", false],
      ["[:mouse_move, 1.0e+400, 2, 2, 1, 0]", false]
    ].each do |line, accepted|
      text = replay_file(line)
      if accepted
        data = rt.recording.parse_replay("edge.txt", text)
        assert_equal 1, data[:input_history].values.flatten.length, line
      else
        error = begin
          rt.recording.parse_replay("edge.txt", text)
          nil
        rescue StandardError => e
          e
        end
        assert error.is_a?(RuntimeError) && error.message.include?("I don't know how to parse #{line}."),
               "#{line}: #{error.inspect}"
      end
    end
  end

  def test_later_header_lines_win_and_blank_lines_are_skipped
    rt, = booted
    data = rt.recording.parse_replay("x", "replay_version 2.0\n\nseed 3\nstopped_at 60\n" \
                                          "[:mouse_move, 1, 2, 2, 1, 0]\nstopped_at 120\n  \n")
    assert_equal 120, data[:stopped_at]
    assert_equal 3, data[:seed]
    assert_equal [{ id: 1, name: :mouse_move, value_1: 1.0, value_2: 2.0, value_count: 2 }], data[:input_history][0]
  end

  def test_the_recording_is_journaled_about_once_a_second
    rt, driver = booted
    rt.start_recording(5)
    rt.key_down_raw(97, 0)
    61.times { driver.step }
    journal = rt.ffi_file.files["last_replay.txt"]
    assert journal.include?("[:key_down_raw, 97, 0, 2, 1, 0]\nstopped_at 60\n"), journal
    data = rt.recording.parse_replay("last_replay.txt", journal)
    assert_equal 60, data[:stopped_at]
    assert_equal 5, data[:seed]
    rt.key_up_raw(97, 0)
    60.times { driver.step }
    data = rt.recording.parse_replay("last_replay.txt", rt.ffi_file.files["last_replay.txt"])
    assert_equal 120, data[:stopped_at]
    assert_equal 2, data[:input_history].values.flatten.length
  end

  def test_recording_and_replay_start_from_a_neutral_input_state
    rt, driver = booted
    rt.key_down_raw(97, 0)
    rt.left_analog_x_player_1(9000)
    rt.mouse_move(300, 300)
    rt.mouse_button_pressed(1)
    driver.step
    rt.start_recording(1)
    inputs = rt.args.inputs
    assert_equal [], inputs.keyboard.key_held.truthy_keys
    assert_equal 0, inputs.controller_one.left_analog_x_raw
    assert_equal 0, inputs.mouse.button_bits
    assert_equal [0, 0], [inputs.mouse.x, inputs.mouse.y]
    # The remembered 9000 is gone, so the same reading is recorded again.
    rt.left_analog_x_player_1(9000)
    assert_equal [[:left_analog_x_player_1, 9000, 0, 1, 1, 0]], rt.recording.instance_variable_get(:@input_history)
  end

  # The host hands over every stick's reading on every step, pad or none.
  def analog_pass(rt)
    STICKS.each { |name| rt.send(name, 0) }
  end

  def test_idle_sticks_record_nothing
    rt, driver = booted
    analog_pass(rt)
    driver.step
    rt.start_recording(2)
    3.times do
      analog_pass(rt)
      driver.step
    end
    rt.left_analog_y_player_2(4000)
    driver.step
    rt.stop_recording("idle.txt")
    lines = rt.ffi_file.files["idle.txt"].split("\n")
    assert_equal ["[:left_analog_y_player_2, 4000, 0, 1, 1, 3]"], lines[4..-1]
  end

  def test_recorded_at_is_the_time_the_text_is_written
    rt, driver = booted
    started, journaled, saved = [1_000_000, 2_000_000, 3_000_000].map { |seconds| Time.at(seconds) }
    $fixed_now = started
    rt.start_recording(4)
    assert rt.ffi_file.files["last_replay.txt"].include?("recorded_at #{started}\n")
    $fixed_now = journaled
    60.times { driver.step }
    journal = rt.recording.parse_replay("last_replay.txt", rt.ffi_file.files["last_replay.txt"])
    assert_equal journaled.to_s, journal[:recorded_at]
    $fixed_now = saved
    rt.stop_recording("at.txt")
    assert_equal "recorded_at #{saved}", rt.ffi_file.files["at.txt"].split("\n")[3]
    assert_equal rt.ffi_file.files["at.txt"], rt.ffi_file.files["last_replay.txt"]
  ensure
    $fixed_now = nil
  end

  # More than the call reads at once: 10 mouse moves a tick for 300 ticks.
  def record_a_long_replay(rt, driver)
    rt.start_recording(9)
    $seen = []
    300.times do |tick|
      10.times { |i| rt.mouse_move(tick + i, 2 * tick + i) }
      driver.step
    end
    recorded = $seen.dup
    rt.stop_recording("long.txt")
    assert rt.ffi_file.files["long.txt"].bytesize > TARVIK::Recording::REPLAY_READ_AT_ONCE_BYTES
    recorded
  end

  def test_a_long_replay_is_read_over_ticks_while_the_game_goes_on
    rt, driver = booted
    recorded = record_a_long_replay(rt, driver)
    rt.recording.replay_seconds_per_tick = 0 # one slice a tick
    assert_equal true, rt.start_replay("long.txt")
    assert_equal [false, true], [rt.recording.is_replaying?, rt.recording.is_loading_replay?]
    assert rt.ffi_misc.texts.any? { |t| t.include?("Loading the replay long.txt (") }
    $seen = []
    reading_ticks = 0
    until rt.recording.is_replaying?
      driver.step
      reading_ticks += 1
      assert reading_ticks < 200, "still reading after #{reading_ticks} ticks"
    end
    assert reading_ticks > 20, "read in #{reading_ticks} ticks"
    assert_equal reading_ticks, $seen.length, "the game ticked on while the replay was read"
    assert_equal false, rt.recording.is_loading_replay?
    # The tick that read the last slice was the replay's first.
    299.times { driver.step }
    assert_equal recorded, $seen[-300..-1]
  end

  def test_what_a_long_replay_is_refused_for
    rt, driver = booted
    record_a_long_replay(rt, driver)
    rt.recording.replay_seconds_per_tick = 0
    text = rt.ffi_file.files["long.txt"]

    # Corrupt past the first slice: found on a later tick, logged, and nothing starts.
    rt.ffi_file.put("late.txt", text.sub("[:mouse_move, 250, 500, 2, 2501, 250]", "[:system, 250, 500, 2, 2501, 250]"))
    assert_equal true, rt.start_replay("late.txt")
    200.times { driver.step }
    assert_equal [false, false], [rt.recording.is_replaying?, rt.recording.is_loading_replay?]
    failure = "The replay late.txt did not start.\nReplay data seems corrupt. I don't know how to parse [:system, 250"
    assert rt.ffi_misc.texts.any? { |t| t.include?(failure) }

    # Corrupt in the first slice: raised to the caller, as for a short file.
    rt.ffi_file.put("early.txt", text.sub("[:mouse_move, 0, 0, 2, 1, 0]", "[:mouse_move, x, 0, 2, 1, 0]"))
    assert_raises(RuntimeError, "I don't know how to parse [:mouse_move, x, 0, 2, 1, 0].") do
      rt.recording.start_replay("early.txt")
    end
    assert_equal false, rt.recording.is_loading_replay?

    # Stopped while it is read; no recording starts meanwhile.
    rt.start_replay("long.txt")
    rt.recording.start_recording(3)
    assert_equal false, rt.recording.is_recording?
    rt.recording.stop_replay
    200.times { driver.step }
    assert_equal [false, false], [rt.recording.is_replaying?, rt.recording.is_loading_replay?]

    # Past the largest size: refused from the file's length, never read.
    huge = TARVIK::Recording::REPLAY_MAX_BYTES + 1
    rt.ffi_file.put("huge.txt", "replay_version 2.0\n")
    rt.ffi_file.define_singleton_method(:size) { |path| path == "huge.txt" ? huge : nil }
    rt.ffi_file.define_singleton_method(:read) { |path| raise "#{path} was read" }
    assert_equal false, rt.recording.start_replay("huge.txt")
    assert rt.ffi_misc.texts.any? { |t| t.include?("The replay file huge.txt holds #{huge} bytes: replays of more than") }
    assert_equal false, rt.recording.is_loading_replay?
  end

  def test_wrong_calls_put_the_right_command_in_the_prompt
    rt, driver = booted
    rt.recording.start_recording
    assert_equal "$recording.start SEED_NUMBER", rt.console.prompt_text
    rt.recording.stop_replay
    assert rt.ffi_misc.texts.any? { |t| t.include?("No replay is currently running.") }
    driver.step
    rt.recording.start_recording(3)
    driver.step
    rt.recording.stop_recording("it's \"mine\".txt")
    assert_equal "$replay.start \"it's \\\"mine\\\".txt\"", rt.console.prompt_text
    assert_equal false, rt.recording.is_recording?
  end
end
