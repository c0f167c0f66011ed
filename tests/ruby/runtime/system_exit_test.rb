eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# `exit` must never end the process from the simulation thread: it raises
# SystemExit, which unwinds (ensure runs, nothing after it does) and which
# what runs the game's code turns into the runtime's quit with the status.
class KernelExitTest < HvTest
  # The form, the status it asks for, and the message (the method's name).
  FORMS = [
    ["exit", 0, "exit"], ["exit true", 0, "exit"], ["exit false", 1, "exit"], ["exit 3", 3, "exit"],
    ["exit!", 1, "exit!"], ["exit! true", 0, "exit!"], ["exit! 3", 3, "exit!"], ["Kernel.exit 2", 2, "exit"]
  ]

  def test_each_form_raises_system_exit_with_its_status_and_unwinds
    FORMS.each do |form, status, message|
      $steps = []
      raised = nil
      begin
        begin
          eval("$steps << :before; #{form}; $steps << :after")
        ensure
          $steps << :ensure
        end
      rescue SystemExit => e
        raised = e
      end
      assert raised, "#{form}: no SystemExit"
      assert_equal [status, message, status == 0], [raised.status, raised.message, raised.success?], form
      assert_equal [:before, :ensure], $steps, form
    end
  end

  def test_a_rescue_of_standard_errors_lets_it_through
    caught = begin
      begin
        exit 4
      rescue => e
        [:standard_error, e]
      end
    rescue SystemExit => e
      [:system_exit, e.status]
    end
    assert_equal [:system_exit, 4], caught
  end

  def test_a_status_that_is_no_integer_is_a_type_error
    assert_raises(TypeError, "String into Integer") { exit "3" }
    assert_raises(TypeError, "NilClass into Integer") { exit! nil }
  end
end

class RuntimeSystemExitTest < HvTest
  MAIN_RB = "def placeholder_for_main; end\n"

  def quit_state(rt)
    [rt.quit_requested?, rt.exit_status, rt.paused?]
  end

  # Steps as the host does until a step asks it to quit (at most limit).
  def step_until_quit(driver, limit = 10)
    limit.times do
      driver.step
      return if driver.runtime.quit_requested?
    end
  end

  # The line that says where the exit came from, then the quit's own.
  def assert_exit_lines(rt, where, status, name = "exit")
    texts = rt.ffi_misc.texts
    said = texts.index do |text|
      text.start_with?("* INFO: ~#{name}~ called#{where ? " in #{where}" : ""}") &&
        text.end_with?(": quitting with exit status #{status}.")
    end
    quit = said && texts[said..-1].index { |text| text.start_with?("* INFO: Quit requested") }
    assert quit, "exit line then quit line: #{texts.inspect}"
    assert !texts.any? { |text| text.include?("EXCEPTION") }, "reported as an error: #{texts.inspect}"
  end

  def test_exit_in_the_tick_quits_with_its_status_instead_of_pausing
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    driver = StepDriver.new(rt).boot
    $game_tick_body = ->(args) { exit 7 if args.state.tick_count == 2 }
    step_until_quit(driver)
    assert_equal [true, 7, false], quit_state(rt)
    assert_equal [[:tick, 0], [:tick, 1], [:tick, 2]], $game_events
    assert_exit_lines(rt, nil, 7)
  end

  def test_exit_while_a_file_loads_drops_the_files_queued_behind_it
    files = { "app/main.rb" => "require 'app/part.rb'\n$main_ran = true\nexit! 5\n$main_went_on = true\n",
              "app/part.rb" => "$part_ran = true\n" }
    $main_ran = $main_went_on = $part_ran = nil
    rt = RuntimeFixture.create(files: files)
    step_until_quit(StepDriver.new(rt))
    assert_equal [true, 5, false], quit_state(rt)
    assert_equal [true, nil, nil], [$main_ran, $main_went_on, $part_ran]
    assert_equal ["app/main.rb"], $loaded_files
    assert_exit_lines(rt, "app/main.rb", 5, "exit!")
    texts = rt.ffi_misc.texts
    assert texts.any? { |text| text.start_with?("* INFO: =app/main.rb= stopped at app/main.rb:3, where it called exit!.") },
           texts.inspect
    assert !texts.any? { |text| text.include?("=app/part.rb= reloaded") }, "part.rb said to have loaded"
  end

  # A top-level `def boot` stays on Object for the tests after.
  def remove_boot
    Object.send(:remove_method, :boot)
  rescue NameError
    nil
  end

  def test_exit_in_the_games_boot_quits
    rt = RuntimeFixture.create(files: { "app/main.rb" => "def boot args\n  exit false\nend\n" })
    step_until_quit(StepDriver.new(rt))
    assert_equal [true, 1, false], quit_state(rt)
    assert_exit_lines(rt, "app/main.rb", 1)
  ensure
    remove_boot
  end

  def test_a_game_that_exits_as_main_rb_loads_does_not_boot
    main = "def boot args\n  $booted = true\nend\nexit 6\n"
    $booted = nil
    rt = RuntimeFixture.create(files: { "app/main.rb" => main })
    step_until_quit(StepDriver.new(rt))
    assert_equal [true, 6, false, nil], quit_state(rt) + [$booted]
  ensure
    remove_boot
  end

  def test_exit_typed_at_the_console_quits
    rt = RuntimeFixture.create(files: { "app/main.rb" => MAIN_RB })
    StepDriver.new(rt).boot
    rt.console.evaluate_and_print("exit 300")
    assert_equal [true, 300 & 0xff, false], quit_state(rt)
    assert_exit_lines(rt, nil, 44)
  end
end
