eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

MAIN_OBJECT = self

class Enemy
  def attack_player; end

  def attack_base; end
end

module Flying
end

# inspect and to_s that miss methods themselves: the report must not feed on itself.
class BrokenInspect
  def inspect
    missing_in_inspect
  end
end

class BrokenEverything
  def inspect
    missing_in_inspect
  end

  def to_s
    missing_in_to_s
  end
end

class Manual
  def self.docs_intro(*args)
    [:class_intro, args]
  end

  def docs_search(*args)
    [:search, args]
  end
end

class MethodMissingReportTest < HvTest
  def test_report_for_a_user_object_without_arguments
    $tarvik = nil
    enemy = Enemy.new
    e = assert_raises(RuntimeError) { enemy.foo }
    assert e.message.start_with?("* ERROR - :foo method missing on ~Enemy~.\nThe method named\n  :foo\ndoesn't exist on\n" \
                                 "  [Enemy].\n#+begin_src ~Enemy#inspect~\n#<Enemy:"), e.message
    assert e.message.end_with?("#+end_src ~Enemy#inspect~ for :foo method missing on ~Enemy~"), e.message
  end

  def test_arguments_and_extended_modules_are_listed
    $tarvik = nil
    enemy = Enemy.new
    enemy.extend(Flying)
    e = assert_raises(RuntimeError) { enemy.fly(1, :up) }
    assert e.message.start_with?("* ERROR - :fly method missing on ~Enemy~.\nThe method named\n  :fly\nwith args\n" \
                                 "  [1, :up]\ndoesn't exist on\n  [Enemy, Flying].\n"), e.message
  end

  def test_value_objects_get_the_short_form
    $tarvik = nil
    cases = [
      [-> { 5.foo(1) }, "* ERROR - :foo method missing on ~Integer~.\nThe method\n  :foo\nwith args\n  [1]\n" \
                        "doesn't exist on 5."],
      [-> { :name.foo }, "* ERROR - :foo method missing on ~Symbol~.\nThe method\n  :foo\ndoesn't exist on :name."],
      [-> { "text".foo }, "* ERROR - :foo method missing on ~String~.\nThe method\n  :foo\n" \
                          "doesn't exist on \"text\"."],
      [-> { true.foo }, "* ERROR - :foo method missing on ~TrueClass~.\nThe method\n  :foo\ndoesn't exist on true."]
    ]
    cases.each do |call, text|
      e = assert_raises(RuntimeError) { call.call }
      assert_equal text, e.message
    end
  end

  def test_nil_reports_as_nil
    $tarvik = nil
    e = assert_raises(RuntimeError) { nil.foo }
    assert e.message.start_with?("* ERROR - :foo method missing on ~NilClass~.\nThe method named\n  :foo\n" \
                                 "doesn't exist on\n  [NilClass].\n#+begin_src ~NilClass#inspect~\nnil\n"), e.message
  end

  def test_suggestions_come_from_the_runtime
    RuntimeFixture.create
    e = assert_raises(RuntimeError) { Enemy.new.attack }
    assert e.message.end_with?("** Did you mean?\nHere's a list of methods that kind of look like :attack.\n" \
                               "*** :attack_base, *** :attack_player"), e.message
    e = assert_raises(RuntimeError) { Enemy.new.zap }
    assert !e.message.include?("Did you mean?"), "nothing looks like :zap"
  end

  def test_top_level_calls
    rt = RuntimeFixture.create
    e = assert_raises(RuntimeError) { MAIN_OBJECT.instance_eval { args } }
    assert_equal "* ERROR:\nUndefined method args for main. Did you forget to pass in args as a parameter?\n\n", e.message
    assert_equal "$tarvik.grep_source [\".args\", '']", rt.console.prompt_text
    e = assert_raises(RuntimeError) { MAIN_OBJECT.instance_eval { not_here_at_all } }
    assert_equal "* ERROR:\nUndefined method not_here_at_all for main.\n\n", e.message
  end

  def test_no_runtime_and_no_console_never_recurse
    $tarvik = nil
    e = assert_raises(RuntimeError) { MAIN_OBJECT.instance_eval { args } }
    assert e.message.start_with?("* ERROR:\nUndefined method args for main.")
    e = assert_raises(RuntimeError) { Enemy.new.attack }
    assert !e.message.include?("Did you mean?")
    rt = RuntimeFixture.create
    rt.instance_variable_set(:@console, nil)
    assert_raises(RuntimeError, "Undefined method zork for main.") { MAIN_OBJECT.instance_eval { zork } }
  end

  def test_a_broken_inspect_falls_back_to_the_short_report
    $tarvik = nil
    e = assert_raises(NoMethodError) { BrokenInspect.new.zork(7) }
    assert e.message.start_with?("* ERROR:\n** method_missing: zork\n** instance:       #<BrokenInspect:"), e.message
    assert e.message.include?("** given args:     [7]\n** exception:      undefined method 'missing_in_inspect'\n"),
           e.message
  end

  def test_when_the_fallback_fails_too_the_first_failures_are_named
    $tarvik = nil
    e = assert_raises(NoMethodError) { BrokenEverything.new.zork(7) }
    assert_equal "undefined method 'missing_in_inspect', zork, [7]", e.message
  end

  def test_documentation_calls_are_routed
    manual = Manual.new
    assert_equal [:search, [1]], manual.doc_search(1)
    assert_equal [:class_intro, [:x]], manual.doc_intro(:x)
    assert manual.doc.start_with?("* DOCS ERROR: Manual does not have any documentation.")
  end

  def test_multiplication_by_an_enumerable
    $tarvik = nil
    e = assert_raises(RuntimeError) { Enemy.new * [1, 2] }
    assert e.message.start_with?("* ERROR:\nYou attempted to do multiplication on Enemy. This construct\n"), e.message
    assert e.message.include?("splat operator next to the following instance:\n#<Enemy:"), e.message
    assert e.message.end_with?("> Enemy.\n\n"), e.message
  end

  def test_did_you_mean_edges
    rt = RuntimeFixture.create
    assert_equal "", rt.grep_did_you_mean(Enemy.new, :foo, "*** ")
    assert_equal "", rt.grep_did_you_mean(Enemy.new, :a_b_c)
    assert_equal "Here's a list of methods that kind of look like :attack_boss.\n:attack_base, :attack_player",
                 rt.grep_did_you_mean(Enemy.new, :attack_boss)
    assert_equal ["attack_base", "attack_player"], rt.grep_did_you_mean_recommendations(Enemy.new, "attacks")
  end
end

class ExceptionReportTest < HvTest
  def raised(message)
    raise message
  rescue RuntimeError => e
    e
  end

  def last_log(rt)
    rt.ffi_misc.texts.last
  end

  def test_exception_report_branches
    rt = RuntimeFixture.create
    Kernel.global_tick_count = 42
    plain = RuntimeError.new("boom")

    # One line from the runtime itself: the short headline.
    assert_equal "* EXCEPTION: boom\n", rt.__pretty_print_exception__(plain)
    assert_equal "* EXCEPTION: boom (42)", last_log(rt)
    with_trace = raised("boom")
    text = rt.__pretty_print_exception__(with_trace)
    assert text.start_with?("* EXCEPTION: boom\n** Backtrace:\n*** "), text

    # Several lines, or an object other than the runtime: the long form names the class.
    assert_equal "* EXCEPTION:\nline one\nline two\n", rt.__pretty_print_exception__(RuntimeError.new("line one\nline two"))
    assert_equal "* EXCEPTION:\nboom\nEnemy\n", Enemy.new.__pretty_print_exception__(plain)

    # An inner exception.
    assert_equal "* EXCEPTION:\nboom\n* INNER EXCEPTION: inner\n", rt.__pretty_print_exception__(plain, "inner")
    assert_equal "* EXCEPTION:\nboom\n* INNER EXCEPTION: inner\n\nEnemy",
                 Enemy.new.__pretty_print_exception__(plain, "inner")
  end

  def test_require_order_report_while_reloads_are_pending
    rt = RuntimeFixture.create
    rt.define_singleton_method(:reload_history_pending) { { "app/game.rb" => {} } }
    e = RuntimeError.new("uninitialized constant Game")
    text = rt.__pretty_print_exception__(e)
    assert text.start_with?("* RELOAD EXCEPTION: ~require~ order might not be valid.\n"), text
    assert text.include?("\n* EXCEPTION: uninitialized constant Game\n** NOTE: See explanation above"), text
    rt.define_singleton_method(:reload_history_pending) { {} }
    assert_equal "* EXCEPTION: uninitialized constant Game\n", rt.__pretty_print_exception__(e)
  end

  def test_reset_report_right_after_a_reset
    rt = RuntimeFixture.create
    rt.instance_variable_set(:@last_reset_global_at, 100)
    rt.instance_variable_set(:@last_reset_caller, ["game.rb:1", "game.rb:2"])
    rt.instance_variable_set(:@last_tick_exception_global_at, 102)
    text = rt.__pretty_print_exception__(RuntimeError.new("gone"))
    assert text.start_with?("* EXCEPTION POSSIBLY CAUSED BY CALLING ~tarvik.reset~: maybe use " \
                            "~$tarvik.reset_next_tick~ instead.\n"), text
    assert text.include?("* EXCEPTION THROWN:\ngone\n\n\n* Backtrace ~$tarvik.reset~ last invocation:\n" \
                         "** game.rb:1\n** game.rb:2\n"), text
    rt.instance_variable_set(:@last_tick_exception_global_at, 103)
    assert_equal "* EXCEPTION: gone\n", rt.__pretty_print_exception__(RuntimeError.new("gone"))
  end

  def test_traced_method_report
    rt = RuntimeFixture.create
    $last_method_traced = :__trace_original_update__
    $trace_history = [[:update, "[1]"], [:draw, "[]"]]
    text = rt.__pretty_print_exception__(RuntimeError.new("boom"))
    assert_equal "* ERROR:\nboom\n** Method: update\n** Call Stack:\n*** update([1])\n*** draw([])\n", text
    assert_equal "Trace data exported to logs/trace.txt.", last_log(rt)
  ensure
    $last_method_traced = nil
    $trace_history = nil
  end

  def test_backtrace_to_org
    assert_equal "", RuntimeError.new("x").__backtrace_to_org__
    text = raised("x").__backtrace_to_org__
    assert text.start_with?("** Backtrace:\n*** "), text
    assert text.include?("diagnostics_test.rb:"), text
    assert !text.end_with?("\n")
  end

  # The VM's library files are compiled with the build folder's absolute path;
  # reports name them the same wherever the engine was built.
  def test_the_vms_library_files_are_named_by_a_short_path
    e = assert_raises(IndexError) { [1].fetch(5) }
    assert e.backtrace.first.start_with?("mruby/mrbgems/mruby-array-ext/mrblib/array.rb:"), e.backtrace.first
    assert e.backtrace.any? { |line| line.include?("diagnostics_test.rb:") }, e.backtrace.inspect
    e = assert_raises(RuntimeError) { [1].each { raise "inside" } }
    assert e.backtrace.any? { |line| line.start_with?("mruby/mrblib/array.rb:") }, e.backtrace.inspect
    assert e.__backtrace_to_org__.include?("*** mruby/mrblib/array.rb:"), e.__backtrace_to_org__
    stack = [1].map { caller }.first
    assert stack.any? { |line| line.start_with?("mruby/mrblib/array.rb:") }, stack.inspect
    assert stack.none? { |line| line.include?("/mrblib/") && !line.start_with?("mruby/") }, stack.inspect

    [
      ["/b/src/mruby-3.1.0/mrbgems/mruby-array-ext/mrblib/array.rb:343:in fetch",
       "mruby/mrbgems/mruby-array-ext/mrblib/array.rb:343:in fetch"],
      ["/b/src/mruby-3.1.0/mrblib/array.rb:12", "mruby/mrblib/array.rb:12"],
      ["/b/mrbgems/x/mruby-3.1.0/mrblib/kernel.rb:in loop", "mruby/mrblib/kernel.rb:in loop"],
      ["app/main.rb:3:in tick", "app/main.rb:3:in tick"],
      ["/home/me/game/mrblib/sub/x.rb:1", "/home/me/game/mrblib/sub/x.rb:1"],
      ["/home/me/mrblib/notes.txt:1", "/home/me/mrblib/notes.txt:1"],
      ["(unknown):0", "(unknown):0"]
    ].each do |line, named|
      assert_equal named, Exception.__short_backtrace_line__(line)
    end
  end

  def test_caller_keeps_its_levels
    here = caller(0)
    assert here.first.include?("diagnostics_test.rb:"), here.inspect
    assert_equal here[1..-1], caller
    assert_equal here[1, 2], caller(1, 2)
    assert_equal here[2..3], caller(2..3)
    assert_nil caller(here.length + 1)
    assert_raises(ArgumentError) { caller(-1) }
  end
end

class RaisingHelpersTest < HvTest
  def test_raise_immediately_keeps_the_class_and_adds_context
    rt = RuntimeFixture.create
    e = assert_raises(TypeError) { 5.raise_immediately(TypeError.new("bad  \n"), :shift_right, nil) }
    assert_equal "** value: 5\n** type: Integer\n** method: :shift_right\n** args: [nil]\n** docs: $tarvik.docs.shift_right\n",
                 e.message
    assert_equal "bad", rt.ffi_misc.texts.last, "the original message goes out through puts"
    e = assert_raises(RuntimeError) { 5.raise_immediately(nil, :x) }
    assert e.message.start_with?("** value: 5\n")
  end

  def test_raise_with_caller_logs_the_inner_exception
    rt = RuntimeFixture.create
    assert_raises(RuntimeError, "outer") { raise_with_caller("outer", "the inner one") }
    assert_equal "the inner one", rt.ffi_misc.texts.last
  end

  def test_caller_without_noise_drops_engine_lines
    lines = __caller_without_noise__
    assert lines.is_a?(Array) && !lines.empty?
    assert lines.none? { |line| line.include?("object.rb") }
    assert_equal [], nil.__tarvik_ruby_source_files__
    assert_equal true, 1.__tarvik_ruby_string_contains_source_file_path__?("pelk/object.rb:10:in foo")
    assert_equal "* Title\n** a\n** b", __caller_to_org__("Title", ["a", "b"])
  end

  def test_class_hierarchy_information
    assert_equal [Enemy], Enemy.new.better_class_hierarchy_information
    assert_equal [NilClass], NIL.better_class_hierarchy_information
    assert_equal [Kernel], Kernel.better_class_hierarchy_information
    assert_equal [Class, Enemy], Enemy.better_class_hierarchy_information
  end
end

class HelpTextsTest < HvTest
  def test_primitive_contracts
    cases = [
      [:label, "* :label (if :primitive_marker returns :label)\n** :x, :y, :text\n"],
      [:solid, "* :solid, :border (if :primitive_marker returns :solid or :border)\n"],
      [:border, "* :solid, :border (if :primitive_marker returns :solid or :border)\n"],
      [:sprite, "* :sprite (if :primitive_marker returns :sprite)\n** :x, :y, :w, :h\n"],
      [:line, "No contract found for primitive line. The supported primitives are :label, :solid, :border, :sprite."]
    ]
    cases.each do |name, start|
      assert TARVIK::Help.primitive_contract(name).start_with?(start), name.to_s
    end
    assert TARVIK::Help.sprite_contract.include?("default for angle_anchor_(x|y): 0 (decimal value")
    assert TARVIK::Help.serialization_too_large.start_with?("* WARNING:\nThe serialization result of " \
                                                            "tarvik.serialize_state was larger than 20,000 characters.")
  end
end
