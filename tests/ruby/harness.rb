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

  def assert_raises(klass = StandardError, message_part = nil)
    yield
  rescue Exception => e
    raise AssertionFailed, "expected #{klass}, got #{e.class}: #{e.message}" unless e.is_a?(klass)
    if message_part && !e.message.include?(message_part)
      raise AssertionFailed, "expected a message with #{message_part.inspect}, got #{e.message.inspect}"
    end
    e
  else
    raise AssertionFailed, "expected #{klass} to be raised, nothing was"
  end

  # The engine's `puts` goes to the runtime's log once a runtime exists (a
  # test's fake one included); the results must reach standard output.
  def self.say(text)
    respond_to?(:original_puts) ? original_puts(text) : puts(text)
  end

  def self.run_all
    passed = 0
    failed = 0
    HvTest.cases.each do |klass|
      names = klass.instance_methods(false).map(&:to_s).select { |m| m.start_with?('test_') }.sort
      names.each do |name|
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
    say "#{passed} passed, #{failed} failed"
    failed
  end
end
