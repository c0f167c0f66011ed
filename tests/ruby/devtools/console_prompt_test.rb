eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# Types a line at the prompt of an open console and presses Enter; the lines
# printed since, as the log received them.
def run_line(rt, line)
  before = rt.ffi_misc.texts.length
  rt.console.current_input_str = line
  rt.console.eval_the_set_command
  rt.ffi_misc.texts[before..-1]
end

class PromptEditingTest < HvTest
  def prompt
    RuntimeFixture.create.console.prompt
  end

  def test_word_jumps
    p = prompt
    p.current_input_str = "foo bar"
    positions = []
    3.times { p.move_cursor_left_word; positions << p.cursor_position }
    assert_equal [4, 3, 0], positions
    p.move_cursor_left_word
    assert_equal 0, p.cursor_position, "nothing at 0"
    positions = []
    3.times { p.move_cursor_right_word; positions << p.cursor_position }
    assert_equal [3, 7, 7], positions
  end

  def test_insert_delete_and_bounds
    p = prompt
    p << "ac"
    p.move_cursor_left
    p << "b"
    assert_equal ["abc", 2], [p.current_input_str, p.cursor_position]
    p.move_cursor_end
    p.delete
    assert_equal "abc", p.current_input_str, "Delete at the end does nothing"
    p.move_cursor_home
    p.backspace
    assert_equal "abc", p.current_input_str, "Backspace at 0 does nothing"
    p.delete
    assert_equal ["bc", 0], [p.current_input_str, p.cursor_position]
    p.move_cursor_left
    assert_equal 0, p.cursor_position
    assert p.cursor_position_px > 0, "the prompt text itself has a width"
  end
end

class EvaluatorTest < HvTest
  def setup_runtime
    TARVIK::ConsoleEvaluator.locals.clear
    RuntimeFixture.create
  end

  def test_lines_and_what_they_print
    rt = setup_runtime
    cases = [
      ["x = 5", ["-> x = 5", "=> 5"]],
      ["x + 1", ["-> x + 1", "=> 6"]],
      ["_ * 2", ["-> _ * 2", "=> 12"]],
      ["nil", ["-> nil", "=> nil"]],
      ["7 # c", ["-> 7 # c", "=> 7"]],
      ["\"s\"", ["-> \"s\"", "=> s"]],
      ["$console.clear", ["-> $console.clear"]],
      ["   ", []]
    ]
    cases.each do |line, printed|
      assert_equal printed, run_line(rt, line), line
    end
    assert_equal "   ", rt.console.current_input_str, "a blank line stays"
    assert !rt.console.command_history.include?("   ")
    keys = TARVIK::ConsoleEvaluator.locals.keys
    assert keys.include?(:x)
    assert !keys.any? { |k| k.to_s.start_with?("__console_") || k == :cmd }, keys.inspect
  end

  def test_errors_print_the_exception
    rt = setup_runtime
    printed = run_line(rt, "undefined_thing_here(1)")
    assert_equal 2, printed.length, printed.inspect
    assert printed[1].start_with?("* EXCEPTION: ")
    assert printed[1].include?(":undefined_thing_here method missing")
    assert !printed[1].include?("** Backtrace"), "an error in the line itself has no backtrace"
    assert rt.console.last_command_errored

    printed = run_line(rt, "[1].fetch(9)")
    assert printed[1].include?("** Backtrace"), "an error deeper down has its backtrace"

    printed = run_line(rt, "1 +")
    assert printed[1].start_with?("* EXCEPTION: "), "a syntax error: #{printed.inspect}"
    printed = run_line(rt, "1")
    assert !rt.console.last_command_errored
  end

  def test_quit_publish_and_console_commands
    rt = setup_runtime
    c = rt.console
    assert !run_line(rt, "quit").any? { |line| line.start_with?("-> ") }, "quit prints no echo"
    assert rt.quit_requested?
    assert_equal "quit", c.command_history.first

    printed = run_line(rt, "./halvane-publish --package")
    assert_equal "-> ./halvane-publish --package", printed[0]
    assert printed[1].include?("must be run from your terminal")

    c.add_text("x")
    c.show
    assert_equal [], run_line(rt, ":scroll-to-bottom")
    run_line(rt, ":clear")
    assert_equal [], c.log
    [":nope", ":add_text", ":tick", ":set_command", ":hide;$x=1"].each do |line|
      printed = run_line(rt, line)
      assert_equal 1, printed.length, line
      assert printed[0].start_with?("* EXCEPTION: "), printed.inspect
    end
    assert c.visible?
    assert !c.disabled, "a bad console command never disables the console"
    run_line(rt, ":hide")
    assert !c.visible?
  end

  # This VM's argument error does not name the method: the frame it came from does.
  def test_wrong_arguments_print_the_documentation_entries_first
    rt = setup_runtime
    Kernel.define_singleton_method(:__docs_search_results__) do |words = nil, &block|
      words == "probe_documented" ? ["* DOCS: probe_documented entry"] : []
    end
    Object.define_method(:probe_documented) { |a| a }
    printed = run_line(rt, "probe_documented(1, 2)")
    assert_equal "* DOCS: probe_documented entry", printed[1], printed.inspect
    assert printed[2].start_with?("* INFO: 1 matches(s) found in DOCS for ~probe_documented~ (see above).")
    assert printed[2].include?("docs_search \"probe_documented\"")
    assert_equal "* EXCEPTION: wrong number of arguments (given 2, expected 1)", printed.last, "no backtrace: the call is the line's"
    printed = run_line(rt, "[].first(1, 2)")
    assert_equal 2, printed.length, "no entries found: only the exception #{printed.inspect}"
  ensure
    Object.send(:remove_method, :probe_documented) if Object.method_defined?(:probe_documented)
  end

  def test_args_and_tarvik_are_kept_from_the_first_line
    rt = setup_runtime
    run_line(rt, "1")
    assert_equal ["-> args.equal?($args)", "=> true"], run_line(rt, "args.equal?($args)")
    assert_equal ["-> state.equal?($state)", "=> true"], run_line(rt, "state.equal?($state)")
  end
end

class CompletionTest < HvTest
  def setup_runtime
    TARVIK::ConsoleEvaluator.locals.clear
    RuntimeFixture.create
  end

  def tab(rt, line = nil)
    p = rt.console.prompt
    p.current_input_str = line if line
    before = rt.ffi_misc.texts.length
    p.autocomplete
    rt.ffi_misc.texts[before..-1]
  end

  def test_state_keys_and_cycling
    rt = setup_runtime
    rt.args.state.player.hp = 3
    rt.args.state.player.hunger = 1
    printed = tab(rt, "$state.player.h")
    assert_equal "* AUTOCOMPLETE CANDIDATES: $state.player.h..", printed[0]
    assert printed.any? { |line| line.include?(" hp ") && line.include?("hunger") }, printed.inspect
    assert_equal "$state.player.h", rt.console.current_input_str, "the first Tab lists only"
    tab(rt)
    first = rt.console.current_input_str
    tab(rt)
    second = rt.console.current_input_str
    tab(rt)
    assert_equal ["$state.player.hp", "$state.player.hunger"], [first, second].sort
    assert_equal first, rt.console.current_input_str, "wraps around"
    rt.console.prompt << "x"
    assert_nil rt.console.prompt.last_autocomplete_prefix, "typing ends the completion"
  end

  def test_setter_candidate_gets_an_assignment
    rt = setup_runtime
    o = Object.new
    def o.speed=(v); end
    TARVIK::ConsoleEvaluator.locals[:ship] = o
    tab(rt, "ship.spe")
    tab(rt)
    assert_equal "ship.speed = ", rt.console.current_input_str
  end

  # Completion runs nothing: no call with arguments, no assignment, no bang method.
  def test_tab_runs_nothing
    rt = setup_runtime
    $completion_ran = 0
    TARVIK::ConsoleEvaluator.locals[:probe] = Object.new
    def (TARVIK::ConsoleEvaluator.locals[:probe]).boom!
      $completion_ran += 1
      self
    end
    ["$completion_ran += 1; $state.", "probe.boom!.", "Kernel.send(:eval, '$completion_ran = 9').",
     "(probe).", "probe.dup(1).", "$state = 5; $state."].each do |line|
      printed = tab(rt, line)
      assert_equal ["+--------+", "| (none) |", "+--------+"], printed[1..3], line
      assert_equal line, rt.console.current_input_str
      rt.console.prompt.clear
    end
    assert_equal 0, $completion_ran
    assert rt.args.state.is_a?(TARVIK::OpenEntity)
  end

  def test_huge_state_is_capped_and_a_wide_item_still_prints
    rt = setup_runtime
    # Integer keys: making 100,000 new Symbols takes this VM most of a minute.
    cells = {}
    100_000.times { |i| cells[i] = i }
    rt.args.state.cells = cells
    started = Time.now.to_f
    printed = tab(rt, "$state.cells.")
    HvTest.say "completion over 100,000 keys: #{((Time.now.to_f - started) * 1000).round}ms"
    assert printed.length < 250, "#{printed.length} lines"
    assert printed.last.include?("more candidates not shown"), printed.last
    rt.console.prompt.clear
    long = "z" * 300
    printed = []
    rt.console.prompt.pretty_print_strings_as_table([long])
    assert rt.ffi_misc.texts.last(3)[1].include?(long)
  end

  def test_table_layout
    rt = setup_runtime
    rt.console.prompt.console_text_width = 25
    before = rt.ffi_misc.texts.length
    rt.console.prompt.pretty_print_strings_as_table(["a", "bbb", "cc", "d"])
    assert_equal ["+-----+-----+-----+", "|   a | bbb |  cc |", "+-----+-----+-----+", "|   d |           |",
                  "+-----+-----+-----+"], rt.ffi_misc.texts[before..-1], "three columns in 25 characters"
  end
end
