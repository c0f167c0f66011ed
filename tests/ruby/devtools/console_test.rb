eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

BACKTICK = 96
ENTER = 13

# Presses (and later releases) a key as the host does, with no modifier.
def press(rt, code)
  rt.key_down_raw(code, 0)
end

def release(rt, code)
  rt.key_up_raw(code, 0)
end

def console_texts(rt)
  rt.ffi_misc.texts
end

# A booted game whose ticks record the keys and text they saw.
def booted_game
  rt = RuntimeFixture.create(files: { "app/main.rb" => "x = 1" })
  driver = StepDriver.new(rt).boot
  $seen = []
  $game_tick_body = lambda do |args|
    keyboard = args.inputs.keyboard
    [:key_down, :key_held, :key_up].each do |kind|
      names = keyboard.send(kind).truthy_keys - [:char, :raw_key]
      $seen << [kind, names] unless names.empty?
    end
    $seen << [:text, args.inputs.text.dup] unless args.inputs.text.empty?
  end
  [rt, driver]
end

class ConsoleLogTest < HvTest
  def test_repeats_collapse_and_earlier_lines_stay
    rt = RuntimeFixture.create
    c = rt.console
    c.add_text("before")
    3.times { c.add_text("same") }
    assert_equal ["Console ready.", "before", "same (3)"], c.log
    c.add_text("one\ntwo")
    c.add_text("one\ntwo")
    assert_equal ["Console ready.", "before", "same (3)", "one", "two (2)"], c.log
    c.add_text("")
    assert_equal 5, c.log.length, "empty text adds nothing"
    c.add_text("one\ntwo")
    assert_equal ["one", "two"], c.log.last(2), "an empty output in between ends the repeat"
  end

  def test_levels_mark_lines_and_are_clamped
    rt = RuntimeFixture.create
    c = rt.console
    [[-7, "a"], [0, "b"], [4, "c"], [2147483646, "d"]].each { |level, text| c.add_text(text, level) }
    assert_equal ["a", "!c!0b", "!c!4c", "!c!5d"], c.log.last(4)
  end

  def test_log_bounds_and_hide_archives_the_newest
    rt = RuntimeFixture.create
    c = rt.console
    1000.times { |i| c.add_text("m#{i}") }
    assert_equal 1001, c.log.length
    assert_equal "Console ready.", c.log.first
    c.add_text("next")
    assert_equal 1001, c.log.length
    assert_equal "m0", c.log.first

    c.show
    c.archived_log.concat(Array.new(500) { |i| "old#{i}" })
    c.hide
    assert_equal [], c.log
    assert_equal 1000, c.archived_log.length
    assert_equal "next", c.archived_log.last
    c.add_text("next")
    assert_equal ["next (2)"], c.log, "a repeat after hide still counts and adds its line"
  end

  def test_long_lines_wrap_to_the_console_width
    rt = RuntimeFixture.create
    c = rt.console
    width = c.console_text_width
    assert width > 20, "width #{width}"
    c.add_text((["word"] * width).join(" "))
    assert c.log.length > 2
    assert c.log[1..-1].all? { |line| line.length <= width }
  end

  # Texts no wrapping can break (one long word, a flood posted to the log)
  # keep the log bounded in bytes as well as in lines.
  def test_the_log_is_bounded_in_bytes
    rt = RuntimeFixture.create
    c = rt.console
    [["x" * 500_000, 1], [(["word"] * 100_000).join(" "), nil], ["\u00e9" * 300_000, 1]].each do |text, count|
      c.add_text(text)
      added = c.log.last(count || 1)
      assert added.all? { |line| line.length <= TARVIK::Console::MAX_LINE_LENGTH + 40 }, text[0, 10]
      assert added.last.include?("more characters)"), added.last[-60..-1]
    end
    1100.times { |i| c.add_text("#{i}" + "y" * 2000) }
    bytes = (c.log + c.archived_log).sum { |line| line.bytesize }
    assert bytes <= 1001 * (TARVIK::Console::MAX_LINE_LENGTH + 40), "#{bytes} bytes"
  end

  # A sprite line replaces its predecessor only where that one still stands.
  def test_sprite_lines_never_leave_holes
    rt = RuntimeFixture.create
    c = rt.console
    c.add_sprite({ id: :s, path: "a.png", w: 10, h: 10 })
    c.add_sprite({ id: :s, path: "b.png", w: 10, h: 10 })
    assert_equal ["Console ready.", { id: :s, path: "b.png", w: 10, h: 10 }], c.log
    c.show
    c.hide
    c.add_text("x")
    c.add_sprite({ id: :s, path: "c.png", w: 10, h: 10 })
    assert_equal ["x", { id: :s, path: "c.png", w: 10, h: 10 }], c.log
    assert !c.log.include?(nil)
    c.add_primitive({ path: "d.png", w: 1, h: 1 })
    assert c.log.last[:id].to_s.start_with?("id_d.png_")
    c.add_primitive(42)
    assert_equal "42", c.log.last
    1200.times { |i| c.add_sprite({ path: "s#{i}.png", w: 1, h: 1, id: "s#{i}".to_sym }) }
    assert_equal 1001, c.log.length, "sprite lines are bounded too"
    c.add_sprite({ path: "again.png", w: 1, h: 1, id: :s1199 })
    assert_equal "again.png", c.log.last[:path]
    assert_equal 1001, c.log.length
    c.add_text("pushes the sprite one line towards the front")
    c.add_sprite({ path: "third.png", w: 1, h: 1, id: :s1199 })
    assert_equal ["third.png", 1], [c.log[-2][:path], c.log.count { |l| l.is_a?(Hash) && l[:id] == :s1199 }]
  end

  def test_renamed_methods_raise_their_messages
    c = RuntimeFixture.create.console
    assert_raises(RuntimeError, "~Console#addtext~ has been renamed to Console#add_text.") { c.addtext("x") }
    assert_raises(RuntimeError, "~Console#addsprite~ has been renamed to Console#add_sprite.") { c.addsprite(1, 2) }
  end

  def test_colours_of_lines
    c = RuntimeFixture.create.console
    cases = [
      ["!c!0x", c.spam_color], ["!c!1x", c.debug_color], ["!c!3x", c.warn_color], ["!c!4x", c.error_color],
      ["!c!5x", c.unfiltered_color], ["!c!2* head", c.header_color], [":symbol", c.code_color],
      ["#+begin_src ruby", c.code_color], ["# comment", c.comment_color], ["| table", c.text_color],
      ["Exception: boom", c.error_color], ["call :failed here", c.text_color], ["* head", c.header_color],
      ["* head in app/main.rb", c.text_color], ["==== rule", c.header_color], ["plain", c.text_color]
    ]
    cases.each do |line, color|
      assert_equal color.to_a, c.color_for_log_entry(line).to_a, line
    end
    assert_equal [216, 95, 135, 255], c.color_for_log_entry("** sub").to_a
    assert_equal [255, 255, 255, 127], c.color_for_log_entry("* INFO: =app/main.rb= reloaded.").to_a
  end

  def test_color_object
    three = [1, 2, 3]
    color = TARVIK::Console::Color.new(three)
    assert_equal [1, 2, 3, 255], three, "the caller's Array gets the alpha"
    assert_equal({ r: 1, g: 2, b: 3, a: 127 }, color.mult_alpha(0.5).to_h)
    assert_equal [1, 2, 3, 255], color.to_a
  end
end

class ConsoleDrawingTest < HvTest
  def reserved(rt)
    rt.args.outputs.reserved.map { |primitive| primitive }
  end

  def test_nothing_before_the_first_toggle_and_the_panel_when_open
    rt = RuntimeFixture.create
    c = rt.console
    c.tick(rt.args)
    assert_equal [], reserved(rt)
    c.show
    61.times { rt.args.outputs.reserved.clear; c.tick(rt.args) }
    drawn = reserved(rt)
    panel = drawn[0]
    assert_equal [:solid, 0, 1280, 720, 255.0], [panel[:primitive_marker], panel[:y], panel[:w], panel[:h], panel[:a]]
    texts = drawn.select { |p| p[:primitive_marker] == :label }.map { |p| p[:text] }
    assert texts.include?("Console ready."), texts.inspect
    assert texts.include?("-> "), "the prompt"
    assert texts.include?("Press CTRL+g or ESCAPE to clear the prompt.")
    assert !texts.any? { |t| t.to_s.start_with?("[") }, "no scroll indicator at offset 0"
    assert c.ready?
  end

  def test_markers_are_not_drawn_and_scrolling_shows_the_indicator
    rt = RuntimeFixture.create
    c = rt.console
    100.times { |i| c.add_text("line #{i}", 2) }
    c.show
    c.scroll_up_half
    61.times { rt.args.outputs.reserved.clear; c.tick(rt.args) }
    texts = reserved(rt).select { |p| p[:primitive_marker] == :label }.map { |p| p[:text] }
    assert !texts.any? { |t| t.include?("!c!") }, texts.inspect
    assert texts.include?("[#{c.lines_on_one_page.idiv(2)}/101]"), texts.inspect
    newest = "line #{99 - c.lines_on_one_page.idiv(2)}"
    assert texts.include?(newest), "scrolled back: #{newest}"
    assert !texts.include?("line 99")
    assert texts.length < 60, "stops at the top of the screen: #{texts.length}"
  end

  # With no main file the global tick count never moves; the console still opens.
  def test_console_opens_without_a_main_file
    rt = RuntimeFixture.create
    driver = StepDriver.new(rt)
    driver.steps(3)
    press(rt, BACKTICK)
    driver.steps(70)
    assert_equal(-1, Kernel.global_tick_count)
    assert rt.console.visible?
    assert_equal 1.0, rt.console.slide_progress
    assert rt.console.ready?
  end
end

class ConsoleInputTest < HvTest
  # Opening at a global tick, Enter n steps later: up to 6 it is ignored, from 7 it runs.
  def test_enter_waits_for_half_the_slide
    [[6, false], [7, true]].each do |steps, runs|
      rt = RuntimeFixture.create
      c = rt.console
      c.show
      c.current_input_str = "1 + 1"
      (steps - 1).times { c.tick(rt.args) }
      rt.args.inputs.keyboard.key_down.set(:enter)
      c.tick(rt.args)
      assert_equal runs, console_texts(rt).include?("-> 1 + 1"), "after #{steps} steps"
      assert_equal runs ? "" : "1 + 1", c.current_input_str
      assert !rt.args.inputs.keyboard.key_down.enter, "the key is consumed either way"
    end
  end

  def test_the_game_sees_none_of_the_console_keys
    rt, driver = booted_game
    press(rt, BACKTICK)
    rt.textinput("`")
    driver.step
    release(rt, BACKTICK)
    driver.steps(10)
    "ab".each_char { |ch| press(rt, ch.ord); rt.textinput(ch); driver.step; release(rt, ch.ord); driver.step }
    press(rt, ENTER)
    driver.step
    release(rt, ENTER)
    driver.step
    press(rt, BACKTICK)
    driver.step
    release(rt, BACKTICK)
    driver.steps(3)
    assert_equal [], $seen, "nothing reached the game"
    assert !rt.console.visible?
    assert rt.console.command_history.include?("ab")

    press(rt, 97)
    driver.step
    release(rt, 97)
    driver.step
    assert_equal [[:key_down, [:a]], [:key_up, [:a]]], $seen, "with the console closed the game gets its keys"
  end

  # Under load a quick tap's press and release reach the same tick, and the
  # runtime then keeps only the release; Enter and the toggle keys still act once.
  def test_taps_whose_press_was_dropped_still_act_once
    rt, driver = booted_game
    press(rt, BACKTICK)
    release(rt, BACKTICK)
    driver.step
    assert rt.console.visible?
    driver.steps(10)
    rt.console.current_input_str = "$tapped = 1"
    press(rt, ENTER)
    release(rt, ENTER)
    driver.step
    assert rt.ffi_misc.texts.include?("-> $tapped = 1")
    rt.console.current_input_str = "$tapped = 2"
    press(rt, ENTER)
    driver.step
    release(rt, ENTER)
    driver.step
    assert_equal 1, rt.ffi_misc.texts.count("-> $tapped = 2"), "a press seen down acts once, not again on release"
    assert_equal [], $seen
  end

  # A key that closed the console is released after it closed; that release
  # must not leave the key marked as pressed, or the next quick tap of it
  # (open, close, run) would be taken for the release of that old press.
  def test_a_quick_tap_acts_after_the_same_key_closed_the_console
    close_with_backtick = lambda do |rt, driver|
      press(rt, BACKTICK)
      driver.step
      release(rt, BACKTICK)
      driver.steps(3)
    end
    close_with_enter = lambda do |rt, driver|
      rt.console.current_input_str = TARVIK::Console::HIDE_COMMAND
      press(rt, ENTER)
      driver.step
      release(rt, ENTER)
      driver.steps(3)
    end
    [
      ["backtick closed it, a tap opens it", close_with_backtick, false, BACKTICK,
       ->(rt) { rt.console.visible? }],
      ["backtick closed it, show opened it, a tap closes it", close_with_backtick, true, BACKTICK,
       ->(rt) { !rt.console.visible? }],
      ["Enter closed it, show opened it, a tap runs the line", close_with_enter, true, ENTER,
       ->(rt) { rt.ffi_misc.texts.include?("-> $tapped = 3") }],
    ].each do |name, close, reopen, key, acted|
      rt, driver = booted_game
      rt.console.show
      driver.steps(10)
      close.call(rt, driver)
      assert !rt.console.visible?, "#{name}: closed"
      if reopen
        rt.console.show
        driver.steps(10)
      end
      rt.console.current_input_str = "$tapped = 3"
      press(rt, key)
      release(rt, key)
      driver.step
      assert acted.call(rt), name
      assert_equal [], $seen, "#{name}: the game saw none of it"
    end
  end

  def test_editing_keys_route_to_the_prompt
    rt = RuntimeFixture.create
    c = rt.console
    c.show
    kb = rt.args.inputs.keyboard
    step = lambda do |*names|
      kb.key_down.set(names) unless names.empty?
      c.tick(rt.args)
    end
    release = lambda do |*names|
      kb.key_up.set(names)
      c.tick(rt.args)
    end
    rt.args.inputs.text << "foo bar"
    step.call
    assert_equal ["foo bar", 7], [c.current_input_str, c.prompt.cursor_position]
    step.call(:left, :control)
    assert_equal 4, c.prompt.cursor_position
    step.call(:home)
    assert_equal 0, c.prompt.cursor_position
    step.call(:delete)
    assert_equal "oo bar", c.current_input_str
    step.call(:end)
    step.call(:backspace)
    assert_equal "oo ba", c.current_input_str
    rt.ffi_misc.clipboard = "Z"
    step.call(:v, :control)
    assert_equal "oo baZ", c.current_input_str
    step.call(:escape)
    assert_equal "", c.current_input_str
    200.times { |i| c.add_text("l#{i}") }
    step.call(:pageup)
    assert_equal c.lines_on_one_page, c.log_offset
    release.call(:d, :control)
    assert_equal c.lines_on_one_page - c.lines_on_one_page.idiv(2), c.log_offset
    step.call(:pagedown)
    assert_equal 0, c.log_offset
  end

  def test_wheel_scrolls_thirteen_lines
    rt = RuntimeFixture.create
    c = rt.console
    50.times { |i| c.add_text("l#{i}") }
    c.show
    rt.args.inputs.mouse.wheel = { x: 0, y: 1 }
    c.tick(rt.args)
    rt.args.inputs.mouse.wheel = nil
    20.times { c.tick(rt.args) }
    assert_equal 13, c.log_offset
  end

  def test_history_browsing
    rt = RuntimeFixture.create
    c = rt.console
    c.show
    kb = rt.args.inputs.keyboard
    ["older", "newer"].each { |cmd| c.command_history.unshift(cmd) }
    c.current_input_str = "part"
    expected = ["newer", "older", "older", "newer", "part"]
    [:up, :up, :up, :down, :down].zip(expected).each do |key, line|
      kb.key_down.set(key)
      c.tick(rt.args)
      assert_equal line, c.current_input_str, "after #{key}"
    end
    kb.key_down.set(:down)
    c.tick(rt.args)
    assert_equal "part", c.current_input_str, "down when not browsing changes nothing"
  end

  def test_an_exception_in_the_step_disables_until_enabled
    rt = RuntimeFixture.create
    c = rt.console
    c.show
    c.log = :broken
    c.tick(rt.args)
    assert c.disabled
    assert console_texts(rt).include?(TARVIK::Console::FATAL)
    assert console_texts(rt).any? { |t| t.include?("method missing") }, console_texts(rt).last(2).join("|")[0, 400]
    c.log = []
    c.tick(rt.args)
    assert c.disabled, "stays disabled"
    c.enable
    c.tick(rt.args)
    assert !c.disabled, console_texts(rt).last
  end
end

class ConsoleToastTest < HvTest
  def test_toast_shows_once_and_closes_itself
    rt = RuntimeFixture.create
    c = rt.console
    Kernel.global_tick_count = 100
    c.toast(:a, "first", "second")
    assert c.visible?
    assert_equal :toast, c.show_reason
    assert_equal "$tarvik.console.hide", c.current_input_str
    assert_equal ["* toast :a", "** first", "** second"], c.log.last(3)
    assert console_texts(rt).include?("* TOAST: :a")
    assert_equal 420, c.toast_duration

    Kernel.global_tick_count = 150
    assert_nil c.toast(:b, "ignored while a toast is young")
    assert !c.toast_ids.include?(:b)
    Kernel.global_tick_count = 520
    c.tick(rt.args)
    assert c.visible?, "420 ticks have not passed yet"
    Kernel.global_tick_count = 521
    c.tick(rt.args)
    assert !c.visible?, "closed by itself"

    assert_nil c.toast(:a, "again")
    assert !c.visible?, "an id shows once"
    rt.files_reloaded << "app/main.rb"
    c.show
    c.tick(rt.args)
    c.hide
    c.toast(:a, "after reload")
    assert c.visible?
  end

  def test_signature_errors_and_perma_toast
    c = RuntimeFixture.create.console
    assert_raises(RuntimeError, "args.tarvik.console.toast has the following signature") { c.toast("a", 1) }
    assert_raises(RuntimeError, "must be\na symbol") { c.perma_toast(["only messages"]) }
    c.perma_toast(:p, ["x", "y"])
    assert_equal 36_000, c.toast_duration
    assert_equal ["** x", "** y"], c.log.last(2)
  end
end

class ConsoleCommandPlacementTest < HvTest
  def test_first_command_of_a_tick_wins_and_all_enter_history
    rt = RuntimeFixture.create
    c = rt.console
    Kernel.global_tick_count = 5
    c.set_command("first")
    c.set_command("second")
    assert_equal "first", c.current_input_str
    assert_equal ["first", "second"], c.command_history, "both at the oldest end, the second oldest"
    assert c.visible?
    c.set_command_extended(command: "forced", force: true)
    assert_equal "forced", c.current_input_str
    c.set_command_with_history_silent("cmd", ["h1", "h2"])
    assert_equal ["h1", "h2", "cmd"], c.command_history.last(3)
    assert_equal "first\nsecond\nforced\nh1\nh2\ncmd".split("\n").reverse.join("\n"),
                 rt.ffi_file.root["logs/console_history.txt"], "saved oldest first"
  end

  def test_system_command_is_quoted_for_the_shell_and_for_ruby
    rt = RuntimeFixture.create
    c = rt.console
    c.set_system_command("docs/it's \"here\"; rm -rf x.html")
    line = c.current_input_str
    assert line.start_with?("$tarvik.system \"xdg-open '")
    shell = Kernel.eval(line.sub("$tarvik.system ", ""))
    assert_equal "xdg-open 'docs/it'\\''s \"here\"; rm -rf x.html'", shell
    assert !c.visible?
    assert_equal "xdg-open", c.system_command
  end
end

class ConsoleHistoryFileTest < HvTest
  def test_load_keeps_the_newest_distinct_lines
    lines = (1..1200).map { |i| "cmd#{i}" }
    text = (lines + ["cmd1199", "", "last"]).join("\r\n") + "\r\n"
    rt = RuntimeFixture.create(files: { "logs/console_history.txt" => text })
    history = rt.console.command_history
    assert_equal 1000, history.length
    assert_equal ["last", "cmd1199", "cmd1200", "cmd1198"], history.first(4)
    assert !history.include?("cmd1"), "the oldest are dropped"
    assert_equal history.uniq, history
  end

  def test_enter_saves_and_the_history_stays_bounded
    rt = RuntimeFixture.create
    c = rt.console
    1005.times do |i|
      c.current_input_str = "$n = #{i}"
      c.eval_the_set_command
    end
    assert_equal 1000, c.command_history.length
    assert_equal "$n = 1004", c.command_history.first
    saved = rt.ffi_file.root["logs/console_history.txt"].split("\n")
    assert_equal 1000, saved.length
    assert_equal ["$n = 5", "$n = 1004"], [saved.first, saved.last], "oldest first"
    c.set_command("placed")
    assert_equal 1000, c.command_history.length
    assert_equal "placed", c.command_history.last
  end
end
