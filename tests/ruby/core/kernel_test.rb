# Read before any runtime exists in this VM.
COUNTERS_BEFORE_THE_RUNTIME = [Kernel.tick_count, Kernel.global_tick_count]

eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

class KernelCountersTest < HvTest
  def test_counters_are_minus_one_until_the_runtime_sets_them
    assert_equal [-1, -1], COUNTERS_BEFORE_THE_RUNTIME
  end
end

class KernelPutsTest < HvTest
  def teardown_globals
    $puts_with_caller = nil
    $trace_enabled = nil
    $trace_puts = nil
    $trace_call_depth = nil
  end

  def test_puts_writes_puts_txt_and_logs_each_argument_at_info_under_game
    rt = RuntimeFixture.create
    before = rt.ffi_misc.logs.length
    assert_nil puts("a", "b")
    assert_equal "a\nb\n", rt.ffi_file.root["logs/puts.txt"]
    # A nil subsystem is logged as "Game" by the native side; 2 is info.
    assert_equal [[nil, 2, "a"], [nil, 2, "b"]], rt.ffi_misc.logs[before..-1]
    putz "c"
    assert_equal "a\nb\nc\n", rt.ffi_file.root["logs/puts.txt"]
  end

  def test_a_production_build_logs_but_writes_no_file
    rt = RuntimeFixture.create(production: true)
    puts "quiet file"
    assert_nil rt.ffi_file.root["logs/puts.txt"]
    assert_equal [nil, 2, "quiet file"], rt.ffi_misc.logs.last
  end

  def test_puts_with_caller_names_where_it_was_called
    rt = RuntimeFixture.create
    add_caller_to_puts!
    puts "where"
    text = rt.ffi_misc.texts.last
    assert text.start_with?("where (") && text.include?("kernel_test.rb:"), text
    remove_caller_from_puts!
    puts "plain"
    assert_equal "plain", rt.ffi_misc.texts.last
  ensure
    teardown_globals
  end

  def test_while_tracing_puts_is_copied_into_the_trace_indented_by_depth
    RuntimeFixture.create
    $trace_enabled = true
    $trace_call_depth = 1
    $trace_puts = []
    puts "a", "b"
    assert_equal ["\n", "        a\n        b"], $trace_puts
  ensure
    teardown_globals
  end

  def test_without_a_runtime_nothing_reaches_the_last_runtime
    rt = RuntimeFixture.create
    count = rt.ffi_misc.logs.length
    $tarvik = nil
    assert_nil puts("to standard output")
    assert_equal count, rt.ffi_misc.logs.length
    assert_nil rt.ffi_file.root["logs/puts.txt"]
  end

  def test_periodic_puts_prints_only_on_multiples_of_its_period
    rt = RuntimeFixture.create
    cases = [
      # method, tick, printed?
      [:puts6, 0, true], [:puts6, 5, false], [:puts6, 12, true], [:puts6, -1, false],
      [:puts60, 60, true], [:puts60, 30, false],
      [:putz600, 0, true], [:putz600, 599, false], [:putz600, 600, true], [:putz600, 1200, true],
      [:puts600, 1201, false], [:putz6, 6, true], [:putz60, 61, false]
    ]
    cases.each do |name, tick, printed|
      Kernel.tick_count = tick
      count = rt.ffi_misc.logs.length
      result = send(name, "x")
      assert_nil result, "#{name} returns nil"
      assert_equal printed ? count + 1 : count, rt.ffi_misc.logs.length, "#{name} at tick #{tick}"
    end
  end

  def test_kernel_const_defined_points_to_module_const_defined_once
    rt = RuntimeFixture.create
    assert_equal false, Kernel.const_defined?(:String)
    assert_equal false, Kernel.const_defined?(:Hash)
    notices = rt.ffi_misc.texts.select { |text| text.include?("~Kernel::const_defined?~ was invoked") }
    assert_equal 1, notices.length
    assert notices[0].include?("* INFO: Did you mean to call ~Module::const_defined?~\n" \
                               "~Kernel::const_defined?~ was invoked with value ~String~ and\n" \
                               "returned ~false~, but ~Module::const_defined?~ returned ~true~.\n"), notices[0]
    count = rt.ffi_misc.logs.length
    assert_equal false, Kernel.const_defined?(:NoSuchConstantAnywhere)
    assert_equal count, rt.ffi_misc.logs.length, "nothing to point to"
  end
end
