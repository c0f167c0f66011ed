eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# The game's tick as the fixture defines it, written out again by a main.rb
# that does define `tick`: the game keeps ticking as the other tests expect.
TICK_DEFINED_AGAIN = "def tick(args)\n  $game_events << [:tick, args.state.tick_count]\n" \
                     "  $game_tick_body.call(args) if $game_tick_body\nend\n"

class GameFilesTest < HvTest
  GAME_METHODS = [:tik, :draw_scene, :ticks, :tick_player, :update]

  # Top-level methods outlive a runtime: each test starts without the game's.
  def initialize
    super
    GAME_METHODS.each { |name| Object.send(:remove_method, name) if Object.method_defined?(name) }
  end

  # The texts the engine's own layer shows this tick.
  def on_screen(rt)
    rt.args.outputs.reserved.map { |primitive| primitive[:text] }.compact
  end

  def errors(rt)
    rt.ffi_misc.logs.select { |subsystem, level, _| subsystem == "Engine" && level == 4 }.map { |entry| entry[2] }
  end

  def test_missing_main_rb_names_the_folder_once_shows_the_console_and_the_game_starts_when_it_appears
    rt = RuntimeFixture.create
    driver = StepDriver.new(rt).steps(4)
    reports = errors(rt).select { |text| text.include?("There is no app/main.rb") }
    assert_equal 1, reports.length
    assert reports[0].include?("app/main.rb (and app/main.rbc) in /games/mine."), reports[0]
    assert on_screen(rt).include?("/games/mine"), on_screen(rt).inspect
    assert !rt.console.visible?, "the keys stay with the console and the game"
    assert_equal [], $game_events

    rt.ffi_file.put("app/main.rb", TICK_DEFINED_AGAIN)
    driver.steps(3)
    assert_equal :ready, rt.load_status
    assert $game_events.include?([:tick, 0])
    assert !on_screen(rt).include?("/games/mine")
  end

  def test_main_rb_without_tick_is_reported_with_the_closest_names_it_defined
    cases = [
      ["def tik(args)\nend\ndef draw_scene(args)\nend\n", ["*** :tik"], ["draw_scene"]],
      ["def ticks(args)\nend\ndef tick_player(args)\nend\n", ["*** :tick_player", "*** :ticks"], []],
      ["def update(args)\nend\n", [], ["Did you mean"]],
    ]
    cases.each do |main_rb, named, not_named|
      rt = RuntimeFixture.create(files: { "app/main.rb" => main_rb })
      StepDriver.new(rt).boot.step
      report = errors(rt).find { |text| text.include?("app/main.rb defines no ~tick~ method.") }
      assert report, main_rb
      named.each { |name| assert report.include?(name), "#{name} in #{report}" }
      not_named.each { |name| assert !report.include?(name), "#{name} in #{report}" }
      assert on_screen(rt).include?("app/main.rb defines no tick method"), main_rb
    end
  end

  def test_main_rb_that_defines_tick_is_not_reported
    rt = RuntimeFixture.create(files: { "app/main.rb" => TICK_DEFINED_AGAIN })
    StepDriver.new(rt).boot.steps(2)
    assert_equal [], errors(rt)
    assert_equal [], on_screen(rt).select { |text| text.include?("main.rb") }
  end

  def test_a_reload_that_defines_tick_clears_the_report_from_the_screen
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def tik(args)\nend\n" })
    driver = StepDriver.new(rt).boot.step
    assert on_screen(rt).include?("Did you mean: tik?"), on_screen(rt).inspect
    rt.ffi_file.put("app/main.rb", TICK_DEFINED_AGAIN)
    Kernel.global_tick_count += TARVIK::Runtime::AsyncRequire::REQUEUE_GUARD_TICKS
    rt.mark_ruby_file_for_reload("app/main.rb")
    driver.steps(2)
    assert_equal [], on_screen(rt).select { |text| text.include?("tick") }
    assert $game_events.include?([:tick, 0])
  end
end

class OptionFilePathTest < HvTest
  # The game folder the fake names is /games/mine; here one under the working directory.
  def runtime_with_game_in(folder, files = {})
    rt = RuntimeFixture.create(files: files)
    fake = rt.ffi_file
    fake.instance_variable_set(:@game_folder, folder)
    def fake.get_game_dir
      @game_folder
    end
    rt
  end

  def test_paths_inside_the_game_folder_are_found_from_the_working_directory_or_absolute
    cwd = File.expand_path(".")
    rt = runtime_with_game_in("#{cwd}/games/g", "app/t.rb" => "")
    cases = [
      ["app/t.rb", "app/t.rb"],
      ["games/g/app/t.rb", "app/t.rb"],
      ["./games/g/app/../app/t.rb", "app/t.rb"],
      ["#{cwd}/games/g/app/t.rb", "app/t.rb"],
      ["#{cwd}/games/g/app/missing.rb", "app/missing.rb"],
      ["#{cwd}/games/other/app/t.rb", "#{cwd}/games/other/app/t.rb"],
      ["/elsewhere/t.rb", "/elsewhere/t.rb"],
      ["#{cwd}/games/g-two/t.rb", "#{cwd}/games/g-two/t.rb"],
    ]
    cases.each do |given, found|
      assert_equal found, rt.game_relative_option_path(given), given
    end
  end

  def test_test_eval_and_replay_name_the_folder_they_looked_in
    ["--eval /elsewhere/e.rb", "--test /elsewhere/e.rb", "--replay /elsewhere/e.rb"].each do |option|
      rt = RuntimeFixture.create(argv: "halvane mygame #{option}", files: { "app/main.rb" => TICK_DEFINED_AGAIN })
      StepDriver.new(rt).step
      expected = "File does not exist: /elsewhere/e.rb (looked for it in the game folder /games/mine; " \
                 "a file named on the command line is read from the game folder)"
      assert rt.ffi_misc.texts.any? { |text| text.include?(expected) }, option
    end
  end

  def test_an_absolute_test_file_inside_the_game_folder_runs
    test_file = "$game_events << :test_file\ndef test_cli_absolute(args, assert)\n  assert.ok!\nend\n"
    rt = RuntimeFixture.create(argv: "halvane mygame --test /games/mine/app/t.rb",
                               files: { "app/main.rb" => TICK_DEFINED_AGAIN, "app/t.rb" => test_file })
    StepDriver.new(rt).steps(6)
    assert $loaded_files.include?("app/t.rb")
    assert_equal [:test_file], $game_events
    assert rt.quit_requested?
    assert_equal 0, rt.exit_status
  ensure
    Object.send(:remove_method, :test_cli_absolute) if Object.method_defined?(:test_cli_absolute)
  end
end

class ReplayHintTest < HvTest
  def test_the_hint_after_a_recording_names_the_game_that_was_recorded
    cases = [
      ["halvane games/pong --record", "/opt/halvane/halvane games/pong --replay r.txt"],
      ["halvane /home/me/my game --record", "/opt/halvane/halvane \"/home/me/my game\" --replay r.txt"],
      ["halvane --record", "/opt/halvane/halvane mygame --replay r.txt"],
    ]
    cases.each do |argv, command|
      rt = RuntimeFixture.create(argv: argv, files: { "app/main.rb" => TICK_DEFINED_AGAIN })
      StepDriver.new(rt).boot.steps(3)
      rt.stop_recording("r.txt")
      hint = "* INFO: You can run the replay later on startup using: #{command}"
      assert rt.ffi_misc.texts.include?(hint), rt.ffi_misc.texts.select { |text| text.include?("later") }.inspect
    end
  end
end
