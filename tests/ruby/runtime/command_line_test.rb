eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class CliParseTest < HvTest
  # Joined command line (as the host builds it: each argument and a space) -> instance parse.
  INSTANCE_CASES = [
    ["halvane mygame --speed 3 --record ", { halvane: "mygame", speed: "3", record: nil }],
    ["/opt/halvane/halvane ", { halvane: "mygame" }],
    ["./halvane ./ ", { halvane: "" }],
    ["halvane games/my game --eval app/e.rb --no-tick ", { halvane: "games/my game", eval: "app/e.rb", "no-tick": nil }],
    ["halvane g --speed 2 --speed 4 ", { halvane: "g", speed: "4" }],
    ["othergame g --seed 5 ", { othergame: "g", seed: "5" }]
  ]

  def test_instance_parse_table
    INSTANCE_CASES.each do |line, expected|
      rt = RuntimeFixture.create(argv: line)
      assert_equal expected, rt.cli_arguments, line
    end
  end

  def test_class_parse_turns_dashes_into_underscores_and_ignores_the_nul_tail
    line = "halvane mygame --window-scale 2.5 --window_position_x 30 " + "\0" * 200
    assert_equal 2.5, TARVIKRuntime.argv_window_scale(line)
    assert_equal 30, TARVIKRuntime.argv_window_position_x(line)
    assert_equal(-1, TARVIKRuntime.argv_window_position_y(line))
    assert_equal 1.0, TARVIKRuntime.argv_window_scale("halvane " + "\0" * 246)
    assert_equal "2.5", TARVIKRuntime.parse_cli_argument(line, "window-scale")
    assert_equal 7, TARVIKRuntime.parse_cli_argument_i(line, :missing, 7)
  end

  def test_argv_is_stripped_of_blanks_and_nul_bytes
    rt = RuntimeFixture.create(argv: "  halvane mygame --speed 2")
    assert_equal "halvane mygame --speed 2", rt.argv
    assert_equal "/opt/halvane/halvane", rt.binary_path
  end
end

class CliOptionsTest < HvTest
  NONE_MISSING = "File does not exist: app/none.rb (looked for it in the game folder /games/mine;"

  def start(argv, files = {})
    rt = RuntimeFixture.create(argv: "halvane mygame #{argv}", files: files)
    [rt, StepDriver.new(rt).step]
  end

  def test_record_wins_over_replay_and_uses_the_seed
    rt, = start("--record --replay r.txt --seed 7")
    texts = rt.ffi_misc.texts
    assert texts.include?("--record switch found. Recording will be started with a seed value of 7 (--seed).")
    assert !texts.any? { |text| text.start_with?("--replay") }
    rt, = start("--record")
    assert rt.ffi_misc.texts.include?("--record switch found. Recording will be started with a seed value of 100 (--seed).")
  end

  def test_eval_wins_over_test
    rt, driver = start("--eval app/e.rb --test app/t.rb", "app/e.rb" => "$game_events << :evaluated\n", "app/t.rb" => "")
    driver.steps(2)
    assert_equal ["app/e.rb"], $loaded_files
    assert_equal [:evaluated], $game_events
    assert !rt.ffi_misc.texts.any? { |text| text.start_with?("--test") }
  end

  def test_eval_with_no_tick_loads_the_file_and_quits
    rt, driver = start("--eval app/e.rb --no-tick", "app/e.rb" => "$game_events << :evaluated\n")
    assert rt.ffi_misc.logs.include?(["Engine", 2, "--no-tick switch found. Exiting."])
    driver.steps(3)
    assert_equal [:evaluated], $game_events
    assert rt.quit_requested?
    assert_equal 0, rt.exit_status
  end

  # Nothing would ever load, so nothing would ever end the run: it ends at once with a failure status.
  def test_unreadable_file_with_no_tick_or_test_ends_the_run_with_failure
    ["--eval app/none.rb --no-tick", "--test app/none.rb"].each do |options|
      rt, driver = start(options)
      assert rt.ffi_misc.texts.any? { |text| text.start_with?(NONE_MISSING) }, options
      assert rt.quit_requested?, options
      assert_equal 1, rt.exit_status, options
      driver.steps(3)
      assert_equal [], $loaded_files, options
    end
  end

  def test_unreadable_eval_without_no_tick_lets_the_game_run
    rt, driver = start("--eval app/none.rb", "app/main.rb" => "x = 1")
    driver.steps(3)
    assert rt.ffi_misc.texts.any? { |text| text.start_with?(NONE_MISSING) }
    assert !rt.quit_requested?
    assert_equal ["app/main.rb"], $loaded_files
    assert_equal [[:tick, 0], [:tick, 1]], $game_events
  end

  def test_test_file_loads_then_tests_run_then_quit
    test_file = "$game_events << :test_file\ndef test_cli_passing(args, assert)\n  assert.ok!\nend\n"
    rt, driver = start("--test app/t.rb", "app/main.rb" => "x = 1", "app/t.rb" => test_file)
    started = lambda { rt.ffi_misc.texts.include?("* TEST: tarvik.test.start has been invoked.") }
    driver.step
    assert !started.call
    driver.steps(2)
    assert_equal [:test_file], $game_events, "the game never ticks"
    assert started.call
    assert rt.quit_requested?
    assert_equal 0, rt.exit_status
  ensure
    Object.send(:remove_method, :test_cli_passing) if Object.method_defined?(:test_cli_passing)
  end

  def test_no_tick_with_scheduled_callbacks_waits_for_them
    rt = RuntimeFixture.create(argv: "halvane mygame --eval app/e.rb --no-tick", files: { "app/e.rb" => "" })
    rt.process_argsv
    assert_equal true, rt.quit_after_startup_eval?
    rt.schedule_callback(5) {}
    Kernel.tick_count = 6
    assert_equal false, rt.quit_after_startup_eval?
    Kernel.tick_count = 7
    assert_equal true, rt.quit_after_startup_eval?
  end
end
