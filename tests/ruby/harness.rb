# A small xunit for tests that run inside the engine's own VM. A test file
# defines subclasses of HvTest with methods named test_*; the runner loads
# the files and calls HvTest.run_all, which prints "N passed, N failed".
class HvTest
  class AssertionFailed < StandardError; end

  @cases = []
  class << self
    attr_reader :cases
  end

  def self.inherited(klass)
    HvTest.cases << klass
  end

  def assert(condition, message = 'assertion failed')
    raise AssertionFailed, message unless condition
    true
  end

  def assert_equal(expected, actual, message = nil)
    return true if expected == actual && expected.class == actual.class
    raise AssertionFailed, "#{message + ': ' if message}expected #{expected.inspect} (#{expected.class}), got #{actual.inspect} (#{actual.class})"
  end

  def assert_nil(actual, message = nil)
    assert_equal(nil, actual, message)
  end

  # The block must raise klass (or a subclass); the exception is returned.
  # An assertion that fails inside the block is that failure, not the
  # exception expected, unless AssertionFailed itself is what is expected.
  def assert_raises(klass, message_part = nil)
    unless klass.is_a?(Class) && klass <= Exception
      raise ArgumentError, "assert_raises takes the exception class it expects, got #{klass.inspect}"
    end
    begin
      yield
    rescue Exception => e
      raise e if e.is_a?(AssertionFailed) && !(klass <= AssertionFailed)
      raise AssertionFailed, "expected #{klass}, got #{e.class}: #{e.message}" unless e.is_a?(klass)
      if message_part && !e.message.include?(message_part)
        raise AssertionFailed, "expected a message with #{message_part.inspect}, got #{e.message.inspect}"
      end
      return e
    end
    raise AssertionFailed, "expected #{klass} to be raised, nothing was"
  end

  # The engine's `puts` goes to the runtime's log once a runtime exists (a
  # test's fake one included); the results must reach standard output.
  def self.say(text)
    respond_to?(:original_puts) ? original_puts(text) : puts(text)
  end

  # Test methods a case inherits from another case class run in it too.
  def self.test_names(klass)
    klass.instance_methods.map(&:to_s).select { |m| m.start_with?('test_') }.sort
  end

  # Returns the number of failures; a run in which no test ran is one.
  def self.run_all
    passed = 0
    failed = 0
    HvTest.cases.each do |klass|
      test_names(klass).each do |name|
        begin
          klass.new.send(name)
          passed += 1
        rescue Exception => e
          failed += 1
          say "FAIL #{klass}##{name}: #{e.class}: #{e.message}"
          (e.backtrace || []).first(8).each { |line| say "    #{line}" }
        end
      end
    end
    if passed + failed == 0
      say "FAIL: no test ran (no HvTest subclass with a test_ method was defined)"
      failed = 1
    end
    say "#{passed} passed, #{failed} failed"
    failed
  end
end
