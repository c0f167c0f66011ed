eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "runtime_fixture.rb")))

# Defines top-level test methods for one case and removes them afterwards,
# so cases do not see each other's tests.
def with_game_tests(source)
  before = Object.instance_methods(false)
  top_level_eval(source)
  yield
ensure
  (Object.instance_methods(false) - before).each { |m| Object.send(:remove_method, m) }
end

def logged(rt)
  rt.ffi_misc.texts
end

class TestsRunnerTest < HvTest
  MIXED = <<~RUBY
    def test_b_passes(args, assert)
      assert.equal!(1 + 1, 2)
    end

    def test_a_fails(args, assert)
      assert.equal!(nil, 1, "* ERROR: extra")
    end

    def test_c_silent(args, assert)
    end

    def test_d_one_param(args)
      raise "must never run"
    end
  RUBY

  def test_outcomes_summary_and_name_order
    rt = RuntimeFixture.create
    with_game_tests(MIXED) do
      assert_equal false, $tests.start
      assert_equal [:test_b_passes], $tests.passed.map { |r| r[:m] }
      assert_equal [:test_a_fails], $tests.failed.map { |r| r[:m] }
      assert_equal [:test_c_silent], $tests.inconclusive.map { |r| r[:m] }
      texts = logged(rt)
      running = texts.select { |t| t.start_with?("** Running: ") }
      assert_equal ["** Running: test_a_fails", "** Running: test_b_passes", "** Running: test_c_silent",
                    "** Running: test_d_one_param"], running, "name order"
      assert texts.any? { |t| t.start_with?("I found a test method called :test_d_one_param. But it needs") }
      ["1 test(s) passed.", "1 test(s) inconclusive.", "1 test(s) failed.", "**** Test name: :test_a_fails",
       "**** :test_b_passes"].each { |line| assert texts.include?(line), line }
      report = texts.find { |t| t.start_with?("actual:\n(nil)") }
      assert report, "the failure's message: #{texts.inspect}"
      assert report.include?("expected:\n1\n extra"), report
      assert !report.include?("* ERROR:")
      assert texts.any? { |t| t.include?("NOTE FOR INCONCLUSIVE TESTS") }
    end
  end

  def test_focus_and_second_run_adds_up
    rt = RuntimeFixture.create
    with_game_tests("def test_x(args, assert); assert.ok!; end\ndef focus_test_y(args, assert); assert.true!(1); end\n") do
      assert_equal true, $tests.start
      assert_equal [:focus_test_y], $tests.passed.map { |r| r[:m] }
      $tests.start
      assert_equal 2, $tests.passed.length
      assert logged(rt).include?("2 test(s) passed.")
    end
  end

  def test_no_tests
    rt = RuntimeFixture.create
    assert_equal false, $tests.start
    assert logged(rt).any? { |t| t.start_with?("No tests were found.") }
    assert !logged(rt).include?("** Summary")
  end

  def test_assertions
    a = TARVIK::Assert.new
    assert_nil a.assertion_performed
    cases = [
      [-> { a.true!(nil) }, " was not truthy.\n"],
      [-> { a.false!(3, "m") }, "3 was not falsey.\nm"],
      [-> { a.not_equal!(2, 2) }, "actual:\n2\n\nequaled\n\nexpected:\n2\n"],
      [-> { a.nil!(:x) }, "x was supposed to be nil, but wasn't.\n"]
    ]
    cases.each do |call, message|
      e = assert_raises(RuntimeError) { call.call }
      assert_equal message, e.message
    end
    assert_nil a.equal!(" 1 ".strip, "1")
    assert a.assertion_performed
  end
end

# `--test FILE` through the runtime: the exit status tells the outcome.
class TestOptionStatusTest < HvTest
  def run_option(test_file_text, main: "x = 1")
    files = { "app/main.rb" => main }
    files["app/t.rb"] = test_file_text if test_file_text
    rt = RuntimeFixture.create(argv: "halvane mygame --test app/t.rb", files: files)
    driver = StepDriver.new(rt)
    10.times do
      driver.step
      break if rt.quit_requested?
    end
    rt
  end

  def test_exit_statuses
    cases = [
      ["def test_ok(args, assert); assert.ok!; end\n", 0],
      ["def test_bad(args, assert); assert.true!(false); end\ndef test_ok(args, assert); assert.ok!; end\n", 1],
      ["def test_arity(args); end\n", 1],
      ["x = 1\n", 1],
      [nil, 1],
      ["def test_ok(args, assert); assert.ok!; end\nraise 'load failed'\n", 1]
    ]
    cases.each do |text, status|
      with_game_tests("") do
        rt = run_option(text)
        assert rt.quit_requested?, "#{text.inspect} ends the run"
        assert_equal status, rt.exit_status, text.inspect
      end
    end
  end

  def test_a_raising_start_still_ends_the_run
    rt = RuntimeFixture.create(argv: "halvane mygame --test app/t.rb", files: { "app/main.rb" => "x = 1", "app/t.rb" => "" })
    def $tests.start
      raise "runner broke"
    end
    driver = StepDriver.new(rt)
    5.times { driver.step unless rt.quit_requested? }
    assert rt.quit_requested?
    assert_equal 1, rt.exit_status
  end
end
