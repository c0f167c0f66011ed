eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

def log_file(rt)
  rt.ffi_file.root["logs/log.txt"] || ""
end

class LogTextsTest < HvTest
  def test_titled_messages
    rt = RuntimeFixture.create
    TARVIK::Log.puts_info("a", "b")
    TARVIK::Log.puts_info("a")
    TARVIK::Log.puts_error("title", "line1\nline2")
    TARVIK::Log.puts_error("multi\nline", "x")
    assert_equal ["* INFO: a [\"b\"]",
                  "* INFO: a",
                  "* ERROR: title\n  #+BEGIN:\n  line1\n  line2\n  #+END:\n  \n",
                  "* ERROR: \n  #+BEGIN:\n  multi\n  line\n  x\n  #+END:\n  \n"], rt.ffi_misc.texts.last(4)
    assert log_file(rt).start_with?("* INFO: a [\"b\"]\n* INFO: a\n")
  end

  # The run's share of logs/log.txt ends with one notice; the engine log goes on.
  def test_log_file_stops_growing_at_its_limit
    rt = RuntimeFixture.create
    TARVIK::Log.instance_variable_set(:@log_file_bytes, TARVIK::Log::LOG_FILE_LIMIT - 100)
    TARVIK::Log.instance_variable_set(:@log_file_full, nil)
    before = log_file(rt)
    3.times { |i| TARVIK::Log.puts("m#{i} " + "z" * 60) }
    added = log_file(rt)[before.length..-1]
    assert_equal "m0 #{"z" * 60}\n* WARNING: logs/log.txt took #{TARVIK::Log::LOG_FILE_LIMIT} bytes in this run; " \
                 "later messages are not written to it.\n", added
    assert rt.ffi_misc.texts.last.start_with?("m2 "), "the engine log still gets every message"
  ensure
    TARVIK::Log.instance_variable_set(:@log_file_bytes, 0)
    TARVIK::Log.instance_variable_set(:@log_file_full, nil)
  end

  def test_puts_takes_an_id_and_a_message
    rt = RuntimeFixture.create
    TARVIK::Log.puts(:some_id, "the message")
    TARVIK::Log.puts("only an id")
    assert_equal ["the message", "only an id"], rt.ffi_misc.texts.last(2)
  end

  def test_log_level_off_keeps_the_file_but_not_the_engine_log
    rt = RuntimeFixture.create
    rt.log_level = :off
    count = rt.ffi_misc.logs.length
    log "quiet"
    assert_equal count, rt.ffi_misc.logs.length
    assert log_file(rt).end_with?("quiet\n")
    log_important "loud"
    assert_equal "loud", rt.ffi_misc.texts.last, "important messages ignore the log level"
    assert_equal "Important notification occurred.", rt.instance_variable_get(:@notification_message)
  end

  def test_production_build_writes_nothing
    rt = RuntimeFixture.create(production: true)
    count = rt.ffi_misc.logs.length
    log_info "x"
    log_important "y"
    log_print "z"
    assert_equal count, rt.ffi_misc.logs.length
    assert_equal "", log_file(rt)
  end

  def test_once_messages
    rt = RuntimeFixture.create
    log_once :hello, "  Hello there.  "
    log_once :hello, "Hello again."
    assert_equal "\nHello there.\n\n[Message ID: hello]\n\n", log_file(rt)
    assert_equal "Open the Halvane Console by pressing [`] [~] [²] [^] [º] or [§]. [Message ID: hello].",
                 rt.instance_variable_get(:@notification_message)
    log_once_info :tip, 2, "A tip."
    log_once_info :tip, 2, "A tip."
    assert_equal 1, rt.ffi_misc.texts.count("* INFO: A tip.")

    recording = RuntimeFixture.create(argv: "halvane mygame --record")
    log_once :hello, "Hello."
    assert_nil recording.instance_variable_get(:@notification_message), "no notification while recording"
  end

  def test_colour_reset_is_written_even_when_logging_raises
    rt = RuntimeFixture.create
    noisy = Object.new
    noisy.define_singleton_method(:log) { |*args| raise "log failed" }
    assert_raises(RuntimeError, "log failed") { noisy.log_red("x") }
    assert_equal "\e[31m\e[0m", log_file(rt)
    log_bright_green "ok"
    assert log_file(rt).end_with?("\e[32;1mok\n\e[0m")
  end
end

class RuntimeLogTest < HvTest
  def test_levels_and_nul_characters
    rt = RuntimeFixture.create
    rt.log_spam("s")
    rt.log_debug("d", "Render")
    rt.log_info("a\0b")
    rt.log_warn(:w)
    rt.log_error("e")
    rt.log_unfiltered("u")
    assert_equal [[nil, 0, "s"], ["Render", 1, "d"], [nil, 2, "ab"], [nil, 3, "w"], [nil, 4, "e"], [nil, 2147483646, "u"]],
                 rt.ffi_misc.logs.last(6)
  end
end

class CvarTest < HvTest
  # Through the real FFI::Misc bindings and the host's registration observer.
  def test_registered_cvar_reaches_cvars_and_reads_back
    rt = RuntimeFixture.create
    rt.instance_variable_set(:@ffi_misc, FFI::Misc.new)
    assert_equal true, rt.register_cvar("rubyrt.speed", "How fast", :int, 5)
    cvar = $cvars["rubyrt.speed"]
    assert_equal TARVIKCvar, cvar.class
    assert_equal TARVIK::Cvar, TARVIKCvar
    assert_equal ["rubyrt.speed", "How fast", "int"], [cvar.name, cvar.description, cvar.type]
    assert_equal 5, cvar.value
    assert_equal true, cvar.send(:value=, 7)
    assert_equal 7, cvar.value
    assert_equal false, cvar.locked
  end

  def test_cvar_reads_through_the_runtime
    rt = RuntimeFixture.create
    rt.ffi_misc.cvar_register("x", "d", "string", "one")
    cvar = TARVIK::Cvar.new("x", "d", "string")
    assert_equal "one", cvar.value
    cvar.value = :two
    assert_equal "two", rt.ffi_misc.cvars["x"][1], "values are sent as text"
  end
end
