eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

MAIN_RB = "def placeholder_for_main; end\n"

class TickGateTest < HvTest
  # sdl_tick values in call order, and whether each call ran the pipeline.
  GATE_CASES = [
    ["the first call only starts the clock", [1000], [false]],
    ["less than 15 ms stays closed", [1000, 1014], [false, false]],
    ["15 ms opens", [1000, 1015], [false, true]],
    ["measured from the last run, not the last call", [1000, 1020, 1030, 1035], [false, true, false, true]],
    ["a late step runs once, not once per missed gate", [1000, 1100, 1101], [false, true, false]],
    ["64-bit milliseconds past 2^32", [4294967290, 4294967305, 4294967306], [false, true, false]],
    ["a clock that went backwards restarts the gate instead of freezing it",
     [4294967290, 4294967305, 5, 19, 20], [false, true, false, false, true]]
  ]

  def test_gate_table
    GATE_CASES.each do |name, ticks, expected|
      rt = RuntimeFixture.create
      $calc_calls = 0
      rt.define_singleton_method(:calc_wrapper) { $calc_calls += 1 }
      ran = ticks.map do |ms|
        before = $calc_calls
        rt.__sdl_tick__(ms)
        $calc_calls > before
      end
      assert_equal expected, ran, name
    end
  end

  def test_speed_runs_the_pipeline_that_many_times_per_gated_call
    [["--speed 3", 3], ["--speed 0", 1], ["--speed -3", 3], ["", 1]].each do |option, runs|
      rt = RuntimeFixture.create(argv: "halvane mygame #{option}")
      $calc_calls = 0
      rt.define_singleton_method(:calc_wrapper) { $calc_calls += 1 }
      rt.__sdl_tick__(1000)
      rt.__sdl_tick__(1020)
      assert_equal runs, $calc_calls, option
    end
  end
end

class LoadStatusTest < HvTest
  def test_main_file_queued_first_game_ticks_after_its_load
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    driver = StepDriver.new(rt)

    driver.step
    assert_equal :main_rb_first_time_load, rt.load_status
    assert_equal [], $loaded_files, "queued, loaded at the next step"
    assert_equal(-1, Kernel.global_tick_count)

    driver.step
    assert_equal ["app/main.rb"], $loaded_files
    assert_equal :ready, rt.load_status
    assert_equal [], $game_events, "ready after this step's tick"

    driver.step
    assert_equal [[:tick, 0]], $game_events
    assert_equal 0, Kernel.global_tick_count
    driver.steps(2)
    assert_equal [[:tick, 0], [:tick, 1], [:tick, 2]], $game_events
    assert rt.ffi_file.root.key?("tmp/src_backup/boot.txt"), "boot time written"
  end

  def test_main_rbc_is_preferred
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB, "app/main.rbc" => "RITE0300" })
    StepDriver.new(rt).steps(2)
    assert_equal ["app/main.rbc"], $loaded_files
    assert_equal :ready, rt.load_status
  end

  def test_without_a_main_file_the_game_never_ticks_but_the_engine_does
    rt = RuntimeFixture.create
    $console_ticks = 0
    rt.console.define_singleton_method(:tick) { |args| $console_ticks += 1 }
    StepDriver.new(rt).steps(20)
    assert_equal :main_rb_first_time_load, rt.load_status
    assert_equal [], $game_events
    assert_equal(-1, Kernel.tick_count)
    assert_equal 19, $console_ticks
  end

  def test_boot_is_called_once_before_the_first_tick
    Object.define_method(:boot) { |args| $game_events << [:boot, args.class] }
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    StepDriver.new(rt).steps(6)
    assert_equal [[:boot, TARVIK::Args], [:tick, 0], [:tick, 1], [:tick, 2], [:tick, 3]], $game_events
  ensure
    Object.send(:remove_method, :boot)
  end

  def test_boot_that_raises_is_reported_and_pauses_the_game
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    Object.define_method(:boot) { |args| raise "no assets" }
    driver = StepDriver.new(rt).steps(4)
    assert_equal :ready, rt.load_status
    assert rt.paused?
    assert_equal [], $game_events
    assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("no assets")
  ensure
    Object.send(:remove_method, :boot)
  end

  def test_syntax_error_in_first_load_is_raised_at_the_first_tick
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def tick args\n SYNTAX ERROR" })
    StepDriver.new(rt).steps(3)
    assert_equal :ready, rt.load_status, "start-up completes anyway"
    assert rt.paused?
    export = rt.ffi_file.root["logs/exceptions/current.txt"]
    assert export.include?("# ** Failed to reload app/main.rb."), export
    assert export.include?("# line 1:0: syntax error"), export
  end
end

class ExceptionInTickTest < HvTest
  def setup_failing_at(tick)
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    $game_tick_body = lambda do |args|
      args.state.score = 7
      raise ArgumentError, "bad move" if args.state.tick_count == tick
    end
    [rt, StepDriver.new(rt).boot]
  end

  def test_exception_is_exported_shown_and_pauses_the_game
    rt, driver = setup_failing_at(42)
    driver.steps(43)
    assert_equal 42, $game_events.last[1]
    assert rt.paused?
    assert !rt.inside_tick?, "the game's tick is over once it raised"

    root = rt.ffi_file.root
    export = root["logs/exceptions/game_state_42.txt"]
    assert_equal export, root["logs/exceptions/current.txt"]
    comments, state = export.split("\n\nGame State:\n")
    assert comments.split("\n").all? { |line| line.start_with?("# ") }, comments
    assert comments.include?("bad move"), comments
    assert state.include?(":score=>7"), state

    assert rt.console.visible?
    assert_equal :exception, rt.console.show_reason
    assert_equal "$tarvik.reset seed: #{rt.seed}", rt.console.prompt_text
    assert rt.ffi_misc.texts.include?("Game state and exception will be written to logs/exceptions/game_state_42.txt and logs/exceptions/current.txt.")

    global = Kernel.global_tick_count
    driver.steps(5)
    assert_equal 42, $game_events.last[1], "paused: the game's tick does not run"
    assert_equal global + 5, Kernel.global_tick_count, "the engine's own work goes on"
    assert_equal global, rt.last_tick_exception_global_at
  end

  def test_unpause_resumes_the_game
    rt, driver = setup_failing_at(3)
    driver.steps(5)
    $game_tick_body = nil
    rt.unpause!
    driver.steps(2)
    assert_equal [[:tick, 4], [:tick, 5]], $game_events.last(2)
  end

  def test_a_failing_report_still_never_reaches_the_host
    rt, driver = setup_failing_at(0)
    rt.define_singleton_method(:__pretty_print_exception__) { |e| raise "report failed" }
    driver.step
    assert rt.paused?
    assert rt.ffi_misc.texts.any? { |text| text.include?("report failed") && text.include?("bad move") }
  end
end

class ResetTest < HvTest
  def test_reset_twice_in_one_tick_resets_once
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    Object.define_method(:reset) { $game_events << [:reset] }
    driver = StepDriver.new(rt).boot
    driver.steps(3)
    $game_tick_body = lambda do |args|
      args.state.kept = 1
      if args.state.tick_count == 3
        rt.reset
        rt.reset
      end
    end
    driver.steps(2)
    assert_equal [[:tick, 0], [:tick, 1], [:tick, 2], [:tick, 3], [:reset], [:tick, 0]], $game_events
    assert_equal Kernel.global_tick_count - 1, rt.last_reset_global_at
  ensure
    Object.send(:remove_method, :reset)
  end

  def test_reset_clears_state_and_seeds_the_generator
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    driver = StepDriver.new(rt).boot.steps(3)
    rt.args.state.score = 10
    rt.args.outputs.static_solids << { x: 1 }
    rt.pause!
    rt.reset(seed: 1234)
    assert_nil rt.args.state.score
    assert_equal(-1, rt.args.state.tick_count)
    assert_equal 0, rt.args.outputs.static_solids.length
    assert_equal 1234, rt.seed
    assert !rt.paused?
    a = rand
    rt.set_rng(1234)
    assert_equal a, rand, "seeded with the given seed"
    assert_equal(-1, rt.last_reset_global_at, "not called from inside the game's tick")
  end

  def test_reset_before_the_first_tick_does_nothing
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    StepDriver.new(rt).boot
    rt.args.state.score = 10
    rt.reset
    assert_equal 10, rt.args.state.score
  end

  def test_reset_next_tick_runs_before_the_next_game_tick
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    driver = StepDriver.new(rt).boot.steps(3)
    rt.args.state.score = 10
    rt.reset_next_tick(seed: 99)
    assert_equal 10, rt.args.state.score, "nothing happens at once"
    driver.steps(2)
    assert_nil rt.args.state.score
    assert_equal 99, rt.seed
    assert_equal [[:tick, 1], [:tick, 2], [:tick, 0]], $game_events.last(3)
  end
end

class PipelineOrderTest < HvTest
  def test_slowmo_ticks_once_every_factor_plus_one_calls_while_asked_for
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    driver = StepDriver.new(rt).boot
    $game_tick_body = lambda { |args| rt.slowmo!(3) }
    driver.steps(9)
    assert_equal [[:tick, 0], [:tick, 1], [:tick, 2]], $game_events
    $game_tick_body = nil
    driver.steps(8)
    # The countdown begun in the last slow tick still runs out once; then every call ticks.
    assert_equal [[:tick, 2], [:tick, 3], [:tick, 4], [:tick, 5], [:tick, 6], [:tick, 7]], $game_events.last(6)
  end

  def test_scheduled_callback_runs_before_that_tick
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    driver = StepDriver.new(rt).boot
    rt.schedule_callback(2) { $game_events << [:callback, Kernel.tick_count] }
    driver.steps(4)
    assert_equal [[:tick, 0], [:tick, 1], [:callback, 2], [:tick, 2], [:tick, 3]], $game_events
  end

  def test_main_outputs_are_the_last_pass_and_temp_state_is_cleared
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    driver = StepDriver.new(rt).boot
    $game_tick_body = lambda do |args|
      args.outputs[:minimap].solids << { x: 1 }
      args.temp_state.scratch = 1
    end
    driver.step
    assert_equal ["minimap", nil], rt.args.passes.map { |pass| pass.target }
    assert_nil rt.args.temp_state.scratch
    assert_equal 1280, rt.args.outputs.w
  end

  def test_quit
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    StepDriver.new(rt).boot.step
    assert_equal false, rt.quit_requested?
    pointer = Object.new
    request = rt.new_http_request("127.0.0.1", "GET", "/", {}, "", pointer)
    rt.request_quit
    assert_equal true, rt.quit_requested?
    assert rt.ffi_misc.texts.include?("* INFO: Quit requested (#{Kernel.global_tick_count}).")
    rt.quit!
    assert_equal [[pointer, 400, "This request was rejected, sorry.\n", ["Content-Type: text/plain; charset=utf-8"]]],
                 rt.ffi_misc.answers, "pending requests are rejected at shutdown"
    assert request.answered?
    assert_equal 0, rt.exit_status
  end
end
