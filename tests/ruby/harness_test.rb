# The harness's own assertions: a test that passes through them wrongly
# hides every fault it was written for.
class HarnessAssertRaisesTest < HvTest
  def test_an_assertion_failing_inside_the_block_is_not_taken_for_the_expected_exception
    e = assert_raises(HvTest::AssertionFailed) do
      assert_raises(StandardError) { assert(false, "inner assertion") }
    end
    assert_equal "inner assertion", e.message
  end

  def test_the_expected_class_is_required
    assert_raises(ArgumentError) { assert_raises { raise "anything" } }
    e = assert_raises(ArgumentError) { assert_raises("RuntimeError") { raise "anything" } }
    assert e.message.include?("takes the exception class"), e.message
  end

  def test_the_raised_exception_is_checked_and_returned
    e = assert_raises(KeyError, "missing") { raise KeyError, "key missing" }
    assert_equal KeyError, e.class
    table = [
      ["another class", proc { assert_raises(KeyError) { raise TypeError, "t" } }, "expected KeyError, got TypeError: t"],
      ["nothing raised", proc { assert_raises(KeyError) { 1 } }, "expected KeyError to be raised, nothing was"],
      ["another message", proc { assert_raises(KeyError, "gone") { raise KeyError, "here" } },
       "expected a message with \"gone\", got \"here\""],
    ]
    table.each do |what, call, message|
      failure = assert_raises(HvTest::AssertionFailed) { call.call }
      assert_equal message, failure.message, what
    end
    assert_raises(HvTest::AssertionFailed, "on purpose") { raise HvTest::AssertionFailed, "on purpose" }
  end
end
