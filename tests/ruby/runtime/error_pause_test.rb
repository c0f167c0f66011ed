eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# The label of the paused-by-error line in what the last step drew, or nil.
def paused_line_label(rt)
  rt.args.outputs.reserved.find { |primitive| primitive[:text].to_s.start_with?("Paused by an error") }
end

# A game is paused by an error before or after its first tick; saving a fix
# must always get it going again.
class ErrorBeforeTheFirstTickTest < HvTest
  RAISING_EVAL = "$game_events << :eval_started\nraise 'eval file breaks'\n"

  # An --eval file (or boot) raised: the game is ready and paused before it ever ticked.
  def start_with_raising_eval(extra_argv = "")
    rt = RuntimeFixture.create(argv: "halvane mygame --eval app/e.rb #{extra_argv}",
                               files: { "app/main.rb" => "x = 1", "app/e.rb" => RAISING_EVAL })
    [rt, StepDriver.new(rt).steps(3)]
  end

  def test_eval_file_that_raises_is_reported_and_a_saved_fix_lets_the_game_tick
    [["the eval file fixed", "app/e.rb", "$game_events << :eval_fixed\n"],
     ["app/main.rb saved", "app/main.rb", "x = 2"]].each do |name, path, text|
      rt, driver = start_with_raising_eval
      assert_equal :ready, rt.load_status, name
      assert rt.paused?, name
      assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("eval file breaks"), name
      assert_equal :exception_on_load, rt.console.show_reason, name
      assert_equal "app/e.rb", rt.paused_by_error_in, name
      driver.steps(130)
      assert_equal [:eval_started], $game_events, "#{name}: paused, nothing ticks before the fix"
      assert_equal(-1, Kernel.tick_count, name)

      rt.ffi_file.put(path, text)
      driver.steps(130)
      assert !rt.paused?, name
      assert_nil rt.paused_by_error_in, name
      assert !rt.console.visible?, "#{name}: the console that the error opened closes"
      assert $game_events.include?([:tick, 0]), "#{name}: #{$game_events.inspect}"
      assert_equal path == "app/e.rb", $game_events.include?(:eval_fixed), name
    end
  end

  def test_no_tick_still_ends_after_an_eval_file_that_raises
    rt, driver = start_with_raising_eval("--no-tick")
    driver.steps(2)
    assert rt.quit_requested?
    assert_equal 1, rt.exit_status, "the run says that its file raised"
    assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("eval file breaks")
    assert_equal [:eval_started], $game_events
  end

  def test_boot_that_raised_is_left_by_a_saved_fix
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
    Object.define_method(:boot) { |args| raise "no assets" }
    driver = StepDriver.new(rt).boot.steps(70)
    assert rt.paused?
    assert_equal [], $game_events
    rt.ffi_file.put("app/main.rb", "x = 2")
    driver.steps(70)
    assert !rt.paused?, "a saved fix unpauses"
    assert $game_events.include?([:tick, 0]), $game_events.inspect
  ensure
    Object.send(:remove_method, :boot)
  end
end

# A file that is there but that the loader cannot load (it cannot be read,
# or its bytecode cannot run) is an error like one its code raises.
class FileNotLoadedTest < HvTest
  # Path given to --eval -> the reason the loader gives.
  NOT_LOADING = { "app/e.rbc" => "the bytecode is damaged or cut short.",
                  "app/e.rb" => "it is not a regular file (a socket, a pipe or a device)." }

  def start(path, extra_argv = "")
    rt = RuntimeFixture.create(argv: "halvane mygame --eval #{path} #{extra_argv}",
                               files: { "app/main.rb" => "x = 1", path => "not loadable" })
    driver = StepDriver.new(rt)
    driver.not_loading[path] = NOT_LOADING[path]
    [rt, driver.steps(3)]
  end

  def test_with_no_tick_the_run_ends_as_a_failure_and_no_reload_is_claimed
    NOT_LOADING.each do |path, reason|
      rt, driver = start(path, "--no-tick")
      driver.steps(2)
      assert rt.quit_requested?, path
      assert_equal 1, rt.exit_status, path
      texts = rt.ffi_misc.texts
      assert !texts.any? { |text| text.start_with?("* INFO: =#{path}= reloaded.") }, "#{path}: #{texts.inspect}"
      assert texts.any? { |text| text.start_with?("* INFO: =app/main.rb= reloaded.") }, "#{path}: the file that loaded says so"
      assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("** Failed to load #{path}: #{reason}"), path
    end
  end

  def test_otherwise_the_game_pauses_naming_the_file_until_it_is_saved_loadable
    NOT_LOADING.each_key do |path|
      rt, driver = start(path)
      assert_equal :ready, rt.load_status, path
      assert rt.paused?, path
      assert_equal path, rt.paused_by_error_in, path
      assert_equal :exception_on_load, rt.console.show_reason, path
      driver.steps(70)
      assert_equal [], $game_events, "#{path}: nothing ticks before the fix"

      driver.not_loading.clear
      rt.ffi_file.put(path, "x = 2")
      driver.steps(130)
      assert !rt.paused?, path
      assert $game_events.include?([:tick, 0]), "#{path}: #{$game_events.inspect}"
      assert rt.ffi_misc.texts.any? { |text| text.start_with?("* INFO: =#{path}= reloaded.") }, path
    end
  end
end

class PausedByErrorLineTest < HvTest
  # Measures text as the engine's font at size 0 about does: 9 pixels a character.
  def runtime(files = {})
    rt = RuntimeFixture.create(files: files)
    rt.define_singleton_method(:calcstringbox) { |text, size_enum, font| [text.length * 9, 22] }
    rt
  end

  def ready_game
    files = { "app/main.rb" => "require 'app/player.rb'\n",
              "app/player.rb" => "def player_moves(args)\n  raise 'player breaks' if args.state.tick_count == 3\nend\n" }
    rt = runtime(files)
    $game_tick_body = lambda { |args| player_moves(args) }
    [rt, StepDriver.new(rt).boot]
  end

  # Closes the console and lets its slide finish.
  def close_console(rt, driver)
    rt.console.toggle
    driver.steps(61)
  end

  def test_line_names_the_file_only_while_the_console_is_off_screen_and_goes_with_the_fix
    [["an exception in tick", nil],
     ["a syntax error found by hot reload", "def player_moves(args)\n SYNTAX ERROR"]].each do |name, broken|
      rt, driver = ready_game
      if broken
        $game_tick_body = nil
        driver.steps(70)
        rt.ffi_file.put("app/player.rb", broken)
        driver.steps(60)
      else
        driver.steps(4)
      end
      assert rt.paused?, name
      assert rt.console.visible?, name
      assert_nil paused_line_label(rt), "#{name}: not while the console is open"

      rt.console.toggle
      driver.steps(30)
      assert_nil paused_line_label(rt), "#{name}: not while the console slides away"
      driver.steps(31)
      label = paused_line_label(rt)
      assert label, name
      assert_equal "Paused by an error in app/player.rb: save the fix to go on, or press ` (backtick) to see the error.",
                   label[:text], name
      strip = rt.args.outputs.reserved.any? do |primitive|
        primitive[:primitive_marker] == :solid && primitive[:h] == 40 && primitive[:w] == 1280 &&
          primitive[:y] + primitive[:h] == rt.args.grid.top
      end
      assert strip, "#{name}: a strip across the top, under the text"

      rt.console.toggle
      driver.steps(2)
      assert_nil paused_line_label(rt), "#{name}: the backtick brings the console back instead"
      close_console(rt, driver)
      assert paused_line_label(rt), name

      $game_tick_body = nil
      rt.ffi_file.put("app/player.rb", "def player_moves(args)\nend\n")
      driver.steps(130)
      assert !rt.paused?, name
      assert_nil paused_line_label(rt), "#{name}: gone once the fix loaded"
    end
  end

  # The host hands what a loaded file raised to the runtime with the file's path.
  def test_file_comes_from_the_failed_file_or_the_first_game_frame
    rt = runtime
    error = RuntimeError.new("x")
    [["given", "app/given.rb", ["pelk/runtime.rb:3:in tick"], "app/given.rb"],
     ["first frame outside the engine", nil, ["pelk/outputs.rb:9:in <<", "(unknown):0", "app/main.rb:5:in tick"],
      "app/main.rb"],
     ["only engine frames", nil, ["pelk/runtime.rb:3:in __sdl_tick__"], ""],
     ["no backtrace", nil, nil, ""]].each do |name, file, backtrace, expected|
      error.define_singleton_method(:backtrace) { backtrace }
      rt.pause_for_error!(error, file)
      assert_equal expected, rt.paused_by_error_in, name
      rt.unpause!
      assert_nil rt.paused_by_error_in, "#{name}: unpaused"
    end
  end

  # Drawing runs after the game's tick: what fails there (a primitive of no
  # known kind, a render target, a pixel array) pauses the game like an
  # error in tick, strip and all.
  def test_an_error_while_drawing_puts_up_the_line
    # The walk's call fails once; the engine's own later calls work again.
    # (Not by removing the method: the VM's method cache would keep it.)
    failing_once = lambda do |rt, reader, walk_call|
      failing = [true]
      rt.args.define_singleton_method(reader) do
        raise "#{reader} breaks" if failing[0]

        instance_variable_get("@#{reader}")
      end
      rt.send(walk_call)
      failing[0] = false
    end
    [["an unknown primitive", lambda { |rt| rt.draw_primitive(Struct.new(:primitive_marker).new(:blob)) }],
     ["a failing render target", lambda { |rt| failing_once.call(rt, :passes, :passes) }],
     ["a failing pixel array", lambda { |rt| failing_once.call(rt, :pixel_arrays, :pixel_arrays) }]].each do |name, fail_drawing|
      rt, driver = ready_game
      $game_tick_body = nil
      driver.steps(3)
      fail_drawing.call(rt)
      assert rt.paused?, name
      assert rt.paused_by_error_in, "#{name}: the pause says it is an error's"
      rt.console.show unless rt.console.visible?
      close_console(rt, driver)
      label = paused_line_label(rt)
      assert label, "#{name}: #{rt.args.outputs.reserved.map { |p| p[:text] }.compact.inspect}"
      assert label[:text].end_with?("save the fix to go on, or press ` (backtick) to see the error."), label[:text]
    end
  end

  def test_text_fits_one_line_for_any_file
    rt = runtime
    error = RuntimeError.new("x")
    rt.pause_for_error!(error, "app/" + "deeply/" * 20 + "nested.rb")
    text = rt.paused_line_text
    assert text.include?(" in ...ly/deeply/deeply/deeply/nested.rb: "), text
    # Wide letters: the path gives up more of its front until the line fits.
    rt.define_singleton_method(:calcstringbox) { |text, size_enum, font| [text.length * 13, 22] }
    path = "lib/" + "wide/" * 20 + "name.rb"
    rt.pause_for_error!(error, path)
    text = rt.paused_line_text
    assert text.length * 13 <= 1240, text
    assert((1240 - text.length * 13) < 13, "#{text}: no more than it must")
    tail = text[(text.index(" in ...") + 7)...text.index(": save the fix")]
    assert !tail.empty? && path.end_with?(tail), text
    rt.pause_for_error!(error, "")
    assert_equal "Paused by an error: save the fix to go on, or press ` (backtick) to see the error.", rt.paused_line_text
  end
end
