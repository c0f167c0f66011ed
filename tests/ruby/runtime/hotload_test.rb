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

  # Several files whose load stopped at one required file: its fix loads
  # every one of them again, in the order they stopped, not just the last.
  def test_every_file_stopped_at_a_broken_require_loads_again_with_its_fix
    main = "require 'app/a.rb'\nrequire 'app/c.rb'\n"
    a = "require 'app/b.rb'\n$game_events << :a\n"
    c = "require 'app/b.rb'\n$game_events << :c\n"
    [:missing, :syntax_error].each do |kind|
      broken = kind == :missing ? {} : { "app/b.rb" => "def x\n SYNTAX ERROR" }
      rt = RuntimeFixture.create(files: broken.merge("app/main.rb" => main, "app/a.rb" => a, "app/c.rb" => c))
      driver = StepDriver.new(rt).steps(2)
      assert_equal "app/b.rb", rt.paused_by_error_in, "#{kind} at start"
      $game_events.clear
      rt.ffi_file.put("app/b.rb", "$game_events << :b\n")
      driver.steps(130)
      assert_equal [:a, :c, :b], file_events, "#{kind} at start"
      assert !rt.paused?, "#{kind} at start"
    end

    # At runtime: b.rb saved broken, then a.rb and c.rb saved with new code.
    rt = RuntimeFixture.create(files: { "app/main.rb" => main, "app/a.rb" => a, "app/c.rb" => c,
                                        "app/b.rb" => "$game_events << :b\n" })
    driver = StepDriver.new(rt).boot.steps(70)
    rt.ffi_file.put("app/b.rb", "def x\n SYNTAX ERROR")
    driver.steps(61)
    rt.ffi_file.put("app/a.rb", "require 'app/b.rb'\n$game_events << :a2\n")
    driver.steps(61)
    rt.ffi_file.put("app/c.rb", "require 'app/b.rb'\n$game_events << :c2\n")
    driver.steps(61)
    assert rt.paused?
    assert_equal "app/b.rb", rt.paused_by_error_in
    $game_events.clear
    rt.ffi_file.put("app/b.rb", "$game_events << :b2\n")
    driver.steps(130)
    assert_equal [:a2, :c2, :b2], file_events, "at runtime"
    assert !rt.paused?
  end

  # A required file that was missing or broken, then created empty (`touch`)
  # or saved blank, loads as the nothing it holds: what waits on it goes on.
  def test_a_blank_required_file_lets_what_waits_on_it_go_on
    main = "require 'app/part.rb'\n$game_events << :main_v2\n"
    [[:missing, ""], [:missing, " \n"], [:syntax_error, "\n"], [:saved_broken, ""]].each do |kind, blank|
      row = "#{kind}, then #{blank.inspect}"
      if kind == :saved_broken
        rt = RuntimeFixture.create(files: { "app/main.rb" => main, "app/part.rb" => "$game_events << :part\n" })
        driver = StepDriver.new(rt).boot.steps(70)
        rt.ffi_file.put("app/part.rb", "def x\n SYNTAX ERROR")
        driver.steps(61)
      else
        broken = kind == :missing ? {} : { "app/part.rb" => "def x\n SYNTAX ERROR" }
        rt = RuntimeFixture.create(files: broken.merge("app/main.rb" => main))
        driver = StepDriver.new(rt).steps(2)
      end
      assert_equal "app/part.rb", rt.paused_by_error_in, row
      $game_events.clear
      rt.ffi_file.put("app/part.rb", blank)
      driver.steps(130)
      assert !rt.paused?, "#{row}: still paused"
      assert $game_events.any? { |event| event.is_a?(Array) && event[0] == :tick }, "#{row}: the game ticks"
      assert_equal [:main_v2], file_events, row unless kind == :saved_broken
    end
  end

  # A file that failed and is then deleted has nothing to load: the log says
  # so, never that it reloaded. What waits on it goes on waiting and holds
  # the pause until the file is back; a broken file that nothing waits on no
  # longer holds it. [what, main.rb, whether a.rb waits on b.rb, what the log says of b.rb]
  GONE_ROWS = [
    ["a.rb saved while b.rb is broken stops at it", "require 'app/a.rb'\n", true,
     "* INFO: =app/b.rb= is gone: nothing loaded. Waiting on it, their load stopped at its require: app/a.rb. " \
     "They load again once it is back."],
    ["b.rb saved broken, nothing waits on it", "require 'app/a.rb'\nrequire 'app/b.rb'\n", false,
     "* INFO: =app/b.rb= is gone: nothing loaded."]
  ]

  def test_a_failed_file_then_deleted_loads_nothing_and_the_log_says_so
    GONE_ROWS.each do |row, main, waits, said|
      rt = RuntimeFixture.create(files: { "app/main.rb" => main, "app/a.rb" => "$game_events << :a\n",
                                          "app/b.rb" => "$game_events << :b\n" })
      driver = StepDriver.new(rt).boot.steps(70)
      rt.ffi_file.put("app/b.rb", "def x\n SYNTAX ERROR")
      driver.steps(61)
      rt.ffi_file.put("app/a.rb", "require 'app/b.rb'\n$game_events << :a2\n") if waits
      driver.steps(61)
      assert_equal "app/b.rb", rt.paused_by_error_in, row
      $game_events.clear
      before = rt.ffi_misc.texts.length
      rt.ffi_file.delete("app/b.rb")
      driver.steps(130)
      about_b = rt.ffi_misc.texts[before..-1].select { |text| text.include?("=app/b.rb=") }
      assert_equal [said], about_b.map { |text| text[0...text.rindex(" (")] }, row
      assert_equal [], file_events, "#{row}: something loaded"
      ticked = $game_events.any? { |event| event.is_a?(Array) && event[0] == :tick }
      unless waits
        assert ticked, "#{row}: the game stays paused by a file that is gone"
        next
      end
      assert !ticked, "#{row}: the game ran without a.rb's edit"
      assert_equal "app/b.rb", rt.paused_by_error_in, row
      # Saved back, b.rb loads, after a.rb's edit that waited on it.
      rt.ffi_file.put("app/b.rb", "$game_events << :b2\n")
      driver.steps(130)
      assert_equal [:a2, :b2], file_events, "#{row}: saved back"
      assert !rt.paused?, "#{row}: saved back"
    end
  end

  # While a file that failed is still broken, a clean load of another file
  # does not end the pause: the line goes on naming the broken file, and the
  # game does not run without the edits that wait on it.
  def test_the_pause_lasts_while_a_file_is_broken_whatever_else_loads
    [:required_missing, :required_saved_broken, :main_saved_broken].each do |row|
      files = { "app/main.rb" => "require 'app/other.rb'\nrequire 'app/part.rb'\n",
                "app/other.rb" => "$game_events << :other_v1\n", "app/part.rb" => "$game_events << :part_v1\n" }
      files.delete("app/part.rb") if row == :required_missing
      files["app/main.rb"] = "require 'app/other.rb'\n" if row == :required_missing
      rt = RuntimeFixture.create(files: files)
      driver = StepDriver.new(rt).boot.steps(70)
      broken = row == :main_saved_broken ? "app/main.rb" : "app/part.rb"
      case row
      when :required_missing
        rt.ffi_file.put("app/main.rb", "require 'app/other.rb'\nrequire 'app/part.rb'\n$game_events << :main_v2\n")
      else
        rt.ffi_file.put(broken, "def x\n SYNTAX ERROR")
      end
      driver.steps(61)
      assert_equal broken, rt.paused_by_error_in, "#{row}: the pause names the broken file"
      rt.ffi_file.put("app/other.rb", "$game_events << :other_v2\n")
      $game_events.clear
      driver.steps(130)
      assert file_events.include?(:other_v2), row.to_s
      assert rt.paused?, "#{row}: a clean load of another file ended the pause"
      assert_equal broken, rt.paused_by_error_in, "#{row}: the pause still names the broken file"
      assert_equal [], $game_events - file_events, "#{row}: the game ticked"

      rt.ffi_file.put(broken, "$game_events << :fixed\n")
      driver.steps(130)
      assert !rt.paused?, "#{row}: the fix did not end the pause"
      assert file_events.include?(:main_v2), row.to_s if row == :required_missing
    end
  end

  # A fix saved while `require` reads the broken file: the stamp taken must
  # be the broken text's, so that the fix is a change the watch sees.
  def test_a_fix_saved_while_require_reads_the_broken_file_loads
    rt = RuntimeFixture.create(files: { "app/main.rb" => "require 'app/part.rb'\n$game_events << :main\n",
                                        "app/part.rb" => "def x\n SYNTAX ERROR" })
    fake = rt.ffi_file
    def fake.read(path)
      text = super
      if path == "app/part.rb" && !@fixed
        @fixed = true
        put(path, "$game_events << :part\n")
      end
      text
    end
    driver = StepDriver.new(rt).steps(2)
    assert rt.paused?
    driver.steps(130)
    assert !rt.paused?, "the fix saved during the read never loaded"
    assert_equal [:main, :part], file_events
  end

  # The log tells a file whose load raised apart from one that loaded:
  # it stopped, at which line, and why.
  def test_a_file_whose_load_raised_is_logged_as_stopped_and_where
    rt = RuntimeFixture.create(files: { "app/main.rb" => "require 'app/a.rb'\nrequire 'app/r.rb'\n",
                                        "app/a.rb" => "x = 1\nrequire 'app/b.rb'\n",
                                        "app/r.rb" => "x = 1\n\nraise 'boom'\n" })
    StepDriver.new(rt).steps(2)
    texts = rt.ffi_misc.texts
    about = lambda { |path| texts.select { |text| text.include?("=#{path}= ") && !text.include?("queued") } }
    assert_equal ["* INFO: =app/a.rb= stopped at app/a.rb:2, where requiring app/b.rb failed. (-1, -1)"],
                 about.call("app/a.rb")
    assert_equal ["* INFO: =app/r.rb= stopped at app/r.rb:3, where it raised RuntimeError. (-1, -1)"],
                 about.call("app/r.rb")
    assert_equal ["* INFO: =app/main.rb= reloaded. (-1, -1)"], about.call("app/main.rb")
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

  # A save made while the game starts (its main.rb loading, or its `boot`
  # running) is a change the watch sees once the game ticks: what counts as
  # seen is the text that was read, not what the files hold at :ready.
  def test_a_save_made_while_the_game_starts_loads_once_it_ticks
    put_main_v2 = "$tarvik.ffi_file.put('app/main.rb', '$game_events << :main_v2')"
    put_part_v2 = "$tarvik.ffi_file.put('app/part.rb', '$game_events << :part_v2')"
    [
      ["main.rb saved while it loads", "#{put_main_v2}\n$game_events << :main_v1\n", :main_v2],
      ["main.rb saved in boot", "def boot args\n #{put_main_v2}\nend\n", :main_v2],
      ["required file saved in boot", "require 'app/part.rb'\ndef boot args\n #{put_part_v2}\nend\n", :part_v2]
    ].each do |row, main, expected|
      rt = RuntimeFixture.create(files: { "app/main.rb" => main, "app/part.rb" => "$game_events << :part_v1\n" })
      driver = StepDriver.new(rt).boot
      driver.steps(130)
      assert file_events.include?(expected), "#{row}: the save was taken as seen, #{file_events.inspect}"
    end
  ensure
    # The game's boot is defined at top level: no later test may run it.
    Object.send(:remove_method, :boot) if Object.method_defined?(:boot)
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
