eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# What the loaded files recorded, without the game's ticks.
def file_events
  $game_events.reject { |event| event.is_a?(Array) }
end

def history_events(rt, path)
  entry = rt.reload_history[path]
  entry ? entry[:history].map { |event| event[:event] } : []
end

class RequireTest < HvTest
  def test_require_errors_and_rbc_twin
    rt = RuntimeFixture.create(files: { "app/bad.rb" => "def x\n SYNTAX ERROR", "app/fast.rb" => "x",
                                        "app/fast.rbc" => "RITE0300" })
    assert_raises(RuntimeError, "app/missing.rb does not exist.") { rt.require("app/missing.rb") }
    assert_raises(RuntimeError, "app/noext does not exist.") { rt.require("app/noext") }
    e = assert_raises(RuntimeError) { rt.require("app/bad.rb") }
    assert_equal "** Failed to load app/bad.rb.\nline 1:0: syntax error, unexpected end of input\n\n\n", e.message
    assert_equal [], rt.get_ruby_reload_list, "nothing queued for failed requires"

    rt.require("app/fast.rb")
    assert_equal ["app/fast.rbc"], rt.required_files
    assert_equal ["app/fast.rbc"], rt.get_ruby_reload_list
  end

  def test_require_inside_main_runs_in_the_same_step_after_it
    rt = RuntimeFixture.create(files: {
      "app/main.rb" => "$game_events << :main_start\nrequire 'app/player.rb'\n$game_events << :main_end\n",
      "app/player.rb" => "$game_events << :player\n"
    })
    driver = StepDriver.new(rt).step
    driver.step
    assert_equal ["app/main.rb", "app/player.rb"], $loaded_files
    assert_equal [:main_start, :main_end, :player], $game_events
    assert_equal :ready, rt.load_status, "ready in the step that loaded both"
    assert_equal [:reload_queued, :processing, :reload_completed], history_events(rt, "app/main.rb")
    assert_equal [:reload_queued, :reload_completed], history_events(rt, "app/player.rb")
  end

  def test_require_from_tick_runs_at_the_start_of_the_next_step
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1", "app/late.rb" => "$game_events << :late\n" })
    driver = StepDriver.new(rt).boot
    $game_tick_body = lambda { |args| require "app/late.rb" if args.state.tick_count == 0 }
    driver.step
    assert_equal [:reload_queued], history_events(rt, "app/late.rb"),
                 "queued by this step's tick: not loaded yet, so not reported as reloaded"
    driver.step
    assert_equal [[:tick, 0], :late], $game_events, "loaded first; the game does not tick while files load"
    assert_equal [:reload_queued, :processing, :reload_completed], history_events(rt, "app/late.rb")
    driver.step
    assert_equal [[:tick, 0], :late, [:tick, 1]], $game_events
  end

  # The --eval file is queued by the tick pipeline in the very step that
  # loads the main file: it is loaded one step later and reported once, then.
  def test_file_queued_while_another_loads_is_reported_after_its_own_load
    rt = RuntimeFixture.create(argv: "halvane mygame --eval app/e.rb",
                               files: { "app/main.rb" => "x = 1", "app/e.rb" => "$game_events << :evaluated\n" })
    driver = StepDriver.new(rt).steps(2)
    assert_equal ["app/main.rb"], $loaded_files
    assert_equal [:reload_queued], history_events(rt, "app/e.rb")
    assert_equal :main_rb_first_time_load, rt.load_status, "not ready while a file waits"
    driver.step
    assert_equal [:reload_queued, :processing, :reload_completed], history_events(rt, "app/e.rb")
    assert_equal 1, rt.ffi_misc.texts.count { |text| text.start_with?("* INFO: =app/e.rb= reloaded.") }
    assert_equal :ready, rt.load_status
  end

  def test_same_file_required_twice_within_60_global_ticks_is_queued_once
    rt = RuntimeFixture.create(files: { "app/a.rb" => "x" })
    Kernel.global_tick_count = 100
    rt.require("app/a.rb")
    Kernel.global_tick_count = 159
    rt.require("app/a.rb")
    assert_equal [:reload_queued], history_events(rt, "app/a.rb")
    assert_equal ["app/a.rb"], rt.get_ruby_reload_list
    assert_equal ["app/a.rb"], rt.required_files
  end

  def test_empty_queue_is_a_fresh_array_and_complete_does_nothing
    rt = RuntimeFixture.create
    list = rt.get_ruby_reload_list
    assert_equal [], list
    list << "app/x.rb"
    assert_equal [], rt.get_ruby_reload_list
    assert !rt.pending_reload?
  end
end

class HotReloadTest < HvTest
  # A ready game whose main file requires app/player.rb.
  def ready_game(extra = {})
    files = { "app/main.rb" => "require 'app/player.rb'\n", "app/player.rb" => "$game_events << :player\n" }
    rt = RuntimeFixture.create(files: files.merge(extra))
    [rt, StepDriver.new(rt).boot]
  end

  def test_saved_file_is_checked_queued_and_loaded_within_a_second
    rt, driver = ready_game
    driver.steps(70)
    $game_events.clear
    $loaded_files.clear
    rt.ffi_file.put("app/player.rb", "$game_events << :player_v2\n")
    driver.steps(61)
    assert_equal ["app/player.rb"], $loaded_files
    assert $game_events.include?(:player_v2)
    reloaded = rt.ffi_misc.texts.select { |text| text.start_with?("* INFO: =app/player.rb= reloaded. (") }
    assert_equal 2, reloaded.length, "once at start, once after the edit"
  end

  # A second save in the same second as the one before keeps the file's
  # whole-second time: the watch must still see it, as one more change.
  def test_second_save_within_the_same_second_loads
    rt, driver = ready_game
    driver.steps(70)
    rt.ffi_file.put("app/player.rb", "$game_events << :v2\n")
    driver.steps(61)
    assert $game_events.include?(:v2)
    rt.ffi_file.put("app/player.rb", "$game_events << :v3\n", same_second: true)
    driver.steps(130)
    assert $game_events.include?(:v3), "the second save never loaded"
  end

  # A save that lands inside the 60-tick guard of the file's previous load is
  # refused for now; the change must not be taken as handled.
  def test_refused_reload_is_retried_not_lost
    rt = RuntimeFixture.create(files: { "app/a.rb" => "x" })
    Kernel.tick_count = 10
    Kernel.global_tick_count = 100
    rt.require("app/a.rb")
    rt.get_ruby_reload_list.clear
    rt.reload_complete
    rt.reset_all_mtimes
    assert_equal [:reload_queued, :processing, :reload_completed], history_events(rt, "app/a.rb")

    rt.ffi_file.put("app/a.rb", "y")
    Kernel.global_tick_count = 130
    rt.reload_if_needed("app/a.rb")
    assert_equal [], rt.get_ruby_reload_list
    assert_equal [], rt.files_reloaded, "not reported as reloaded"
    assert !rt.ffi_misc.texts.any? { |text| text.start_with?("Marked app/a.rb") }

    Kernel.global_tick_count = 170
    rt.reload_if_needed("app/a.rb")
    assert_equal ["app/a.rb"], rt.get_ruby_reload_list, "retried once the guard is over"
    assert_equal ["app/a.rb"], rt.files_reloaded
    assert rt.ffi_misc.texts.include?("Marked app/a.rb for reload. (170)")
  end

  def test_syntax_error_pauses_and_a_fixed_save_unpauses
    rt, driver = ready_game
    driver.steps(70)
    rt.ffi_file.put("app/player.rb", "def broken\n SYNTAX ERROR")
    driver.steps(60)
    assert rt.paused?
    assert rt.console.visible?
    assert_equal [:reload_queued, :reload_completed], history_events(rt, "app/player.rb"),
                 "a file that fails its check is not queued"
    assert rt.ffi_file.root["logs/exceptions/current.txt"].include?("** Failed to reload app/player.rb.")

    driver.steps(30)
    rt.ffi_file.put("app/player.rb", "$game_events << :fixed\n")
    driver.steps(62)
    assert $game_events.include?(:fixed)
    assert !rt.paused?, "a clean load unpauses"
    assert !rt.console.visible?
  end

  # A file that a load requires but that is missing or does not compile
  # joins the watch and is the file the pause names; saving it fixed loads
  # it, after the file whose load it stopped (that file's latest version).
  def test_a_required_file_that_failed_loads_once_saved_fixed
    main = "require 'app/part.rb'\n$game_events << :main_v2\n"
    [[:missing, :on_save], [:syntax_error, :on_save], [:missing, :at_start], [:syntax_error, :at_start]].each do |kind, when_|
      broken = kind == :missing ? {} : { "app/part.rb" => "def x\n SYNTAX ERROR" }
      row = "#{kind} #{when_}"
      if when_ == :at_start
        rt = RuntimeFixture.create(files: broken.merge("app/main.rb" => main))
        driver = StepDriver.new(rt).steps(2)
      else
        rt = RuntimeFixture.create(files: broken.merge("app/main.rb" => "$game_events << :main_v1\n"))
        driver = StepDriver.new(rt).boot.steps(70)
        rt.ffi_file.put("app/main.rb", main)
        driver.steps(61)
      end
      assert rt.paused?, row
      assert_equal "app/part.rb", rt.paused_by_error_in, row
      driver.steps(70)
      assert rt.paused?, "#{row}: nothing changed, nothing loads"
      $game_events.clear
      rt.ffi_file.put("app/part.rb", "$game_events << :part\n")
      driver.steps(130)
      assert_equal [:main_v2, :part], file_events, row
      assert !rt.paused?, row
      assert $game_events.any? { |event| event.is_a?(Array) && event[0] == :tick }, "#{row}: the game ticks"
    end
  end

  def test_main_rb_saved_while_a_file_it_requires_is_broken_loads_with_the_fix
    rt, driver = ready_game
    driver.steps(70)
    rt.ffi_file.put("app/player.rb", "def broken\n SYNTAX ERROR")
    driver.steps(61)
    rt.ffi_file.put("app/main.rb", "require 'app/player.rb'\n$game_events << :main_v2\n")
    driver.steps(61)
    assert_equal "app/player.rb", rt.paused_by_error_in
    $game_events.clear
    rt.ffi_file.put("app/player.rb", "$game_events << :player_fixed\n")
    driver.steps(130)
    assert_equal [:main_v2, :player_fixed], file_events,
                 "the main.rb saved while player.rb was broken runs, not the one before"
    assert !rt.paused?
  end

  # The watch of a newly required file starts from the text that loaded, not
  # from what the file holds at the next scan.
  def test_newly_required_file_edited_right_after_its_first_load_loads_again
    rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1\n" })
    driver = StepDriver.new(rt).boot.steps(70)
    rt.ffi_file.put("app/part.rb", "$game_events << :part_v1\n")
    rt.ffi_file.put("app/main.rb", "require 'app/part.rb'\n")
    driver.steps(2) until $game_events.include?(:part_v1)
    rt.ffi_file.put("app/part.rb", "$game_events << :part_v2\n")
    driver.steps(130)
    assert $game_events.include?(:part_v2), "the edit made right after the first load was lost"
  end

  # "Create the file and the game starts": also when it is created empty
  # (an editor's New File, `touch`) and written later, or empty at start.
  def test_an_empty_main_rb_starts_the_game_and_its_next_save_loads
    [:empty_at_start, :created_empty].each do |how|
      rt = RuntimeFixture.create(files: how == :empty_at_start ? { "app/main.rb" => " \n" } : {})
      driver = StepDriver.new(rt).steps(5)
      rt.ffi_file.put("app/main.rb", "") if how == :created_empty
      driver.steps(5)
      assert_equal :ready, rt.load_status, how.to_s
      rt.ffi_file.put("app/main.rb", "$game_events << :written\n")
      driver.steps(61)
      assert $game_events.include?(:written), how.to_s
    end
  end

  def test_suppress_hotload_takes_the_time_but_loads_nothing
    rt, driver = ready_game
    driver.steps(70)
    rt.suppress_hotload = true
    $loaded_files.clear
    rt.ffi_file.put("app/player.rb", "$game_events << :suppressed\n")
    driver.steps(61)
    rt.suppress_hotload = false
    driver.steps(61)
    assert_equal [], $loaded_files
  end

  def test_edits_made_while_loading_do_not_trigger_a_reload
    rt = RuntimeFixture.create(files: { "app/main.rb" => "$tarvik.ffi_file.put('app/main.rb', 'touched while loading')\n" })
    driver = StepDriver.new(rt).boot
    driver.steps(70)
    assert_equal ["app/main.rb"], $loaded_files
  end

  def test_mailbox_text_is_moved_to_a_numbered_copy_and_loaded
    rt, driver = ready_game
    driver.steps(5)
    rt.write_file("app/mailbox.rb", "$game_events << :from_mailbox\n")
    driver.step
    # Named by the global tick at which the mailbox was read, before this step's tick counted.
    copy = "app/mailbox-processed/mailbox-#{Kernel.global_tick_count - 1}.rb"
    assert_equal "$game_events << :from_mailbox\n", rt.ffi_file.files[copy]
    assert_equal "", rt.ffi_file.files["app/mailbox.rb"]
    assert_equal [copy], rt.get_ruby_reload_list
  end

  def test_watch_list_of_a_development_install
    dev = RuntimeFixture.create(files: { "pelk/top_level.rb" => "TARVIKRuntime = TARVIK::Runtime\n" })
    installed = RuntimeFixture.create
    assert_equal 63, dev.files_to_reload.length - installed.files_to_reload.length
    assert_equal "pelk/docs.rb", dev.files_to_reload.first
    assert_equal ["repl.rb", "app/main.rb", "app/repl.rb", "app/tests.rb", "app/test.rb", "app/stdin.rb"], installed.files_to_reload
    assert dev.ffi_misc.logs.include?(["Engine", 3, "WARNING: YOU ARE IN AN UNOPTIMIZED DEV MODE."])
    assert !installed.ffi_misc.texts.include?("WARNING: YOU ARE IN AN UNOPTIMIZED DEV MODE.")
  end
end
