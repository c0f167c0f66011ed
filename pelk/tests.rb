module TARVIK
  # Runs a game's tests: top-level methods named test_* (or focus_test_*,
  # which then run alone) taking `args` and `assert`. Used by `--test FILE`
  # and from the console through `$tests.start`. Results go to the log.
  class Tests
    STARTED = "* TEST: tarvik.test.start has been invoked."
    NO_TESTS = "No tests were found. To create a test. Define a method\nthat begins with test_. For example:\n" \
               "#+begin_src\ndef test_game_over args, assert\n\nend\n#+end_src\n"
    SIGNATURE_INCORRECT = "I found a test method called :%s. But it needs to have\nthe following method signature:\n" \
                          "#+begin_src\ndef %s args, assert\n\nend\n#+end_src\n" \
                          "Please update the method signature to match the code above. If you\n" \
                          "did not intend this to be a test method. Rename the method so it does\n" \
                          "not start with \"test_\".\n"
    SIGNATURE_MESSAGE_ID = "TEST METHOD INVALID:"
    INCONCLUSIVE_NOTE = "NOTE FOR INCONCLUSIVE TESTS: No assertion was performed in the test.\n" \
                        "Add assert.ok! at the end of the test if you are using your own assertions.\n"
    TEST_PREFIX = "test_"
    FOCUS_PREFIX = "focus_test_"
    TEST_ARITY = 2

    attr_accessor :failed, :passed, :inconclusive
    # Why the run fails though the tests may pass (the game did not load), or nil.
    attr_accessor :not_loaded

    def initialize
      @failed = []
      @passed = []
      @inconclusive = []
      @is_running = false
    end

    def running?
      @is_running
    end

    # true when every test that ran passed or made no assertion; false when
    # none was found or one failed or had the wrong signature.
    def start
      log STARTED
      focused = test_methods_focused
      names = focused.empty? ? test_methods : focused
      if names.empty?
        log_no_tests_found
        return false
      end

      failed_before = @failed.length
      @invalid_signatures = 0
      begin
        @is_running = true
        names.each { |m| run_test(m) }
        print_summary
      ensure
        @is_running = false
      end
      @failed.length == failed_before && @invalid_signatures == 0
    end

    # In name order, so a run reads the same every time.
    def test_methods_focused
      Object.instance_methods.map(&:to_s).select { |name| name.start_with?(FOCUS_PREFIX) }.sort.map(&:to_sym)
    end

    def test_methods
      Object.instance_methods.map(&:to_s).select { |name| name.start_with?(TEST_PREFIX) }.sort.map(&:to_sym)
    end

    def run_test(m)
      $serialize_state_serialization_too_large = false
      Entity.__reset_id__!
      args = Args.new($tarvik, nil)
      assert = Assert.new
      log_test_running(m)
      unless test_signature_valid?(m)
        log_test_signature_incorrect(m)
        return
      end

      begin
        send(m, args, assert)
      rescue Exception => e
        if test_signature_invalid_exception?(e, m)
          log_test_signature_incorrect(m)
        else
          mark_test_failed(m, e)
        end
        return
      end
      assert.assertion_performed ? log_passed(m) : log_inconclusive(m)
    end

    # The VM's own argument error does not name the method, so the
    # signature is told from the method's arity before it is called.
    def test_signature_valid?(m)
      arity = Object.instance_method(m).arity
      arity == TEST_ARITY || (arity < 0 && -arity - 1 <= TEST_ARITY)
    end

    def test_signature_invalid_exception?(e, m)
      e.message.to_s.start_with?("'#{m}': wrong number of arguments")
    end

    def log_test_signature_incorrect(m)
      @invalid_signatures = (@invalid_signatures || 0) + 1
      log SIGNATURE_MESSAGE_ID, format(SIGNATURE_INCORRECT, m, m)
    end

    def mark_test_failed(m, e)
      @failed << { m: m, e: e }
      log "Failed."
    end

    def log_passed(m)
      @passed << { m: m }
      log "Passed."
    end

    def log_inconclusive(m)
      @inconclusive << { m: m }
      log "Inconclusive."
    end

    def log_test_running(m)
      log "** Running: #{m}"
    end

    def log_no_tests_found
      log NO_TESTS
    end

    def print_summary
      log "** Summary"
      log "*** Passed"
      log "#{@passed.length} test(s) passed."
      @passed.each { |result| log "**** :#{result[:m]}" }
      log "*** Inconclusive"
      log_once :assertion_ok_note, INCONCLUSIVE_NOTE unless @inconclusive.empty?
      log "#{@inconclusive.length} test(s) inconclusive."
      @inconclusive.each { |result| log "**** :#{result[:m]}" }
      log "*** Failed"
      log "#{@failed.length} test(s) failed."
      log "**** #{@not_loaded}" if @not_loaded
      @failed.each do |result|
        log "**** Test name: :#{result[:m]}"
        e = result[:e]
        log "#{e.message.to_s.gsub('* ERROR:', '').strip}\n#{e.__backtrace_to_org__}"
      end
    end
  end
end
