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
    rt, driver = start("--eval app/e.rb --no-tick", "app/main.rb" => "x = 1", "app/e.rb" => "$game_events << :evaluated\n")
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

  # The game's first tick waits for the --eval file, whatever the pace of the
  # steps: also when the step that made the game ready ran no pipeline (its
  # 15 ms gate still closed), so that the next one queues the file.
  def test_the_first_tick_waits_for_the_eval_file_at_any_step_pace
    [17, 5].each do |second_step|
      _, driver = start("--eval app/e.rb", "app/main.rb" => "x = 1", "app/e.rb" => "$game_events << :evaluated\n")
      driver.step(second_step)
      driver.steps(3)
      assert_equal [:evaluated, [:tick, 0]], $game_events.first(2), "a second step of #{second_step} ms"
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

  REPLAY = "replay_version 2.0\nstopped_at 60\nseed 1\n[:mouse_move, 1, 2, 2, 1, 0]\n"
  # Option, the file it names and what that holds.
  OPTION_FILES = [
    ["--replay app/r.txt", "app/r.txt", REPLAY],
    ["--eval app/e.rb --no-tick", "app/e.rb", "$game_events << :evaluated\n"],
    ["--test app/t.rb", "app/t.rb", "$game_events << :test_file\n"]
  ]

  # The runtime of a command line over files, its reads of each path counted
  # (the step's loader reads on its own, as the host's does) and, when given,
  # one file's size as the file system would report it.
  def counting(argv, files, sized = nil, size = nil)
    rt = RuntimeFixture.create(argv: "halvane mygame #{argv}", files: files)
    reads = Hash.new(0)
    file = rt.ffi_file
    read = file.method(:read)
    measure = file.method(:size)
    file.define_singleton_method(:read) { |path| reads[path] += 1; read.call(path) }
    file.define_singleton_method(:size) { |path| path == sized ? size : measure.call(path) }
    [rt, StepDriver.new(rt), reads]
  end

  # Found from the size alone, and read once: by the replay's reader, or by the
  # loader for --eval and --test.
  def test_option_files_are_read_once
    OPTION_FILES.each do |argv, path, text|
      rt, driver, reads = counting(argv, "app/main.rb" => "x = 1", path => text)
      driver.steps(3)
      if path.end_with?(".txt")
        assert_equal 1, reads[path], argv
        assert rt.recording.is_replaying?, argv
      else
        assert_equal 0, reads[path], argv
        assert $loaded_files.include?(path), argv
      end
    end
  end

  # A file of the largest size is taken; one byte more is refused from its size
  # alone (never read, nothing loaded), and a run that would only have run it ends.
  def test_option_files_past_the_largest_size_are_refused_unread
    max = 32 * 1024 * 1024
    OPTION_FILES.each do |argv, path, text|
      rt, driver, reads = counting(argv, { path => text }, path, max)
      driver.steps(3)
      assert !rt.ffi_misc.texts.any? { |t| t.include?("bytes (32 MiB)") }, argv
      assert path.end_with?(".txt") ? rt.recording.is_replaying? : $loaded_files.include?(path), argv

      rt, driver, reads = counting(argv, { path => text }, path, max + 1)
      driver.steps(3)
      refusal = if path.end_with?(".txt")
                  "The replay file #{path} holds #{max + 1} bytes: replays of more than #{max} bytes (32 MiB) are refused."
                else
                  "* ERROR: The file #{path} holds #{max + 1} bytes: files of more than #{max} bytes (32 MiB) " \
                    "named on the command line are refused."
                end
      assert rt.ffi_misc.texts.any? { |t| t.include?(refusal) }, "#{argv}: #{rt.ffi_misc.texts.last(3)}"
      assert_equal 0, reads[path], argv
      assert !$loaded_files.include?(path), argv
      assert_equal false, rt.recording.is_replaying?, argv
      assert_equal path.end_with?(".txt") ? 0 : 1, rt.exit_status, argv
    end
  end

  # A --no-tick script over a game that would tick: [what, script, what ran (in order), exit status].
  # Callbacks run at their ticks and the run ends after the last; a failure ends it at once.
  NO_TICK_SCRIPTS = [
    ["a callback at tick 3",
     "$tarvik.schedule_callback(3) { $game_events << [:callback, Kernel.tick_count] }\n",
     [[:callback, 3]], 0],
    ["a callback that schedules a later one",
     "$tarvik.schedule_callback(2) do\n  $game_events << [:callback, Kernel.tick_count]\n" \
     "  $tarvik.schedule_callback(9) { $game_events << [:callback, Kernel.tick_count] }\nend\n",
     [[:callback, 2], [:callback, 9]], 0],
    ["a callback that raises, with another still to come",
     "$tarvik.schedule_callback(3) { $game_events << [:callback, 3]; raise 'callback breaks' }\n" \
     "$tarvik.schedule_callback(20) { $game_events << :too_late }\n",
     [[:callback, 3]], 1],
    ["a script that raises after scheduling a callback",
     "$tarvik.schedule_callback(3) { $game_events << :never }\nraise 'script breaks'\n",
     [], 1]
  ]

  def test_no_tick_script_runs_its_callbacks_at_their_ticks_then_ends
    NO_TICK_SCRIPTS.each do |name, script, ran, status|
      rt, driver = start("--eval app/e.rb --no-tick", "app/main.rb" => "x = 1", "app/e.rb" => script)
      steps = 0
      until rt.quit_requested? || steps == 60
        driver.step
        steps += 1
      end
      assert rt.quit_requested?, "#{name}: the run never ended (events #{$game_events.inspect})"
      assert_equal ran, $game_events, "#{name}: the game never ticks, the callbacks run at their ticks"
      assert_equal status, rt.exit_status, name
      next unless status == 0

      last = ran.last[1]
      assert Kernel.tick_count > last, "#{name}: ended at tick #{Kernel.tick_count}, before its last callback"
      assert Kernel.tick_count <= last + 3, "#{name}: ran on to tick #{Kernel.tick_count} after its last callback"
    end
  end

  # Steps until the run ends (at most 60 steps); the runtime and the log's texts.
  def run_to_the_end(argv, files)
    rt, driver = start(argv, files)
    steps = 0
    until rt.quit_requested? || steps == 60
      yield rt if block_given?
      driver.step
      steps += 1
    end
    [rt, rt.ffi_misc.texts]
  end

  PASSING_TEST = "def test_cli_passing(args, assert)\n  assert.ok!\nend\n"
  # A script or a test run over a game whose main.rb does not load: [what, main.rb, option, file, its text,
  # what the log and the export must name].
  BROKEN_GAMES = [
    ["a script that schedules nothing", "def tick args\n SYNTAX ERROR", "--eval app/e.rb --no-tick", "app/e.rb",
     "$game_events << :evaluated\n", "line 1:0: syntax error"],
    ["a script with a callback", "def tick args\n SYNTAX ERROR", "--eval app/e.rb --no-tick", "app/e.rb",
     "$tarvik.schedule_callback(3) { $game_events << :callback }\n", "line 1:0: syntax error"],
    ["a passing test", "def tick args\n SYNTAX ERROR", "--test app/t.rb", "app/t.rb", PASSING_TEST,
     "line 1:0: syntax error"],
    ["a script, main.rb raising as it loads", "raise 'main breaks'\n", "--eval app/e.rb --no-tick", "app/e.rb",
     "$game_events << :evaluated\n", "main breaks"],
    ["a passing test, main.rb raising as it loads", "raise 'main breaks'\n", "--test app/t.rb", "app/t.rb",
     PASSING_TEST, "main breaks"]
  ]

  # Such a run fails, says why, and runs no callback. A main.rb that does
  # not compile is not said to lack tick (one that raised first does lack it).
  def test_a_run_over_a_game_that_does_not_load_fails_and_names_the_error
    BROKEN_GAMES.each do |name, main_rb, argv, path, text, error|
      rt, texts = run_to_the_end(argv, "app/main.rb" => main_rb, path => text)
      assert rt.quit_requested?, "#{name}: the run never ended"
      assert_equal 1, rt.exit_status, name
      assert texts.any? { |t| t.include?(error) }, "#{name}: the log does not name #{error.inspect}: #{texts.last(4)}"
      assert rt.ffi_file.root[TARVIK::Runtime::CURRENT_EXCEPTION_FILE].to_s.include?(error), "#{name}: not exported"
      if main_rb.include?("SYNTAX ERROR")
        assert !texts.any? { |t| t.include?("defines no ~tick~ method") }, "#{name}: blames the missing tick"
      end
      assert !$game_events.include?(:callback), "#{name}: a callback ran"
    end
  ensure
    Object.send(:remove_method, :test_cli_passing) if Object.method_defined?(:test_cli_passing)
  end

  RAISING_TEST_FILE = "#{PASSING_TEST}raise 'tests break'\n"
  # A run over a folder whose game does not load, its tests passing: [what, files, option, what the summary says
  # under "*** Failed", nil for a script]. A CI pointed at the wrong folder, or at a broken game, must not pass.
  NOT_LOADED_RUNS = [
    ["no main.rb, a test", { "app/t.rb" => PASSING_TEST }, "--test app/t.rb",
     "**** The game did not load: there is no app/main.rb in the game folder /games/mine. " \
     "The run fails whatever the tests say."],
    ["no main.rb, a script", { "app/e.rb" => "$game_events << :evaluated\n" }, "--eval app/e.rb --no-tick", nil],
    ["main.rb does not compile", { "app/main.rb" => "def tick args\n SYNTAX ERROR", "app/t.rb" => PASSING_TEST },
     "--test app/t.rb", "**** The game did not load: app/main.rb failed (see the error above). " \
                        "The run fails whatever the tests say."],
    # The test file's clean load ended the pause that named main.rb.
    ["main.rb raises as it loads", { "app/main.rb" => "raise 'main breaks'\n", "app/t.rb" => PASSING_TEST },
     "--test app/t.rb", "**** The game did not load: an error was reported as it loaded (see above). " \
                        "The run fails whatever the tests say."],
    ["the test file raises as it loads", { "app/main.rb" => "x = 1", "app/t.rb" => RAISING_TEST_FILE },
     "--test app/t.rb", "**** The test file app/t.rb did not load whole (see the error above). " \
                        "The run fails whatever the tests say."]
  ]

  def test_a_run_whose_game_did_not_load_fails_and_its_summary_says_so
    NOT_LOADED_RUNS.each do |name, files, argv, said|
      rt, texts = run_to_the_end(argv, files)
      assert rt.quit_requested?, "#{name}: the run never ended"
      assert_equal 1, rt.exit_status, name
      next unless said

      failed = texts.index("*** Failed")
      assert failed, "#{name}: no summary: #{texts.last(4)}"
      assert_equal ["1 test(s) passed."], texts[0...failed].select { |t| t.include?("test(s) passed") }, name
      assert_equal ["0 test(s) failed.", said], texts[failed + 1, 2], name
      assert_nil $tests.not_loaded, "#{name}: a later run from the console would say it too"
    end
  ensure
    Object.send(:remove_method, :test_cli_passing) if Object.method_defined?(:test_cli_passing)
  end

  # A clean run says nothing of the kind.
  def test_a_run_whose_game_loaded_says_nothing_of_its_load
    rt, texts = run_to_the_end("--test app/t.rb", "app/main.rb" => "x = 1", "app/t.rb" => PASSING_TEST)
    assert_equal 0, rt.exit_status
    failed = texts.index("*** Failed")
    assert_equal ["0 test(s) failed."], texts[failed + 1..-1].select { |t| t.include?("test(s)") || t.include?("did not load") }
  ensure
    Object.send(:remove_method, :test_cli_passing) if Object.method_defined?(:test_cli_passing)
  end

  # The file named on the command line is there when the run starts and
  # gone when its turn to load comes: the run fails and says so.
  def test_an_option_file_gone_before_it_loads_fails_the_run
    [["--eval app/e.rb --no-tick", "app/e.rb"], ["--test app/t.rb", "app/t.rb"]].each do |argv, path|
      rt, texts = run_to_the_end(argv, "app/main.rb" => "x = 1", path => "$game_events << :loaded\n") do |runtime|
        runtime.ffi_file.delete(path) if runtime.reload_history[path]
      end
      assert rt.quit_requested?, "#{argv}: the run never ended"
      assert_equal 1, rt.exit_status, argv
      assert_equal [], $game_events, argv
      assert !texts.any? { |t| t.include?("=#{path}= reloaded") }, "#{argv}: said to have reloaded"
      assert texts.any? { |t| t.include?("Failed to load #{path}: it is no longer there") }, "#{argv}: #{texts.last(4)}"
    end
  end
end
